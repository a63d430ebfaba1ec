/*
 * Lays out the bookmark window and hands it to runRecordForm together with the bookmark table, its
 * use counter and the functions for snapshot, update and delete. The entry fields are bound to the
 * shared bookmark record itself, so that record has to hold the right bookmark before
 * updateBookmarks is called.
 */
#include "app/bookmark_form.h"

#include "app/global_state.h"
#include "app/record_form.h"
#include "data/referential_integrity.h"
#include "data/table_declarations.h"
#include "resources/resource_names.h"

namespace vellico::app {
namespace {

using namespace BookmarkFormControl;

// Points into the global record at the field's offset, with no copy in between; the width bounds
// the text to that one field.
ui::TextVariable fieldOf(data::FieldSpan span) {
  return ui::TextVariable::fixed(data::bookmarkRecord.data() + span.offset, span.width);
}

ui::WindowDescription bookmarkFormDescription() {
  ui::WindowDescription description;
  description.title = "Update the vellic File";
  description.icon = resources::kProgramIcon;
  description.width = 209;
  description.height = 137;
  description.frame = {
      .system_menu = true, .minimize = true, .maximize = false, .resizable = false};
  description.font = {.family = "MS Sans Serif"};
  // The sheet reaches down to 6 + 109 = 115, so OK and Cancel at 119 lie below it and belong to no
  // page.
  description.controls = {
      ui::tabSheet(kCurrentTab, {""}, 4, 6, 201, 109),
      ui::fixedText(kString1, "Bookmark Properties", 70, 14).onPage(kCurrentTab, 0),
      ui::prompt(0, "&Title:", 8, 31).onPage(kCurrentTab, 0),
      ui::entry(kTitle, fieldOf(data::kVelTitle), 35, 61, 30, 140, 13).onPage(kCurrentTab, 0),
      ui::prompt(0, "&Address:", 8, 47).onPage(kCurrentTab, 0),
      ui::textBox(kAddress, fieldOf(data::kVelAddress), 61, 47, 140, 14)
          .onPage(kCurrentTab, 0)
          .holdsAddress(),
      ui::prompt(0, "&Notes:", 8, 81).onPage(kCurrentTab, 0),
      ui::textBox(kNotes, fieldOf(data::kVelNotes), 61, 65, 140, 46).onPage(kCurrentTab, 0),
      ui::button(kOk, "OK", 6, 119, 45, 14),
      ui::button(kCancel, "Cancel", 161, 119, 45, 14),
  };
  return description;
}

}  // namespace

void updateBookmarks() {
  // The tab, OK and Cancel numbers must be the ones bookmarkFormDescription() gives its controls,
  // as the form knows them only by number.
  runRecordForm({
      .table = &data::bookmarkTable,
      .used = &globals().bookmarkUsed,
      .otherTable = nullptr,
      .otherUsed = nullptr,
      .snap = data::riSnapVellic,
      .confirmDelete = {},
      .remove = data::riDeleteVellic,
      .update = data::riUpdateVellic,
      .titleField = data::velTitle,
      .description = bookmarkFormDescription(),
      .focusControl = kString1,
      .tabControl = kCurrentTab,
      .okControl = kOk,
      .cancelControl = kCancel,
  });
}

}  // namespace vellico::app
