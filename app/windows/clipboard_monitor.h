// The clipboard check of the main window's 10-millisecond timer, the
// opening of the capture window it leads to, and the monitoring switch shared by the main menu and
// the tray menu.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <string_view>

namespace vellico::app {

// The two labels of the tray menu's switch.
inline constexpr std::string_view kAutoMonitorOn = "Auto Monitor On";
inline constexpr std::string_view kAutoMonitorOff = "Auto Monitor Off";

// Takes the text now on the clipboard as seen, so that it is never offered:
// at start, the user's clipboard is left as it is.
void markClipboardSeen();

// One timer tick. While monitoring is on, a clipboard text that is not
// empty and not the text seen last opens the capture window when it is a
// web address, and returns when that window has closed. Whatever the window's
// end (Add, Skip, the close box), its text is then the one seen last, so it
// is not offered again until the clipboard has held another text; a later
// copy of it after another is offered again. Of all running copies of the
// user on this display, only the first to see a text offers it
// (capture_claim.h).
void clipboardCheck();

// The program put `text` on the clipboard itself: the check leaves it alone
// until the clipboard holds something else.
void ignoreCopiedText(const QString& text);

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
