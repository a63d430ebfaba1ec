// The open-file dialog, over QFileDialog.
//
// The filter list is written as pairs of description and pattern separated
// by '|' ("All Files|*.*|Text|*.txt;*.log"); "*.*" means every file, as it
// does where such lists come from, including names without a dot. Only an
// existing file can be chosen, and the process's current directory is the
// same afterwards.
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace vellico::platform {

// REQUIRES: a QApplication exists; GUI thread.
// Shows the dialog, modal over `owner`, starting at `start` (a file, which
// is then offered, or a folder; empty: the dialog's own choice). The chosen
// file's full path; nullopt when cancelled.
std::optional<QString> chooseExistingFile(QWidget* owner, const QString& title,
                                          const QString& filter, const QString& start);

}  // namespace vellico::platform
