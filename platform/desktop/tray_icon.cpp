#include "platform/desktop/tray_icon.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QSystemTrayIcon>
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
  QObject::connect(
      entry.icon, &QSystemTrayIcon::activated, entry.icon,
      [key](QSystemTrayIcon::ActivationReason reason) {
        const auto it = trayEntries().find(key);
        const LPARAM mouse = mouseMessageOf(reason);
        if (it == trayEntries().end() || it->second.callbackMessage == 0 || mouse == 0) {
          return;
        }
        sendWindowMessage(key.first, static_cast<UINT>(it->second.callbackMessage),
                          static_cast<WPARAM>(key.second), mouse);
      });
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
      // The call may come from inside the icon's own click signal.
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
