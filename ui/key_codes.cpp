#include "ui/key_codes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace vellico::ui {
namespace {

KeyCode last_key = kNoKey;

// Modifier keys on their own are not inputs the program reacts to.
bool isModifierKey(int key) {
  return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt ||
         key == Qt::Key_Meta || key == Qt::Key_AltGr;
}

class InputWatcher : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only events for widgets: a click reaches the window first and then the
    // widget, and counting both would be harmless but noisy.
    if (watched->isWidgetType()) {
      KeyCode code = keyCodeOf(*event);
      if (code != kNoKey) last_key = code;
    }
    return false;
  }
};

}  // namespace

KeyCode keyCode(int qtKey, int qtModifiers) {
  constexpr int kModifierMask =
      Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  return static_cast<KeyCode>(qtKey) | static_cast<KeyCode>(qtModifiers & kModifierMask);
}

KeyCode ctrlRight() {
  return keyCode(Qt::Key_Right, Qt::ControlModifier);
}
KeyCode ctrlLeft() {
  return keyCode(Qt::Key_Left, Qt::ControlModifier);
}

KeyCode lastKeyCode() {
  return last_key;
}
void setKeyCode(KeyCode code) {
  last_key = code;
}

KeyCode keyCodeOf(const QEvent& event) {
  switch (event.type()) {
    case QEvent::KeyPress: {
      const auto& key = static_cast<const QKeyEvent&>(event);
      if (isModifierKey(key.key())) return kNoKey;
      return keyCode(key.key(), key.modifiers());
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      const auto& mouse = static_cast<const QMouseEvent&>(event);
      bool twice = event.type() == QEvent::MouseButtonDblClick;
      switch (mouse.button()) {
        case Qt::LeftButton:
          return twice ? kMouseLeft2 : kMouseLeft;
        case Qt::RightButton:
          return twice ? kMouseRight2 : kMouseRight;
        case Qt::MiddleButton:
          return twice ? kMouseCenter2 : kMouseCenter;
        default:
          return kNoKey;
      }
    }
    default:
      return kNoKey;
  }
}

void watchInput() {
  // A QPointer, because tests may create a new application after the old one.
  static QPointer<InputWatcher> watcher;
  if (!watcher.isNull()) return;
  watcher = new InputWatcher(qApp);
  qApp->installEventFilter(watcher);
}

}  // namespace vellico::ui
