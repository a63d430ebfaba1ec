// The bookmark form: adds or changes one bookmark through the repository.
// Its controls are bound to the form's own values, not to a table's record:
// the title and notes are whole (the entry scrolls; nothing is cut while
// typing), the address is kept in its stored form, and the folder list shows
// each folder by its path ("Travel › Europe › Paris"), Unfiled last.
//
// OK stores the values in one transaction and closes the form; a failure is
// said in a box and the form stays open with what was typed. A folder that
// another copy removed meanwhile is said, and the list is offered again as
// the folders are now.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "repository/bookmark_repository.h"
#include "repository/bookmark_values.h"

namespace vellico::app {

// The controls, by the numbers the window gives them.
namespace BookmarkFormControl {
enum : int {
  kCurrentTab = 1,  // the sheet's only tab
  kString1,         // the heading "Bookmark Properties"
  kTitle,
  kAddress,
  kNotes,
  kOk,
  kCancel,
  kFolder,  // the folder list
};
}  // namespace BookmarkFormControl

// The folder list's entry, and the tree's node, for bookmarks without a
// folder.
inline constexpr std::string_view kUnfiledFolderName = "Unfiled";

// One entry of a folder list: a folder and its path as shown.
struct FolderChoice {
  repository::FolderId id = repository::kNoFolder;
  QString path;
};

// The folders as lists show them: each by its path, in the tree's order
// (parents before their folders, by name), without Unfiled.
std::vector<FolderChoice> folderChoicesOf(const repository::Snapshot& snapshot);

// Runs the form over `bookmark` (id 0: a new one, in `bookmark.folder`).
// Returns the id of the bookmark stored, or nothing when the user cancelled.
std::optional<repository::BookmarkId> runBookmarkForm(repository::BookmarkRepository& repository,
                                                      const repository::Bookmark& bookmark,
                                                      std::vector<FolderChoice> folders);

// "Confirm Delete", then the bookmark deleted; true when it was.
bool deleteBookmarkAsked(repository::BookmarkRepository& repository, repository::BookmarkId id);

}  // namespace vellico::app
