// A tray icon for tests: it shows where a test says a tray is, remembers its
// picture and tip, and clicks when the test says so.
#pragma once

#include <QIcon>
#include <QMetaMethod>
#include <QString>

#include "platform/desktop/tray_icon.h"

namespace vellico::platform::test {

class FakeTrayIcon : public TrayIcon {
 public:
  bool show(const QIcon& picture, const QString& tip) override {
    if (!trayAvailable || shown_) return false;
    shown_ = true;
    this->picture = picture;
    this->tip = tip;
    return true;
  }
  void hide() override { shown_ = false; }
  bool isShown() const override { return shown_; }

  void click(Qt::MouseButton button) { emit clicked(button); }
  void press(Qt::MouseButton button) { emit pressed(button); }
  void doubleClick(Qt::MouseButton button) { emit doubleClicked(button); }
  // Whether a window still receives the clicks.
  bool clicksReceived() const {
    return isSignalConnected(QMetaMethod::fromSignal(&TrayIcon::clicked));
  }

  bool trayAvailable = true;
  QIcon picture;
  QString tip;

 private:
  bool shown_ = false;
};

}  // namespace vellico::platform::test
