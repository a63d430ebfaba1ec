// Tray icons, over QSystemTrayIcon.
//
// NOTIFYICONDATA keeps the program's 88-byte descriptor layout
// (little-endian, no padding):
//   offset  size  field
//        0     4  cbSize            always 88
//        4     4  hWnd              window that receives the icon's messages
//        8     4  uID               the program's number for the icon
//       12     4  uFlags            NIF_MESSAGE | NIF_ICON | NIF_TIP: which of
//                                   the next three fields are valid
//       16     4  uCallbackMessage  message sent to hWnd for mouse actions
//       20     4  hIcon             icon handle (icons.h)
//       24    64  szTip             tool tip, NUL-terminated unless all 64
//                                   bytes are used
//
// Mouse actions on the icon reach hWnd's procedure as uCallbackMessage with
// wParam = uID and lParam = the mouse message, posted: the procedure runs
// once the event that caused it has been delivered, so it may remove the
// icon. Where the icon is an X11 window in the tray (XEmbed), pressing a
// button gives its down message (kWmLButtonDown, kWmRButtonDown, ...), a
// second press in quick succession its double-click message, and releasing
// it over the icon its up message (kWmLButtonUp, kWmRButtonUp, kWmMButtonUp).
// Where a tray host activates the icon itself (a StatusNotifierItem host on
// D-Bus), only the host's activation is known: a click gives the up message
// when the host reports it, a double click kWmLButtonDblClk.
#pragma once

#include <cstdint>

#include "platform/desktop/win_types.h"

class QSystemTrayIcon;

namespace vellico::platform {

struct NOTIFYICONDATA {
  std::uint32_t cbSize;
  HWND hWnd;
  std::int32_t uID;
  std::int32_t uFlags;
  std::int32_t uCallbackMessage;
  HICON hIcon;
  char szTip[64];
};
static_assert(sizeof(NOTIFYICONDATA) == 88, "the descriptor is 88 bytes");

inline constexpr UINT NIM_ADD = 0;
inline constexpr UINT NIM_MODIFY = 1;
inline constexpr UINT NIM_DELETE = 2;

inline constexpr std::int32_t NIF_MESSAGE = 1;
inline constexpr std::int32_t NIF_ICON = 2;
inline constexpr std::int32_t NIF_TIP = 4;

// Adds, changes or removes the icon (hWnd, uID). Fails (kFalse) when the
// descriptor is not 88 bytes, or for NIM_ADD and NIM_MODIFY when its window
// is unknown; NIM_ADD also fails when no tray is available or the icon
// already exists, NIM_MODIFY and NIM_DELETE when it does not.
BOOL Shell_NotifyIconA(UINT message, const NOTIFYICONDATA* data);

namespace testing {
// Lets NIM_ADD proceed on platforms without a tray (offscreen tests).
void assumeTrayAvailable(bool available);
// The live icon (window, id), or nullptr.
QSystemTrayIcon* trayIconOf(HWND window, std::int32_t id);
}  // namespace testing

}  // namespace vellico::platform
