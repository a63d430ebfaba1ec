#include "platform/desktop/open_file_dialog.h"

#include <unistd.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>
#include <climits>

namespace vellico::platform {
namespace {

// "All Files|*.*|Text|*.txt;*.log" -> {"All Files (*)", "Text (*.txt *.log)"}
QStringList qtFilters(const QString& filter) {
  QStringList filters;
  const QStringList parts = filter.split(QLatin1Char('|'));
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

std::optional<QString> chooseExistingFile(QWidget* owner, const QString& title,
                                          const QString& filter, const QString& start) {
  const CurrentDirectoryKeeper keeper;
  QFileDialog dialog(owner, title);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  const QStringList filters = qtFilters(filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!start.isEmpty()) {
    const QFileInfo startAt(start);
    if (startAt.isDir()) {
      dialog.setDirectory(startAt.absoluteFilePath());
    } else {
      dialog.setDirectory(startAt.absolutePath());
      dialog.selectFile(startAt.fileName());
    }
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QFileInfo chosen(dialog.selectedFiles().constFirst());
  if (!chosen.isFile()) return std::nullopt;
  return chosen.absoluteFilePath();
}

}  // namespace vellico::platform
