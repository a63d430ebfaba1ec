// The clipboard check of the main window's 10-millisecond timer, COPYDATA,
// and the monitoring switch shared by the main menu and the tray menu.
#pragma once

#include <functional>
#include <string_view>

namespace vellico::app {

// The two labels of the tray menu's switch (AUTOMONITOR).
inline constexpr std::string_view kAutoMonitorOn = "Auto Monitor On";
inline constexpr std::string_view kAutoMonitorOff = "Auto Monitor Off";

// One timer tick. While MONITORCLIP is 1, a clipboard text that is not
// empty, differs from CLIPTEMP (over CLIPTEMP's 2000 characters), is not
// the text of a capture window closed without a decision while the
// clipboard has held nothing else since, and is a web address opens the
// capture window (GETTITLE) and returns when it has closed.
void clipboardCheck();

// AUTOMONITOR: flips MONITORCLIP and sets the label to match.
void toggleMonitoring();
// Sets the label to match MONITORCLIP, after the main menu's check item
// flipped it.
void matchMonitorLabel();

namespace testing {
// Replaces the capture window that COPYDATA opens; an empty function
// restores the capture window. Returns the previous replacement.
using Capture = std::function<void()>;
Capture setCapture(Capture capture);
}  // namespace testing

}  // namespace vellico::app
