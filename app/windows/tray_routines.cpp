#include "app/windows/tray_routines.h"

#include <QString>
#include <string>

#include "app/windows/clipboard_monitor.h"
#include "app/windows/global_state.h"
#include "app/windows/launching.h"
#include "platform/desktop/icons.h"
#include "platform/desktop/tray_icon.h"
#include "platform/desktop/window_placement.h"
#include "resources/resource_names.h"
#include "ui/popup_menu.h"
#include "ui/window.h"

namespace vellico::app {
namespace {

// A single left click on the icon: the window comes back.
void reactivateWindow(ui::Window& main) {
  TrayState& t = tray();
  if (t.active == 0) return;
  main.post(ui::Event::Restored);
  platform::desktopTrayIcon().hide();
  t.active = 0;
}

// The tray menu's "Exit" removes the icon before the end.
void closeAppDown(ui::Window& main) {
  TrayState& t = tray();
  if (t.active != 0) {
    platform::desktopTrayIcon().hide();
    t.active = 0;
  }
  main.postClose();
}

// The tray menu on a right click.
void simpleRightClickMenu(ui::Window& main) {
  switch (ui::popup(trayMenuText())) {
    case 1:
      closeAppDown(main);
      break;
    case 2:
      goToQuorvex(main.handle());
      break;
    case 3:
      toggleMonitoring();
      // The main menu's check mark shows the flag too.
      main.display();
      break;
    case 4:
      sendMail(main.handle());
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

void connectTrayIcon(ui::Window& mainWindow) {
  tray().main = &mainWindow;
  platform::TrayIcon& icon = platform::desktopTrayIcon();
  QObject::disconnect(tray().clicks);
  tray().clicks = QObject::connect(&icon, &platform::TrayIcon::clicked, &icon,
                                   [&mainWindow](Qt::MouseButton button) {
                                     if (button == Qt::LeftButton) reactivateWindow(mainWindow);
                                     if (button == Qt::RightButton)
                                       simpleRightClickMenu(mainWindow);
                                   });
}

void disconnectTrayIcon() {
  tray().main = nullptr;
  QObject::disconnect(tray().clicks);
  if (tray().active != 0) platform::desktopTrayIcon().hide();
  tray().active = 0;
}

void comeForward() {
  ui::Window* main = tray().main;
  if (main != nullptr) {
    // The main window's own restore shows it and brings it forward.
    if (tray().active != 0) {
      reactivateWindow(*main);
    } else if (main->isMinimized()) {
      main->post(ui::Event::Restored);
    }
  }
  ui::Window* front = ui::Window::innermostOpen();
  if (front == nullptr) return;
  if (front != main && (front->isMinimized() || !front->isVisible())) front->restore();
  // Refused while the window is still hidden: its restore raises it then.
  platform::bringForward(*front->handle());
}

void addIconToTray(ui::Window& mainWindow) {
  TrayState& t = tray();
  const QIcon picture = platform::programIcon(QString::fromLatin1(resources::kTrayIconResource));
  if (!platform::desktopTrayIcon().show(picture, QString::fromLatin1(kTrayToolTip))) return;
  mainWindow.hideWindow();
  t.active = 1;
}

std::string trayMenuText() {
  // The switch label is a 16-character field: the shorter label keeps its blank.
  return "Exit|-|Quorvex Software|-|" + std::string(globals().autoMonitor.text()) +
         "|-|Send E-Mail|-|Launch E-Mail Client";
}

}  // namespace vellico::app
