// A small window for the test under a real X server, tray host and window
// manager: minimising it puts its icon in the tray, a left click on the icon
// brings it back, and what the clipboard check reads is reported (each change, the empty text too).
// It says what happens, one line each, on standard output:
//   shown | in-tray | tray-add-failed | tray-click left|right|middle | restored |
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
#include "platform/desktop/window_placement.h"

namespace vp = vellico::platform;

namespace {

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

const char* buttonName(Qt::MouseButton button) {
  return button == Qt::LeftButton ? "left" : button == Qt::RightButton ? "right" : "middle";
}

class ProbeWindow : public QWidget {
 public:
  explicit ProbeWindow(vp::TrayIcon& tray) : tray_(tray) {
    connect(&tray_, &vp::TrayIcon::clicked, this, [this](Qt::MouseButton button) {
      say(std::string("tray-click ") + buttonName(button));
      if (button != Qt::LeftButton || !tray_.isShown()) return;
      showNormal();
      vp::bringForward(*this);
      tray_.hide();
      say("restored");
    });
  }

 protected:
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized() || tray_.isShown()) return;
    // As the program does: only an icon that is shown hides the window.
    QTimer::singleShot(0, this, [this] {
      if (!tray_.show(QIcon(), "Single Left Click to restore")) {
        say("tray-add-failed");
        return;
      }
      hide();
      say("in-tray");
    });
  }

 private:
  vp::TrayIcon& tray_;
};

}  // namespace

int main(int argc, char** argv) {
  vp::prepareDisplayPlatform();
  QApplication application(argc, argv);
  vp::QtTrayIcon tray;
  ProbeWindow window(tray);
  window.setWindowTitle("Vellico tray probe");
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new QLabel("Minimise me; click my tray icon to bring me back."));
  window.resize(320, 120);
  window.show();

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
