/*
 * Describes the folder window and hands it to the shared record form together with the folder
 * table, its use count and its integrity routines. The request, the event loop and the response
 * are handled there. The entry is bound to the folder field's bytes inside data::folderRecord, so
 * this code has no step that copies the text back.
 */
#include "app/folder_form.h"

#include "app/global_state.h"
#include "app/record_form.h"
#include "data/referential_integrity.h"
#include "data/table_declarations.h"
#include "resources/resource_names.h"

namespace vellico::app {
namespace {

using namespace FolderFormControl;

ui::WindowDescription folderFormDescription() {
  ui::WindowDescription description;
  description.title = "Update the Folder File";
  description.icon = resources::kProgramIcon;
  description.width = 151;
  description.height = 56;
  description.frame = {
      .system_menu = true, .minimize = true, .maximize = false, .resizable = false};
  description.font = {.family = "MS Sans Serif"};
  // The prompt and the entry lie on the sheet's single page; the buttons belong to no page.
  description.controls = {
      ui::tabSheet(kCurrentTab, {""}, 4, 9, 143, 25),
      ui::prompt(kFolderPrompt, "Folder", 5, 17)
          .withFont({.family = "Arial", .bold = true})
          .onPage(kCurrentTab, 0),
      ui::entry(kFolder,
                ui::TextVariable::fixed(data::folderRecord.data() + data::kFolFolder.offset,
                                        data::kFolFolder.width),
                20, 36, 14, 105, 16)
          .onPage(kCurrentTab, 0),
      ui::button(kOk, "OK", 4, 38, 45, 14),
      ui::button(kCancel, "Cancel", 104, 38, 45, 14),
  };
  return description;
}

}  // namespace

void updateFolder() {
  // The parts are a temporary that lives until the call returns, which suffices because the form
  // runs to its end inside it.
  runRecordForm({
      .table = &data::folderTable,
      .used = &globals().folderUsed,
      .snap = data::riSnapFolder,
      .remove = data::riDeleteFolder,
      .update = data::riUpdateFolder,
      .titleField = data::folFolder,
      .description = folderFormDescription(),
      .focusControl = kFolderPrompt,
      .tabControl = kCurrentTab,
      .okControl = kOk,
      .cancelControl = kCancel,
  });
}

}  // namespace vellico::app
