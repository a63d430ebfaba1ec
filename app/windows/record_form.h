// The procedure that the bookmark and folder forms share: request 3 asks
// "Confirm Delete" and deletes without opening the window; request 2 opens
// the window, lets the user edit the record buffer in place and stores it
// on OK, offering to try again after a failure; request 1 does the same for
// a new record, which needs its required field filled.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/fixed_text.h"
#include "store/table_declaration.h"
#include "ui/window.h"
#include "ui/window_description.h"

namespace vellico::app {

// What differs between the two forms.
struct RecordFormParts {
  store::TableDeclaration* table;
  std::int32_t* used;  // the table's use counter
  // A second table the writes need open (a folder's carry its bookmarks),
  // with its use counter; null for none.
  store::TableDeclaration* otherTable;
  std::int32_t* otherUsed;
  void (*snap)();  // RISNAP:
  // Asks whether to delete; empty for "Confirm Delete" (warning 32).
  std::function<bool()> confirmDelete;
  std::function<std::int32_t()> remove;  // RIDELETE:, 0 on success
  std::int32_t (*update)();              // RIUPDATE:, 0 on success
  std::int32_t (*insert)();              // RIINSERT:, 0 on success
  // A new record is stored only with this field filled.
  runtime::StringField (*requiredField)();
  int requiredControl;
  // Why the record cannot be stored as it stands, said in a box before the
  // user goes back to the required control; empty when it can. Null: any.
  std::function<std::string(bool inserting)> refusal;
  // On opening, before the controls are shown (fills lists); and just
  // before a store, to put what the controls hold into the record buffer.
  std::function<void(ui::Window&)> opening;
  std::function<void(bool inserting)> beforeStore;
  // Before a store, after the required field: false keeps the form open
  // with what the user typed (the check has told the user why). Empty: none.
  std::function<bool(ui::Window&, bool inserting)> check;
  runtime::StringField (*titleField)();  // shown in the window's title
  ui::WindowDescription description;
  int focusControl;  // takes the focus on opening; passes it to the next control
  int tabControl;
  int okControl;
  int cancelControl;
};

// Runs the form: the shared request says what to do, the shared response
// says how it went.
void runRecordForm(const RecordFormParts& parts);

}  // namespace vellico::app
