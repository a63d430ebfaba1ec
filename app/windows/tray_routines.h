// The tray icon of the main window: the window procedure that
// receives the icon's mouse messages and the end of the desktop session, and
// the routines that prepare, add, remove and use the icon.
//
// States: Shown (no icon) -> minimised -> In tray (window hidden, icon,
// active 1) -> left click -> Shown. A failed add leaves the window
// minimised on the task bar; the next minimising tries again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/desktop/tray_icon.h"
#include "platform/desktop/window_procedure.h"
#include "runtime/fixed_text.h"

namespace vellico::ui {
class Window;
}

namespace vellico::app {

inline constexpr std::int32_t kTrayIconId = 100;
inline constexpr std::int32_t kTrayMessage = 1088;  // the first user message plus 64
inline constexpr std::string_view kTrayToolTip = "Single Left Click to restore";

// The tray state of the main window.
struct TrayState {
  platform::NOTIFYICONDATA nid{};          // the icon's descriptor
  std::uint8_t active = 0;                 // 1 while the icon is in the tray
  runtime::CString<64> trayCString;        // the tool tip
  platform::WNDPROC windowMain = nullptr;  // the procedure it replaced
};
TrayState& tray();

// Fills the icon's descriptor once at start-up, for the main
// window `window`; the icon itself is added only when the window is minimised.
void prepareTrayIcon(platform::HWND window);

// Adds the icon after the window was minimised with no icon in the tray:
// on success the window is hidden.
void addIconToTray(ui::Window& mainWindow);

// The main window's procedure while the program runs: the icon's messages
// and the session's end, everything else passed on.
platform::LRESULT subclassMain(platform::HWND window, platform::UINT message,
                               platform::WPARAM wParam, platform::LPARAM lParam);

// The tray menu's text: five items, the third the monitoring label.
std::string trayMenuText();

}  // namespace vellico::app
