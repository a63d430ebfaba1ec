#include "platform/desktop/tray_icon.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>

#include "platform/desktop/ansi_text.h"
#include "platform/desktop/icons.h"
#include "platform/desktop/window_handle.h"
#include "platform/desktop/window_procedure.h"

namespace vellico::platform {
namespace {

struct TrayEntry {
  QPointer<QSystemTrayIcon> icon;    // owned by the application
  std::int32_t callbackMessage = 0;  // 0: none, no messages are sent
  // On X11 the icon is a small window of Qt's own in the tray host; known
  // once it has been pressed.
  QPointer<QWidget> iconWindow;
};

using TrayKey = std::pair<HWND, std::int32_t>;

// Icons go with the application object; entries whose icon went with it
// are dropped on the next look.
std::map<TrayKey, TrayEntry>& trayEntries() {
  static std::map<TrayKey, TrayEntry> instance;
  std::erase_if(instance, [](const auto& entry) { return entry.second.icon.isNull(); });
  return instance;
}

bool trayAssumedAvailable = false;

// Like the shell's, the icon's messages are posted: the window procedure
// runs after the icon's own event has been delivered. Run inside it, a
// procedure that removes the icon (a restore, the tray menu's Exit) would
// destroy the icon window whose mouse event Qt is still delivering.
void postTrayMessage(const TrayKey& key, LPARAM mouse) {
  QMetaObject::invokeMethod(
      qApp,
      [key, mouse] {
        const auto it = trayEntries().find(key);
        if (it == trayEntries().end() || it->second.callbackMessage == 0) return;
        sendWindowMessage(key.first, static_cast<UINT>(it->second.callbackMessage),
                          static_cast<WPARAM>(key.second), mouse);
      },
      Qt::QueuedConnection);
}

// Qt's X11 tray icon (the XEmbed protocol) reports a click when the button
// goes down. The icon window's own press, double-click and release events
// give the messages in the shell's order instead: the button's down message
// on the press, its up message on the release over the icon.
constexpr char kQtTrayIconWindow[] = "QSystemTrayIconSys";

struct ButtonMessages {
  LPARAM down, doubleClick, up;
};

ButtonMessages messagesOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return {kWmLButtonDown, kWmLButtonDblClk, kWmLButtonUp};
    case Qt::RightButton:
      return {kWmRButtonDown, kWmRButtonDblClk, kWmRButtonUp};
    case Qt::MiddleButton:
      return {kWmMButtonDown, kWmMButtonDblClk, kWmMButtonUp};
    default:
      return {0, 0, 0};
  }
}

const TrayKey* keyOfIconWindow(const QObject* window) {
  for (const auto& [key, entry] : trayEntries()) {
    if (entry.iconWindow == window) return &key;
  }
  return nullptr;
}

// The icon window whose press or double click Qt is delivering; the
// activated() signal it emits names the icon that the window belongs to.
QPointer<QWidget> pressedIconWindow;

enum class ButtonAction { kPress, kDoubleClick, kRelease };

// One button action on an icon window, at `at` in its coordinates.
void onIconWindowButton(QWidget* window, Qt::MouseButton button, ButtonAction action, QPoint at) {
  const ButtonMessages messages = messagesOf(button);
  const TrayKey* key = keyOfIconWindow(window);
  if (action == ButtonAction::kRelease) {
    pressedIconWindow = nullptr;
    // Released away from the icon, a click is taken back.
    if (key != nullptr && messages.up != 0 && window->rect().contains(at)) {
      postTrayMessage(*key, messages.up);
    }
    return;
  }
  pressedIconWindow = window;
  if (key != nullptr && messages.down != 0) {
    postTrayMessage(*key, action == ButtonAction::kPress ? messages.down : messages.doubleClick);
  }
}

bool isIconWindow(const QObject* object) {
  return object != nullptr && object->isWidgetType() &&
         object->objectName() == QLatin1String(kQtTrayIconWindow);
}

// The icon windows' mouse events as Qt delivers them to the widgets.
class IconWindowMouseWatch : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease) {
      return false;
    }
    if (!isIconWindow(watched)) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const ButtonAction action = type == QEvent::MouseButtonPress      ? ButtonAction::kPress
                                : type == QEvent::MouseButtonDblClick ? ButtonAction::kDoubleClick
                                                                      : ButtonAction::kRelease;
    onIconWindowButton(static_cast<QWidget*>(watched), mouse->button(), action,
                       mouse->position().toPoint());
    return false;
  }
};

// While a modal dialog is open, Qt drops the mouse events of every other
// window of the program, the icon window among them: the icon would not
// answer until the dialog closed, though a click on it must bring back a
// minimised dialog's owner and the dialog. So on X11, while a dialog is
// open, the icon windows' button events are taken from the server's events,
// before Qt drops them.
// Qt reads the mouse through XInput 2 (generic events), else the core
// protocol; the fields used, by offset in the events as xcb delivers them:
//   XInput 2: 0 response_type (35), 8 event_type (4 press, 5 release),
//             12 time, 16 detail (the button), 24 event (window),
//             44 event_x, 48 event_y (16.16 fixed point)
//   core:     0 response_type (4 press, 5 release), 1 detail (the button),
//             12 event (window), 24 event_x, 26 event_y (16-bit)
class IconWindowServerEvents : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    // Without a modal dialog Qt delivers the icon window's events itself.
    if (type != "xcb_generic_event_t" || QApplication::activeModalWidget() == nullptr) {
      return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(message);
    const std::uint8_t kind = bytes[0] & 0x7F;
    std::uint32_t window = 0, button = 0;
    std::int32_t x = 0, y = 0;
    bool press = false;
    if (kind == kXcbGenericEvent) {
      std::uint16_t eventType = 0;
      std::memcpy(&eventType, bytes + 8, sizeof eventType);
      if (eventType != kXiButtonPress && eventType != kXiButtonRelease) return false;
      press = eventType == kXiButtonPress;
      // Qt listens to the pointer and to the device that drives it: both
      // report the same press, with the same time.
      std::uint32_t time = 0;
      std::memcpy(&time, bytes + 12, sizeof time);
      std::memcpy(&button, bytes + 16, sizeof button);
      const Seen seen{eventType, time, button};
      if (std::find(recent_.begin(), recent_.end(), seen) != recent_.end()) return false;
      recent_[next_++ % recent_.size()] = seen;
      std::memcpy(&window, bytes + 24, sizeof window);
      std::memcpy(&x, bytes + 44, sizeof x);
      std::memcpy(&y, bytes + 48, sizeof y);
      x >>= 16;
      y >>= 16;
    } else if (kind == kCoreButtonPress || kind == kCoreButtonRelease) {
      press = kind == kCoreButtonPress;
      button = bytes[1];
      std::memcpy(&window, bytes + 12, sizeof window);
      std::int16_t x16 = 0, y16 = 0;
      std::memcpy(&x16, bytes + 24, sizeof x16);
      std::memcpy(&y16, bytes + 26, sizeof y16);
      x = x16;
      y = y16;
    } else {
      return false;
    }
    QWidget* icon = iconWindowOf(window);
    if (icon == nullptr) return false;
    const Qt::MouseButton which = button == 1   ? Qt::LeftButton
                                  : button == 2 ? Qt::MiddleButton
                                  : button == 3 ? Qt::RightButton
                                                : Qt::NoButton;
    ButtonAction action = ButtonAction::kRelease;
    if (press) {
      const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
      const bool again = lastPress_.isValid() && lastPress_.elapsed() < interval &&
                         lastWindow_ == window && lastButton_ == which;
      action = again ? ButtonAction::kDoubleClick : ButtonAction::kPress;
      lastPress_.start();
      lastWindow_ = window;
      // A third press in a row starts a new click.
      lastButton_ = again ? Qt::NoButton : which;
    }
    onIconWindowButton(icon, which, action, QPoint(x, y));
    return false;
  }

 private:
  static constexpr std::uint8_t kXcbGenericEvent = 35;
  static constexpr std::uint8_t kCoreButtonPress = 4;
  static constexpr std::uint8_t kCoreButtonRelease = 5;
  static constexpr std::uint16_t kXiButtonPress = 4;
  static constexpr std::uint16_t kXiButtonRelease = 5;

  // The icon window with that X11 window, known to an icon or not yet.
  static QWidget* iconWindowOf(std::uint32_t window) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (isIconWindow(widget) && widget->internalWinId() == static_cast<WId>(window)) {
        adoptIconWindow(widget);
        return widget;
      }
    }
    return nullptr;
  }
  // An icon window pressed before Qt named its icon: the one icon without a
  // window is its icon.
  static void adoptIconWindow(QWidget* window) {
    if (keyOfIconWindow(window) != nullptr) return;
    TrayEntry* without = nullptr;
    for (auto& [key, entry] : trayEntries()) {
      if (entry.iconWindow.isNull()) {
        if (without != nullptr) return;
        without = &entry;
      }
    }
    if (without != nullptr) without->iconWindow = window;
  }

  struct Seen {
    std::uint16_t type = 0;
    std::uint32_t time = 0, button = 0;
    bool operator==(const Seen&) const = default;
  };
  // The device's and the pointer's reports may come one pair after the other.
  std::array<Seen, 4> recent_{};
  std::size_t next_ = 0;
  QElapsedTimer lastPress_;
  std::uint32_t lastWindow_ = 0;
  Qt::MouseButton lastButton_ = Qt::NoButton;
};

void watchIconWindows() {
  static QPointer<QObject> watch;
  static IconWindowServerEvents serverEvents;
  if (watch.isNull()) {
    watch = new IconWindowMouseWatch(qApp);
    qApp->installEventFilter(watch);
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
      qApp->installNativeEventFilter(&serverEvents);
    }
  }
}

// Where no icon window is being pressed (a StatusNotifierItem host on D-Bus,
// other platforms), the host's activation is the click: the nearest to a
// release that Qt reports.
LPARAM mouseMessageOf(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      return kWmLButtonUp;
    case QSystemTrayIcon::Context:
      return kWmRButtonUp;
    case QSystemTrayIcon::DoubleClick:
      return kWmLButtonDblClk;
    case QSystemTrayIcon::MiddleClick:
      return kWmMButtonUp;
    case QSystemTrayIcon::Unknown:
      break;
  }
  return 0;
}

LPARAM downMessageOf(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      return kWmLButtonDown;
    case QSystemTrayIcon::Context:
      return kWmRButtonDown;
    case QSystemTrayIcon::DoubleClick:
      return kWmLButtonDblClk;
    case QSystemTrayIcon::MiddleClick:
      return kWmMButtonDown;
    case QSystemTrayIcon::Unknown:
      break;
  }
  return 0;
}

void onActivated(const TrayKey& key, QSystemTrayIcon::ActivationReason reason) {
  const auto it = trayEntries().find(key);
  if (it == trayEntries().end()) return;
  if (!pressedIconWindow.isNull()) {
    // Emitted by the icon window's press: its own events give the messages,
    // from this first press of a window not yet known on.
    if (it->second.iconWindow != pressedIconWindow) {
      it->second.iconWindow = pressedIconWindow;
      if (const LPARAM down = downMessageOf(reason)) postTrayMessage(key, down);
    }
    return;
  }
  // An icon with a window of its own: that window's events give the messages.
  if (!it->second.iconWindow.isNull()) return;
  if (const LPARAM mouse = mouseMessageOf(reason)) postTrayMessage(key, mouse);
}

// An icon must have a picture to be shown at all; without one the
// application's own icon stands in.
QIcon pictureFor(const NOTIFYICONDATA& data) {
  QIcon icon = (data.uFlags & NIF_ICON) != 0 ? iconOfHandle(data.hIcon) : QIcon();
  if (icon.isNull()) icon = QApplication::windowIcon();
  if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
  return icon;
}

void applyDescriptor(TrayEntry& entry, const NOTIFYICONDATA& data) {
  if ((data.uFlags & NIF_ICON) != 0 || entry.icon->icon().isNull()) {
    entry.icon->setIcon(pictureFor(data));
  }
  if ((data.uFlags & NIF_TIP) != 0) {
    const std::size_t length = ::strnlen(data.szTip, sizeof data.szTip);
    entry.icon->setToolTip(ansiToQString({data.szTip, length}));
  }
  if ((data.uFlags & NIF_MESSAGE) != 0) entry.callbackMessage = data.uCallbackMessage;
}

BOOL addIcon(const NOTIFYICONDATA& data) {
  const TrayKey key{data.hWnd, data.uID};
  if (trayEntries().count(key) != 0) return kFalse;
  if (!trayAssumedAvailable && !QSystemTrayIcon::isSystemTrayAvailable()) return kFalse;
  TrayEntry entry;
  entry.icon = new QSystemTrayIcon(qApp);
  applyDescriptor(entry, data);
  QObject::connect(entry.icon, &QSystemTrayIcon::activated, entry.icon,
                   [key](QSystemTrayIcon::ActivationReason reason) { onActivated(key, reason); });
  watchIconWindows();
  entry.icon->show();
  trayEntries().emplace(key, entry);
  return kTrue;
}

}  // namespace

BOOL Shell_NotifyIconA(UINT message, const NOTIFYICONDATA* data) {
  if (data == nullptr || data->cbSize != sizeof(NOTIFYICONDATA)) return kFalse;
  // A gone window can still have its icon removed.
  if (message != NIM_DELETE && windowOfHandle(data->hWnd) == nullptr) return kFalse;
  const TrayKey key{data->hWnd, data->uID};
  switch (message) {
    case NIM_ADD:
      return addIcon(*data);
    case NIM_MODIFY: {
      const auto it = trayEntries().find(key);
      if (it == trayEntries().end()) return kFalse;
      applyDescriptor(it->second, *data);
      return kTrue;
    }
    case NIM_DELETE: {
      const auto it = trayEntries().find(key);
      if (it == trayEntries().end()) return kFalse;
      it->second.icon->hide();
      it->second.icon->deleteLater();
      trayEntries().erase(it);
      return kTrue;
    }
    default:
      return kFalse;
  }
}

namespace testing {

void assumeTrayAvailable(bool available) {
  trayAssumedAvailable = available;
}

QSystemTrayIcon* trayIconOf(HWND window, std::int32_t id) {
  const auto it = trayEntries().find({window, id});
  return it == trayEntries().end() ? nullptr : it->second.icon;
}

}  // namespace testing
}  // namespace vellico::platform
