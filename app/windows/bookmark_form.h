// UPDATEBOOKMARKS: the form that adds (request 1), changes (request 2) or
// deletes (request 3) the bookmark in VEL:RECORD, read from the table just
// before the call (for an add: the buffer blank, its folder preset).
// GLOBALRESPONSE is 1 when it was stored, else 2. Its folder list moves the
// bookmark to another folder or to Unfiled.
#pragma once

#include <string_view>

namespace vellico::app {

// The controls, by the numbers the window gives them.
namespace BookmarkFormControl {
enum : int {
  kCurrentTab = 1,  // ?CURRENTTAB
  kString1,         // ?STRING1
  kTitle,           // ?VEL:TITLE
  kAddress,         // ?VEL:ADDRESS
  kNotes,           // ?VEL:NOTES
  kOk,              // ?OK
  kCancel,          // ?CANCEL
  kFolder,          // the folder list
};
}  // namespace BookmarkFormControl

// The folder list's entry, and the tree's node, for bookmarks whose folder
// is blank or names no folder.
inline constexpr std::string_view kUnfiledFolderName = "Unfiled";

void updateBookmarks();

}  // namespace vellico::app
