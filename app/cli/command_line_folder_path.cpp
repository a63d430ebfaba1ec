/*
 * Splits a command-line folder path into trimmed names in one pass and recognises the path that
 * means no folder.
 */
#include "app/cli/command_line_folder_path.h"

#include <string>

#include "app/cli/command_line_error.h"
#include "repository/bookmark_values.h"

namespace vellico::app {

QStringList folderPathOf(std::string_view what, const QString& text) {
  if (text.trimmed().isEmpty()) throw CommandError(std::string(what) + " names no folder");
  QStringList names;
  QString name;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Only a backslash right before a slash is an escape, so A\/B/C gives "A/B" and "C"; any other
    // backslash stays in the name.
    if (text[i] == QLatin1Char('\\') && i + 1 < text.size() && text[i + 1] == QLatin1Char('/')) {
      name += QLatin1Char('/');
      ++i;
    } else if (text[i] == QLatin1Char('/')) {
      names << name.trimmed();
      name.clear();
    } else {
      name += text[i];
    }
  }
  // No slash follows the last name; for "A/" this adds an empty one, which the check below
  // refuses.
  names << name.trimmed();
  for (const QString& each : names) {
    if (each.isEmpty()) throw CommandError(std::string(what) + " holds an empty folder name");
  }
  return names;
}

bool isUnfiledPath(const QStringList& path) {
  return path.size() == 1 &&
         path.front().trimmed().compare(QLatin1String(repository::kUnfiledCaption),
                                        Qt::CaseInsensitive) == 0;
}

}  // namespace vellico::app
