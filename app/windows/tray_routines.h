// The tray icon of the main window: what its clicks do, and the routines
// that add, remove and use the icon.
//
// States: Shown (no icon) -> minimised -> In tray (window hidden, icon,
// active 1) -> left click -> Shown. A failed add leaves the window
// minimised on the task bar; the next minimising tries again.
#pragma once

#include <QMetaObject>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellico::ui {
class Window;
}

namespace vellico::app {

inline constexpr std::string_view kTrayToolTip = "Single Left Click to restore";

// The tray state of the main window.
struct TrayState {
  std::uint8_t active = 0;  // 1 while the icon is in the tray
  QMetaObject::Connection clicks;
  ui::Window* main = nullptr;  // the main window while it runs
};
TrayState& tray();

// For the main window's run: a left click on the icon brings `mainWindow`
// back, a right click opens the tray menu. The icon itself is shown only
// when the window is minimised.
void connectTrayIcon(ui::Window& mainWindow);
// At the end of the run: the icon goes, and its clicks reach nothing.
void disconnectTrayIcon();

// Another start on this desktop asked for the program: the main window
// comes back from the tray, and the window in front (the main window, a
// form, the capture window) is shown and raised.
void comeForward();

// Adds the icon after the window was minimised with no icon in the tray:
// on success the window is hidden.
void addIconToTray(ui::Window& mainWindow);

// The tray menu's text: five items, the third the monitoring label.
std::string trayMenuText();

}  // namespace vellico::app
