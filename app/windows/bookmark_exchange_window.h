// "Import Bookmarks..." and "Export Bookmarks..." of the main window's
// "Bookmarks" menu: the file dialog over the main window, the progress
// window while the work runs, and at the end a box with the counts, or with
// what went wrong (and that nothing was written).
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace vellico::app {

// Both return true when something was imported or exported, so that the
// caller can rebuild the tree.
bool importBookmarksWindow(QWidget* owner);
bool exportBookmarksWindow(QWidget* owner);

namespace testing {
// Stands in for the file dialogs: given whether a file is to be written,
// returns the path, or nullopt as if cancelled. Empty: the dialogs.
using BookmarkFileChooser = std::function<std::optional<QString>(bool save)>;
void setBookmarkFileChooser(BookmarkFileChooser chooser);
}  // namespace testing

}  // namespace vellico::app
