// A small window for the test under a real X server, tray host and window
// manager: minimising it puts its icon in the tray, a left click on the icon
// brings it back, and what the clipboard check reads is reported (each change, the empty text too).
// It says what happens, one line each, on standard output:
//   shown | in-tray | tray-add-failed | tray-message <lParam> | restored |
//   clipboard <text>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/desktop/clipboard.h"
#include "platform/desktop/display_platform.h"
#include "platform/desktop/tray_icon.h"
#include "platform/desktop/window_handle.h"
#include "platform/desktop/window_placement.h"
#include "platform/desktop/window_procedure.h"

namespace vp = vellico::platform;

namespace {

vp::NOTIFYICONDATA trayData = {};
bool inTray = false;
vp::WNDPROC previousProcedure = nullptr;

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

vp::LRESULT probeProcedure(vp::HWND window, vp::UINT message, vp::WPARAM wParam,
                           vp::LPARAM lParam) {
  if (message == 1088) say("tray-message " + std::to_string(lParam & 0xFFFF));
  if (message == 1088 && (lParam & 0xFFFF) == vp::kWmLButtonUp && inTray) {
    QWidget* widget = vp::windowOfHandle(window);
    widget->showNormal();
    vp::SetForegroundWindow(window);
    if (vp::Shell_NotifyIconA(vp::NIM_DELETE, &trayData) != 0) inTray = false;
    say("restored");
    return 0;
  }
  return vp::CallWindowProcA(previousProcedure, window, message, wParam, lParam);
}

class ProbeWindow : public QWidget {
 protected:
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized() || inTray) return;
    // As the program does: only a successful add hides the window.
    QTimer::singleShot(0, this, [this] {
      if (vp::Shell_NotifyIconA(vp::NIM_ADD, &trayData) == 0) {
        say("tray-add-failed");
        return;
      }
      inTray = true;
      hide();
      say("in-tray");
    });
  }
};

}  // namespace

int main(int argc, char** argv) {
  vp::prepareDisplayPlatform();
  QApplication application(argc, argv);
  ProbeWindow window;
  window.setWindowTitle("Vellico tray probe");
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new QLabel("Minimise me; click my tray icon to bring me back."));
  window.resize(320, 120);
  window.show();

  const vp::HWND handle = vp::windowHandle(&window);
  previousProcedure = vp::SetWindowLongA(handle, vp::GWL_WNDPROC, &probeProcedure);
  trayData.cbSize = sizeof trayData;
  trayData.hWnd = handle;
  trayData.uID = 100;
  trayData.uFlags = vp::NIF_MESSAGE | vp::NIF_TIP;
  trayData.uCallbackMessage = 1088;
  std::strcpy(trayData.szTip, "Single Left Click to restore");

  std::string lastReported;
  QTimer clipboardCheck;
  QObject::connect(&clipboardCheck, &QTimer::timeout, [&lastReported] {
    const std::string text = vp::desktopClipboard().text().toStdString();
    if (text != lastReported) {
      lastReported = text;
      say("clipboard " + text);
    }
  });
  clipboardCheck.start(10);
  QTimer::singleShot(0, [] { say("shown"); });
  return application.exec();
}
