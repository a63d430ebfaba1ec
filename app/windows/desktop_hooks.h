// The calls out to the desktop that the libraries below the windows make:
// the store's internal-error report shows the "Runtime error" box before the
// store ends the process with 2, a lock wait that retries lets Qt look at
// its event queue between attempts, and the data layer's warnings and
// "Halt" box are shown as the form runtime's message boxes.
#pragma once

#include "data/standard_warning.h"

namespace vellico::app {

// REQUIRES: a QApplication exists; GUI thread.
void installDesktopHooks();

// A data-layer box as a message box of the form runtime; the pressed button.
int showWarningBox(const data::WarningBox& box);

}  // namespace vellico::app
