/*
 * Splits the text in one pass, gathering characters into a name that a separator, or at last the
 * end of the text, closes; a backslash without a slash after it stays in the name.
 */
#include "app/windows/typed_folder_path.h"

namespace vellico::app {

QStringList typedFolderPath(const QString& typed) {
  QStringList names;
  QString name;
  const auto endName = [&] {
    if (const QString trimmed = name.trimmed(); !trimmed.isEmpty()) names << trimmed;
    name.clear();
  };
  for (qsizetype i = 0; i < typed.size(); ++i) {
    const QChar c = typed[i];
    if (c == QLatin1Char('\\') && i + 1 < typed.size() && typed[i + 1] == QLatin1Char('/')) {
      name += QLatin1Char('/');
      ++i;
    } else if (c == QLatin1Char('/') || c == QChar(0x203A)) {
      endName();
    } else {
      name += c;
    }
  }
  endName();
  return names;
}

}  // namespace vellico::app
