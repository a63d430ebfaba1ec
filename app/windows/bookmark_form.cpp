#include "app/windows/bookmark_form.h"

#include <array>
#include <string>

#include "app/find/web_address.h"
#include "app/windows/global_state.h"
#include "app/windows/record_form.h"
#include "data/referential_integrity.h"
#include "data/table_declarations.h"
#include "resources/resource_names.h"
#include "runtime/error_state.h"
#include "store/operations.h"
#include "ui/memory_list.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace vellico::app {
namespace {

using namespace BookmarkFormControl;

ui::TextVariable fieldOf(data::FieldSpan span) {
  return ui::TextVariable::fixed(data::bookmarkRecord.data() + span.offset, span.width);
}

// One entry of the folder list: a folder's name, or the Unfiled entry.
struct FolderChoice {
  runtime::String<20> folder;
};

// The folder list and what it shows chosen, for one run of the form.
struct FolderList {
  ui::MemoryList<FolderChoice> entries;
  std::array<char, 20> chosen{};  // the drop list's variable
  std::string shownFirst;         // what it showed when the form opened
  bool offeredAgain = false;      // filled again after its folder was gone
};

FolderList& folderList() {
  static FolderList list;
  return list;
}

// The address the form opened with.
std::string& addressAtOpening() {
  static std::string address;
  return address;
}

// Only an address is stored as one. One that was kept before stays as it
// is: import keeps addresses of kinds the forms would not take.
std::string addressRefusalOf(bool inserting) {
  const std::string_view address = data::velAddress().trimmed();
  if (!inserting && address == addressAtOpening()) return {};
  return addressRefusal(address);
}

// The folders in key order, then Unfiled; the bookmark's folder is shown
// chosen (Unfiled for a blank one or one that names no folder).
void fillFolderList(ui::Window& window) {
  addressAtOpening() = std::string(data::velAddress().trimmed());
  FolderList& list = folderList();
  list.entries.clear();
  list.offeredAgain = false;
  const std::array<char, data::kFolderRecordLength> savedFolder = data::folderRecord;
  store::SetKey(data::folKeyFolder);
  for (store::Next(data::folderTable); runtime::errorState().code() == 0;
       store::Next(data::folderTable)) {
    list.entries.add(FolderChoice{runtime::String<20>(data::folFolder().text())});
  }
  // A failed read leaves the list shorter; the form still works.
  data::folderRecord = savedFolder;
  list.entries.add(FolderChoice{runtime::String<20>(kUnfiledFolderName)});
  std::size_t shown = list.entries.count();
  for (std::size_t n = 1; n < list.entries.count(); ++n) {
    if (runtime::textEqualsUpper(list.entries.at(n).folder.text(), data::velFolder().text())) {
      shown = n;
      break;
    }
  }
  list.shownFirst = std::string(list.entries.at(shown).folder.trimmed());
  runtime::assignString(list.chosen, list.shownFirst);
  window.display(kFolder);
  window.select(kFolder, shown);
}

std::string chosenFolder() {
  FolderList& list = folderList();
  return std::string(
      runtime::trimTrailingBlanks(std::string_view(list.chosen.data(), list.chosen.size())));
}

// The chosen folder goes into VEL:FOLDER when the user chose another one,
// for a new bookmark, or after the list was offered again; Unfiled is a
// blank folder.
void takeChosenFolder(bool inserting) {
  FolderList& list = folderList();
  const std::string chosen = chosenFolder();
  if (!inserting && !list.offeredAgain && chosen == list.shownFirst) return;
  data::velFolder() = chosen == kUnfiledFolderName ? std::string() : chosen;
}

// Whether a folder of that name (any letter case) is there now.
bool folderExists(std::string_view name) {
  const std::array<char, data::kFolderRecordLength> saved = data::folderRecord;
  data::folFolder() = name;
  store::GetByKey(data::folderTable, data::folKeyFolder);
  const bool found = runtime::errorState().code() == 0;
  runtime::errorState().clear();
  data::folderRecord = saved;
  return found;
}

// The folder the bookmark is to be stored in may have been renamed or
// deleted by another copy while the form was open. Then the user is told,
// and the list is offered again with the folders as they are now, showing
// the one the stored record has moved to.
bool folderStillThere(ui::Window& window, bool inserting) {
  FolderList& list = folderList();
  const std::string chosen = chosenFolder();
  // A folder that was gone already when the form opened shows as Unfiled
  // and is kept as it is.
  if (chosen == kUnfiledFolderName || folderExists(chosen)) return true;
  if (!inserting) {
    // Where the record is now, the edits kept.
    const std::array<char, data::kBookmarkRecordLength> edited = data::bookmarkRecord;
    store::Reget(data::bookmarkTable, store::Position(data::bookmarkTable));
    const std::string now(runtime::errorState().code() == 0 ? data::velFolder().trimmed() : "");
    runtime::errorState().clear();
    data::bookmarkRecord = edited;
    data::velFolder() = now;
  }
  ui::message("The folder \"" + chosen +
                  "\" is no longer there: another copy of Vellico may have renamed or deleted "
                  "it.  Choose the folder again.",
              "Folder Gone", ui::MessageIcon::Exclamation, ui::kButtonOk, ui::kButtonOk);
  fillFolderList(window);
  list.offeredAgain = true;
  window.select(kFolder);
  return false;
}

ui::WindowDescription bookmarkFormDescription() {
  ui::WindowDescription description;
  description.title = "Update the vellic File";
  description.default_button = kOk;
  description.icon = resources::kProgramIcon;
  description.width = 209;
  description.height = 153;
  description.frame = {
      .system_menu = true, .minimize = true, .maximize = false, .resizable = false};
  description.font = {.family = "MS Sans Serif"};
  description.controls = {
      ui::tabSheet(kCurrentTab, {""}, 4, 6, 201, 125),
      ui::fixedText(kString1, "Bookmark Properties", 70, 14).onPage(kCurrentTab, 0),
      ui::prompt(0, "&Title:", 8, 31).onPage(kCurrentTab, 0),
      ui::entry(kTitle, fieldOf(data::kVelTitle), 35, 61, 30, 140, 13).onPage(kCurrentTab, 0),
      ui::prompt(0, "&Address:", 8, 47).onPage(kCurrentTab, 0),
      ui::textBox(kAddress, fieldOf(data::kVelAddress), 61, 47, 140, 14)
          .onPage(kCurrentTab, 0)
          .holdsAddress(),
      ui::prompt(0, "&Notes:", 8, 81).onPage(kCurrentTab, 0),
      ui::textBox(kNotes, fieldOf(data::kVelNotes), 61, 65, 140, 46).onPage(kCurrentTab, 0),
      ui::prompt(0, "&Folder:", 8, 117).onPage(kCurrentTab, 0),
      ui::dropList(kFolder,
                   ui::bindList(folderList().entries,
                                [](const FolderChoice& entry) {
                                  return ui::ListRow{.text = std::string(entry.folder.trimmed())};
                                }),
                   ui::TextVariable::fixed(folderList().chosen.data(), 20), 8, 61, 115, 140, 12)
          .showing(20)
          .onPage(kCurrentTab, 0),
      ui::button(kOk, "OK", 6, 135, 45, 14),
      ui::button(kCancel, "Cancel", 161, 135, 45, 14),
  };
  return description;
}

}  // namespace

void updateBookmarks() {
  runRecordForm({
      .table = &data::bookmarkTable,
      .used = &globals().bookmarkUsed,
      .otherTable = &data::folderTable,
      .otherUsed = &globals().folderUsed,
      .snap = data::riSnapVellic,
      .confirmDelete = {},
      .remove = data::riDeleteVellic,
      .update = data::riUpdateVellic,
      .insert = data::riInsertVellic,
      .requiredField = data::velAddress,
      .requiredControl = kAddress,
      .refusal = addressRefusalOf,
      .opening = fillFolderList,
      .beforeStore = takeChosenFolder,
      .check = folderStillThere,
      .titleField = data::velTitle,
      .description = bookmarkFormDescription(),
      .focusControl = kString1,
      .tabControl = kCurrentTab,
      .okControl = kOk,
      .cancelControl = kCancel,
  });
}

}  // namespace vellico::app
