// The procedure that the bookmark and folder forms share: request 3 asks
// "Confirm Delete" and deletes without opening the window; request 2 opens
// the window, lets the user edit the record buffer in place and stores it
// on OK, offering to try again after a failure.
#pragma once

#include <cstdint>

#include "runtime/fixed_text.h"
#include "store/table_declaration.h"
#include "ui/window_description.h"

namespace vellico::app {

// What differs between the two forms.
struct RecordFormParts {
  store::TableDeclaration* table;
  std::int32_t* used;                    // the table's use counter
  void (*snap)();                        // RISNAP:
  std::int32_t (*remove)();              // RIDELETE:, 0 on success
  std::int32_t (*update)();              // RIUPDATE:, 0 on success
  runtime::StringField (*titleField)();  // shown in the window's title
  ui::WindowDescription description;
  int focusControl;  // takes the focus on opening; passes it to the next control
  int tabControl;
  int okControl;
  int cancelControl;
};

// Runs the form with the protocol of GLOBALREQUEST/GLOBALRESPONSE.
void runRecordForm(const RecordFormParts& parts);

}  // namespace vellico::app
