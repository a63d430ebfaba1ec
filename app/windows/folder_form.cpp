#include "app/windows/folder_form.h"

#include <array>
#include <string>

#include "app/windows/global_state.h"
#include "app/windows/record_form.h"
#include "data/referential_integrity.h"
#include "data/standard_warning.h"
#include "data/table_declarations.h"
#include "data/warning_numbers.h"
#include "resources/resource_names.h"
#include "runtime/error_state.h"
#include "store/operations.h"
#include "ui/message_box.h"

namespace vellico::app {
namespace {

using namespace FolderFormControl;

ui::WindowDescription folderFormDescription() {
  ui::WindowDescription description;
  description.title = "Update the Folder File";
  description.default_button = kOk;
  description.icon = resources::kProgramIcon;
  description.width = 151;
  description.height = 56;
  description.frame = {
      .system_menu = true, .minimize = true, .maximize = false, .resizable = false};
  description.font = {.family = "MS Sans Serif"};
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

// The question before a folder is deleted: a folder with bookmarks asks
// what becomes of them, one without gets the usual "Confirm Delete".
bool confirmFolderDelete(data::FolderBookmarks& bookmarks) {
  bookmarks = data::FolderBookmarks::kKeepUnfiled;
  const std::int32_t count = data::folderBookmarkCount();
  if (count <= 0)
    return data::standardWarning(data::WarningNumber::kConfirmDelete) == ui::kButtonOk;
  const std::string text =
      "The folder " + std::string(data::folFolder().trimmed()) + " holds " + std::to_string(count) +
      (count == 1 ? " bookmark" : " bookmarks") + ".  Do you want to delete " +
      (count == 1 ? "it" : "them") + " too?  Yes deletes " + (count == 1 ? "it" : "them") +
      " with the folder, No keeps " + (count == 1 ? "it" : "them") + " as Unfiled.";
  switch (ui::message(text, "Confirm Delete", ui::MessageIcon::Question,
                      ui::kButtonYes | ui::kButtonNo | ui::kButtonCancel, ui::kButtonCancel)) {
    case ui::kButtonYes:
      bookmarks = data::FolderBookmarks::kDelete;
      return true;
    case ui::kButtonNo:
      return true;
    default:
      return false;
  }
}

// A name that another folder has, in any letter case, is refused before
// anything is written: the form stays open with the name as typed, so the
// user can give another one. The table's current record and the edited
// buffer are as they were afterwards.
bool nameIsFree(ui::Window& window, bool inserting) {
  const std::array<char, data::kFolderRecordLength> edited = data::folderRecord;
  const std::string position = inserting ? std::string() : store::Position(data::folderTable);
  const std::string name(data::folFolder().trimmed());
  store::GetByKey(data::folderTable, data::folKeyFolder);
  const bool taken = runtime::errorState().code() == 0 &&
                     (inserting || store::Position(data::folderTable) != position);
  if (!inserting) store::Reget(data::folderTable, position);
  data::folderRecord = edited;
  runtime::errorState().clear();
  if (!taken) return true;
  ui::message("A folder named \"" + name + "\" is already there.  Give this folder another name.",
              "Folder Name Taken", ui::MessageIcon::Exclamation, ui::kButtonOk, ui::kButtonOk);
  window.select(kFolder);
  return false;
}

}  // namespace

void updateFolder() {
  data::FolderBookmarks bookmarks = data::FolderBookmarks::kKeepUnfiled;
  runRecordForm({
      .table = &data::folderTable,
      .used = &globals().folderUsed,
      .otherTable = &data::bookmarkTable,
      .otherUsed = &globals().bookmarkUsed,
      .snap = data::riSnapFolder,
      .confirmDelete = [&bookmarks] { return confirmFolderDelete(bookmarks); },
      .remove = [&bookmarks] { return data::riDeleteFolder(bookmarks); },
      .update = data::riUpdateFolder,
      .insert = data::riInsertFolder,
      .requiredField = data::folFolder,
      .requiredControl = kFolder,
      .refusal = {},
      .opening = {},
      .beforeStore = {},
      .check = nameIsFree,
      .titleField = data::folFolder,
      .description = folderFormDescription(),
      .focusControl = kFolderPrompt,
      .tabControl = kCurrentTab,
      .okControl = kOk,
      .cancelControl = kCancel,
  });
}

}  // namespace vellico::app
