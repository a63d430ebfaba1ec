#include "app/windows/tray_routines.h"

#include <cstring>
#include <string>

#include "app/windows/clipboard_monitor.h"
#include "app/windows/global_state.h"
#include "app/windows/launching.h"
#include "platform/desktop/icons.h"
#include "platform/desktop/window_handle.h"
#include "resources/resource_names.h"
#include "ui/popup_menu.h"
#include "ui/window.h"

namespace vellico::app {
namespace {

using platform::LRESULT;

// The main window behind a handle, or null once it is gone.
ui::Window* mainWindowOf(platform::HWND window) {
  return ui::Window::of(platform::windowOfHandle(window));
}

// A single left click on the icon: the window comes back.
void reactivateWindow(platform::HWND window) {
  TrayState& t = tray();
  if (t.active == 0) return;
  if (ui::Window* main = mainWindowOf(window)) main->post(ui::Event::Restored);
  if (platform::Shell_NotifyIconA(platform::NIM_DELETE, &t.nid) != platform::kFalse) {
    t.active = 0;
  } else if (platform::Shell_NotifyIconA(platform::NIM_ADD, &t.nid) != platform::kFalse) {
    t.active = 1;
  }
}

// The tray menu's "Exit" removes the icon before the end.
void closeAppDown(platform::HWND window) {
  TrayState& t = tray();
  if (t.active != 0 &&
      platform::Shell_NotifyIconA(platform::NIM_DELETE, &t.nid) != platform::kFalse) {
    t.active = 0;
  }
  if (ui::Window* main = mainWindowOf(window)) main->postClose();
}

// The tray menu on a right click; runs inside the window procedure.
void simpleRightClickMenu(platform::HWND window) {
  switch (ui::popup(trayMenuText())) {
    case 1:
      closeAppDown(window);
      break;
    case 2:
      goToQuorvex(window);
      break;
    case 3:
      toggleMonitoring();
      // The main menu's check mark shows the flag too.
      if (ui::Window* main = mainWindowOf(window)) main->display();
      break;
    case 4:
      sendMail(window);
      break;
    case 5:
      launchEmailClient();
      break;
    default:
      break;
  }
}

}  // namespace

TrayState& tray() {
  static TrayState state;
  return state;
}

void prepareTrayIcon(platform::HWND window) {
  TrayState& t = tray();
  t.nid.cbSize = sizeof(platform::NOTIFYICONDATA);
  t.nid.hWnd = window;
  t.nid.uID = kTrayIconId;
  t.nid.uFlags = platform::NIF_MESSAGE | platform::NIF_ICON | platform::NIF_TIP;
  t.nid.uCallbackMessage = kTrayMessage;
  t.trayCString = resources::kTrayIconResource;
  t.nid.hIcon = platform::LoadIconA(0, t.trayCString.c_str());
  std::memset(t.nid.szTip, 0, sizeof t.nid.szTip);
  std::memcpy(t.nid.szTip, kTrayToolTip.data(), kTrayToolTip.size());
}

void addIconToTray(ui::Window& mainWindow) {
  TrayState& t = tray();
  if (platform::Shell_NotifyIconA(platform::NIM_ADD, &t.nid) == platform::kFalse) return;
  mainWindow.hideWindow();
  t.active = 1;
}

std::string trayMenuText() {
  // The switch label is a 16-character field: the shorter label keeps its blank.
  return "Exit|-|Quorvex Software|-|" + std::string(globals().autoMonitor.text()) +
         "|-|Send E-Mail|-|Launch E-Mail Client";
}

LRESULT subclassMain(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                     platform::LPARAM lParam) {
  switch (message) {
    case platform::kWmQueryEndSession:
      return 1;
    case platform::kWmEndSession:
      if (ui::Window* main = mainWindowOf(window)) main->postClose();
      return 1;
    case kTrayMessage:
      switch (static_cast<platform::UINT>(lParam & 0xFFFF)) {
        case platform::kWmLButtonUp:
          reactivateWindow(window);
          break;
        case platform::kWmRButtonUp:
          simpleRightClickMenu(window);
          break;
        default:
          break;
      }
      return 0;
    default:
      return platform::CallWindowProcA(tray().windowMain, window, message, wParam, lParam);
  }
}

}  // namespace vellico::app
