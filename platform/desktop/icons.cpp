#include "platform/desktop/icons.h"

#include <QFile>
#include <QImageReader>
#include <QPixmap>

namespace vellico::platform {

QIcon programIcon(const QString& name) {
  if (name.isEmpty()) return {};
  const QString base = QStringLiteral(":/icons/") + name.toLower();
  for (const char* extension : {"", ".ico", ".png", ".svg"}) {
    const QString path = base + QLatin1String(extension);
    if (QFile::exists(path)) return QIcon(path);
  }
  return {};
}

QIcon iconFromFile(const QString& file, int index) {
  if (file.isEmpty()) return {};
  QImageReader reader(file);
  if (!reader.canRead()) return {};
  if (index != 0 && !reader.jumpToImage(index)) return {};
  const QImage image = reader.read();
  if (image.isNull()) return {};
  return QIcon(QPixmap::fromImage(image));
}

}  // namespace vellico::platform
