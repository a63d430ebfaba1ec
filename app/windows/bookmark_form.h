// The bookmark form: the form that adds (request 1), changes (request 2) or
// deletes (request 3) the bookmark in VEL:RECORD, read from the table just
// before the call (for an add: the buffer blank, its folder preset).
// The response is 1 when it was stored, else 2. Its folder list moves the
// bookmark to another folder or to Unfiled.
#pragma once

#include <string_view>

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

// The folder list's entry, and the tree's node, for bookmarks whose folder
// is blank or names no folder.
inline constexpr std::string_view kUnfiledFolderName = "Unfiled";

void updateBookmarks();

}  // namespace vellico::app
