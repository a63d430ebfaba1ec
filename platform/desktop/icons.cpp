/*
 * Stores icons in a growing list and gives out their 1-based positions as handles, leaving 0 for
 * no icon. Both loaders register their result through iconHandle, and iconOfHandle does the
 * reverse lookup. Entries are not shared, so loading the same icon twice gives two handles.
 */
#include "platform/desktop/icons.h"

#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <vector>

#include "platform/desktop/ansi_text.h"

namespace vellico::platform {
namespace {

// Handle n is entry n-1; icons are few and live for the whole run.
std::vector<QIcon>& icons() {
  static std::vector<QIcon> instance;
  return instance;
}

}  // namespace

HICON iconHandle(const QIcon& icon) {
  if (icon.isNull()) return 0;
  icons().push_back(icon);
  return static_cast<HICON>(icons().size());
}

QIcon iconOfHandle(HICON icon) {
  if (icon <= 0 || static_cast<std::size_t>(icon) > icons().size()) return {};
  return icons()[static_cast<std::size_t>(icon) - 1];
}

HICON LoadIconA(HINSTANCE, const char* name) {
  if (name == nullptr || *name == '\0') return 0;
  const QString base = QStringLiteral(":/icons/") + ansiToQString(name).toLower();
  // The bare name is tried first, so it wins over the same name with an extension.
  for (const char* extension : {"", ".ico", ".png", ".svg"}) {
    const QString path = base + QLatin1String(extension);
    if (QFile::exists(path)) return iconHandle(QIcon(path));
  }
  return 0;
}

HICON ExtractIconA(HINSTANCE, const char* file, UINT index) {
  if (file == nullptr || *file == '\0') return 0;
  QImageReader reader(ansiToQString(file));
  if (!reader.canRead()) return 0;
  // Index 0 needs no jump, which matters because formats without multiple images may not support
  // jumping.
  if (index != 0 && !reader.jumpToImage(static_cast<int>(index))) return 0;
  const QImage image = reader.read();
  if (image.isNull()) return 0;
  return iconHandle(QIcon(QPixmap::fromImage(image)));
}

}  // namespace vellico::platform
