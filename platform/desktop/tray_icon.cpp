#include "platform/desktop/tray_icon.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QWidget>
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

class IconWindowMouseWatch : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease) {
      return false;
    }
    auto* window = qobject_cast<QWidget*>(watched);
    if (window == nullptr || window->objectName() != QLatin1String(kQtTrayIconWindow)) {
      return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const ButtonMessages messages = messagesOf(mouse->button());
    const TrayKey* key = keyOfIconWindow(window);
    if (type == QEvent::MouseButtonRelease) {
      pressedIconWindow = nullptr;
      // Released away from the icon, a click is taken back.
      if (key != nullptr && messages.up != 0 &&
          window->rect().contains(mouse->position().toPoint())) {
        postTrayMessage(*key, messages.up);
      }
      return false;
    }
    pressedIconWindow = window;
    if (key != nullptr && messages.down != 0) {
      postTrayMessage(*key,
                      type == QEvent::MouseButtonPress ? messages.down : messages.doubleClick);
    }
    return false;
  }
};

void watchIconWindows() {
  static QPointer<QObject> watch;
  if (watch.isNull()) {
    watch = new IconWindowMouseWatch(qApp);
    qApp->installEventFilter(watch);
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
