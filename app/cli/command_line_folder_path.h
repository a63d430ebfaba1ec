// A folder path as the command line writes it: whole folder names from the
// outermost down, separated by "/" ("Travel/Europe/Paris"); a "/" inside a
// name is written "\/". Blanks around each name are dropped, so the form
// `list` prints ("Travel / Europe") names the same folders. A path of the one
// name "Unfiled" (letter case aside)
// means the bookmarks without a folder, as no --folder does.
#pragma once

#include <QString>
#include <QStringList>
#include <string_view>

namespace vellico::app {

// The names of `text`; `what` names the option in the error (CommandError)
// for an empty name ("A//B", a "/" at either end).
QStringList folderPathOf(std::string_view what, const QString& text);

// Whether `path` stands for the bookmarks without a folder.
bool isUnfiledPath(const QStringList& path);

}  // namespace vellico::app
