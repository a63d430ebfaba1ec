// Choosing the bookmark file to import from or export to, over QFileDialog.
//
// Paths stay Unicode from end to end (a browser's export is often named in
// the user's language), unlike the program's 1252 texts. The process's
// current directory, where the data files live, is the same afterwards.
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace vellico::platform {

// REQUIRES: a QApplication exists; GUI thread.
// An existing file to read; nullopt when cancelled.
std::optional<QString> chooseBookmarkFileToOpen(QWidget* owner, const QString& title);
// A file to write, `suggested` offered as its name; the dialog asks before
// replacing an existing file. nullopt when cancelled.
std::optional<QString> chooseBookmarkFileToSave(QWidget* owner, const QString& title,
                                                const QString& suggested);

}  // namespace vellico::platform
