// UPDATEBOOKMARKS: the form that changes (request 2) or deletes (request 3)
// the bookmark in VEL:RECORD, read from the table just before the call.
// GLOBALRESPONSE is 1 when the change or delete was stored, else 2.
#pragma once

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
};
}  // namespace BookmarkFormControl

void updateBookmarks();

}  // namespace vellico::app
