#pragma once

class QWidget;

namespace vellico::ui {

// For tools/screenshot.sh: when VELLICO_SCREENSHOT_PNG names a file and the
// window's title matches VELLICO_SCREENSHOT_WINDOW ("*" or unset: any
// window), the window is saved to that file a moment after it has opened
// (VELLICO_SCREENSHOT_DELAY_MS, default 700) and the program then ends,
// with 0 when the picture was saved and 1 when it could not be.
// Windows call this when they open; without the variables it does nothing.
void screenshotOnOpen(QWidget* window);

}  // namespace vellico::ui
