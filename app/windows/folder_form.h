// The folder form: the form that renames (request 2) or deletes (request 3) the
// folder in FOL:RECORD, read from the table just before the call.
// The response is 1 when the change or delete was stored, else 2. A new
// name is carried to the folder's bookmarks; a delete of a folder with
// bookmarks asks whether they go too or stay as Unfiled.
#pragma once

namespace vellico::app {

// The controls, by the numbers the window gives them.
namespace FolderFormControl {
enum : int {
  kCurrentTab = 1,  // the sheet's only tab
  kFolderPrompt,    // the name's label
  kFolder,          // the name's entry
  kOk,
  kCancel,
};
}  // namespace FolderFormControl

void updateFolder();

}  // namespace vellico::app
