#include "platform/desktop/bookmark_file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace vellico::platform {
namespace {

// Firefox and Chromium name their own files "bookmarks.html",
// "bookmarks-<date>.json" and "Bookmarks" (no extension).
const QStringList& openFilters() {
  static const QStringList filters = {
      QStringLiteral("Bookmark files (*.html *.htm *.json Bookmarks)"),
      QStringLiteral("All files (*)")};
  return filters;
}

// Puts the current directory back however the dialog ends.
class CurrentDirectoryKeeper {
 public:
  CurrentDirectoryKeeper() : saved_(QDir::currentPath()) {}
  ~CurrentDirectoryKeeper() { QDir::setCurrent(saved_); }
  CurrentDirectoryKeeper(const CurrentDirectoryKeeper&) = delete;
  CurrentDirectoryKeeper& operator=(const CurrentDirectoryKeeper&) = delete;

 private:
  QString saved_;
};

std::optional<QString> chosen(QFileDialog& dialog) {
  // exec() blocks in the dialog's own event loop; an accepted dialog with nothing selected counts
  // as cancelled.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // A relative name would be resolved against the current directory, so this happens before the
  // caller's keeper puts that back.
  return QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
}

}  // namespace

std::optional<QString> chooseBookmarkFileToOpen(QWidget* owner, const QString& title) {
  const CurrentDirectoryKeeper keeper;
  QFileDialog dialog(owner, title, QDir::homePath());
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters(openFilters());
  return chosen(dialog);
}

std::optional<QString> chooseBookmarkFileToSave(QWidget* owner, const QString& title,
                                                const QString& suggested) {
  const CurrentDirectoryKeeper keeper;
  QFileDialog dialog(owner, title, QDir::homePath());
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(
      {QStringLiteral("Bookmark HTML (*.html *.htm)"), QStringLiteral("All files (*)")});
  dialog.setDefaultSuffix(QStringLiteral("html"));
  dialog.selectFile(suggested);
  return chosen(dialog);
}

}  // namespace vellico::platform
