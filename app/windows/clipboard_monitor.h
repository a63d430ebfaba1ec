// The clipboard check of the main window's 10-millisecond timer, the
// opening of the capture window it leads to, and the monitoring switch shared by the main menu and
// the tray menu.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vellico::app {

// The two labels of the tray menu's switch.
inline constexpr std::string_view kAutoMonitorOn = "Auto Monitor On";
inline constexpr std::string_view kAutoMonitorOff = "Auto Monitor Off";

// One timer tick. While monitoring is on, a clipboard text that is not
// empty, differs from the last skipped text (over its 2000 characters), is not
// the text of a capture window closed without a decision while the
// clipboard has held nothing else since, and is a web address opens the
// capture window and returns when it has closed.
void clipboardCheck();

// The program put `text` (a field text) on the clipboard itself: the check
// leaves it alone until the clipboard holds something else.
void ignoreCopiedText(std::string text);

// Switches monitoring on or off and sets the label to match.
void toggleMonitoring();
// Sets the label to match the monitoring switch, after the main menu's check item
// flipped it.
void matchMonitorLabel();

namespace testing {
// Replaces the capture window that a web address opens; an empty function
// restores the capture window. Returns the previous replacement.
using Capture = std::function<void()>;
Capture setCapture(Capture capture);
}  // namespace testing

}  // namespace vellico::app
