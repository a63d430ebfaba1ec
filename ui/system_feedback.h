#pragma once

namespace vellico::ui {

// The simple system beep.
void beep();
// How many beeps sounded since the start, for tests.
int beepCount();

// The wait cursor over all windows while `on`; calls do not nest.
void setWaitCursor(bool on);
bool waitCursorShown();

}  // namespace vellico::ui
