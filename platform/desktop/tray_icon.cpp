#include "platform/desktop/tray_icon.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace vellico::platform {
namespace {

using ButtonAction = QtTrayIcon::ButtonAction;

// The icons shown; they go with the application object.
std::vector<QPointer<QtTrayIcon>>& liveIcons() {
  static std::vector<QPointer<QtTrayIcon>> instance;
  std::erase_if(instance, [](const QPointer<QtTrayIcon>& icon) { return icon.isNull(); });
  return instance;
}

bool trayAssumedAvailable = false;

// Qt's X11 tray icon (the XEmbed protocol) reports a click when the button
// goes down. The icon window's own press, double-click and release events
// give the clicks as a user means them instead: pressed() on the press,
// clicked() on the release over the icon.
constexpr char kQtTrayIconWindow[] = "QSystemTrayIconSys";

bool isReportedButton(Qt::MouseButton button) {
  return button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton;
}

QtTrayIcon* iconOfWindow(const QObject* window) {
  for (const QPointer<QtTrayIcon>& icon : liveIcons()) {
    if (icon->iconWindow() == window) return icon;
  }
  return nullptr;
}

// The icon window whose press or double click Qt is delivering; the
// activated() signal it emits names the icon that the window belongs to.
QPointer<QWidget> pressedIconWindow;

void onIconWindowButton(QWidget* window, Qt::MouseButton button, ButtonAction action, QPoint at) {
  if (action != ButtonAction::kRelease) pressedIconWindow = window;
  if (action == ButtonAction::kRelease) pressedIconWindow = nullptr;
  if (QtTrayIcon* icon = iconOfWindow(window)) icon->onIconWindowButton(window, button, action, at);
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
    if (iconOfWindow(window) != nullptr) return;
    QtTrayIcon* without = nullptr;
    for (const QPointer<QtTrayIcon>& icon : liveIcons()) {
      if (icon->isShown() && icon->iconWindow() == nullptr) {
        if (without != nullptr) return;
        without = icon;
      }
    }
    if (without != nullptr) without->adoptIconWindow(window);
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

TrayIcon* replacementIcon = nullptr;
// Lives as long as the application it shows in (tests make several).
QPointer<QtTrayIcon> qtIcon;

}  // namespace

TrayIcon& desktopTrayIcon() {
  if (replacementIcon != nullptr) return *replacementIcon;
  if (!qtIcon) qtIcon = new QtTrayIcon(qApp);
  return *qtIcon;
}

TrayIcon* replaceDesktopTrayIcon(TrayIcon* icon) {
  return std::exchange(replacementIcon, icon);
}

QtTrayIcon::QtTrayIcon(QObject* parent) : TrayIcon() {
  setParent(parent);
}

QtTrayIcon::~QtTrayIcon() {
  hide();
}

bool QtTrayIcon::show(const QIcon& picture, const QString& tip) {
  if (isShown()) return false;
  if (!trayAssumedAvailable && !QSystemTrayIcon::isSystemTrayAvailable()) return false;
  // An icon must have a picture to be shown at all; without one the
  // application's own icon stands in.
  QIcon shown = picture;
  if (shown.isNull()) shown = QApplication::windowIcon();
  if (shown.isNull()) shown = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
  icon_ = new QSystemTrayIcon(shown, qApp);
  icon_->setToolTip(tip);
  iconWindow_ = nullptr;
  connect(icon_, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) { onActivated(reason); });
  watchIconWindows();
  liveIcons().push_back(this);
  icon_->show();
  return true;
}

void QtTrayIcon::hide() {
  if (icon_.isNull()) return;
  icon_->hide();
  icon_->deleteLater();
  icon_ = nullptr;
  iconWindow_ = nullptr;
}

bool QtTrayIcon::isShown() const {
  return !icon_.isNull();
}

QSystemTrayIcon* QtTrayIcon::systemIcon() const {
  return icon_;
}

void QtTrayIcon::assumeTrayAvailable(bool available) {
  trayAssumedAvailable = available;
}

// Queued, so that a receiver that hides the icon does not destroy the icon
// window whose mouse event Qt is still delivering.
void QtTrayIcon::post(void (TrayIcon::*signal)(Qt::MouseButton), Qt::MouseButton button) {
  QMetaObject::invokeMethod(
      this,
      [this, signal, button] {
        if (isShown()) emit(this->*signal)(button);
      },
      Qt::QueuedConnection);
}

void QtTrayIcon::onIconWindowButton(QWidget* window, Qt::MouseButton button, ButtonAction action,
                                    QPoint at) {
  if (!isReportedButton(button)) return;
  if (action == ButtonAction::kRelease) {
    // Released away from the icon, a click is taken back.
    if (window->rect().contains(at)) post(&TrayIcon::clicked, button);
    return;
  }
  post(action == ButtonAction::kPress ? &TrayIcon::pressed : &TrayIcon::doubleClicked, button);
}

// Where no icon window is being pressed (a StatusNotifierItem host on D-Bus,
// other platforms), the host's activation is the click: the nearest to a
// release that Qt reports.
void QtTrayIcon::onActivated(int reason) {
  const auto activation = static_cast<QSystemTrayIcon::ActivationReason>(reason);
  const Qt::MouseButton button = activation == QSystemTrayIcon::Context       ? Qt::RightButton
                                 : activation == QSystemTrayIcon::MiddleClick ? Qt::MiddleButton
                                                                              : Qt::LeftButton;
  if (activation == QSystemTrayIcon::Unknown) return;
  if (!pressedIconWindow.isNull()) {
    // Emitted by the icon window's press: its own events give the clicks,
    // from this first press of a window not yet known on.
    if (iconWindow_ != pressedIconWindow) {
      iconWindow_ = pressedIconWindow;
      post(activation == QSystemTrayIcon::DoubleClick ? &TrayIcon::doubleClicked
                                                      : &TrayIcon::pressed,
           button);
    }
    return;
  }
  // An icon with a window of its own: that window's events give the clicks.
  if (!iconWindow_.isNull()) return;
  post(activation == QSystemTrayIcon::DoubleClick ? &TrayIcon::doubleClicked : &TrayIcon::clicked,
       button);
}

}  // namespace vellico::platform
