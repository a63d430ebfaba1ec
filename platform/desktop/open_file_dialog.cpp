#include "platform/desktop/open_file_dialog.h"

#include <unistd.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>
#include <climits>
#include <cstring>
#include <string>

#include "platform/desktop/ansi_text.h"

namespace vellico::platform {
namespace {

// "All Files|*.*|Text|*.txt;*.log" -> {"All Files (*)", "Text (*.txt *.log)"}
QStringList qtFilters(const char* filter) {
  QStringList filters;
  if (filter == nullptr) return filters;
  const QStringList parts = ansiToQString(filter).split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      pattern = pattern.trimmed();
      if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    }
    filters << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QLatin1Char(')');
  }
  return filters;
}

// Puts the current directory back however the dialog ends.
class CurrentDirectoryKeeper {
 public:
  CurrentDirectoryKeeper() { saved_ = ::getcwd(path_, sizeof path_) != nullptr; }
  ~CurrentDirectoryKeeper() {
    // A folder removed meanwhile cannot be returned to; nothing else to do.
    if (saved_ && ::chdir(path_) != 0) saved_ = false;
  }
  CurrentDirectoryKeeper(const CurrentDirectoryKeeper&) = delete;
  CurrentDirectoryKeeper& operator=(const CurrentDirectoryKeeper&) = delete;

 private:
  char path_[PATH_MAX];
  bool saved_ = false;
};

}  // namespace

BOOL GetOpenFileNameA(OPENFILENAME* request) {
  if (request == nullptr || request->lpstrFile == nullptr || request->nMaxFile == 0) {
    return kFalse;
  }
  const CurrentDirectoryKeeper keeper;
  const std::string initial(request->lpstrFile, ::strnlen(request->lpstrFile, request->nMaxFile));
  QFileDialog dialog(request->owner, request->lpstrTitle != nullptr
                                         ? ansiToQString(request->lpstrTitle)
                                         : QString());
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  const QStringList filters = qtFilters(request->lpstrFilter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!initial.empty()) {
    const QFileInfo start(ansiToQString(initial));
    if (start.isDir()) {
      dialog.setDirectory(start.absoluteFilePath());
    } else {
      dialog.setDirectory(start.absolutePath());
      dialog.selectFile(start.fileName());
    }
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return kFalse;
  const QFileInfo chosen(dialog.selectedFiles().constFirst());
  if (!chosen.isFile()) return kFalse;
  const std::string path = qStringToAnsi(chosen.absoluteFilePath());
  const std::size_t length = std::min<std::size_t>(path.size(), request->nMaxFile - 1);
  std::memcpy(request->lpstrFile, path.data(), length);
  request->lpstrFile[length] = '\0';
  return kTrue;
}

}  // namespace vellico::platform
