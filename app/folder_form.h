// UPDATEFOLDER: the form that renames (request 2) or deletes (request 3) the
// folder in FOL:RECORD, read from the table just before the call.
// GLOBALRESPONSE is 1 when the change or delete was stored, else 2. The
// bookmarks that name the folder are left as they are.
#pragma once

namespace vellico::app {

// The controls, by the numbers the window gives them.
namespace FolderFormControl {
enum : int {
  kCurrentTab = 1,  // ?CURRENTTAB
  kFolderPrompt,    // ?FOL:FOLDER:PROMPT
  kFolder,          // ?FOL:FOLDER
  kOk,              // ?OK
  kCancel,          // ?CANCEL
};
}  // namespace FolderFormControl

void updateFolder();

}  // namespace vellico::app
