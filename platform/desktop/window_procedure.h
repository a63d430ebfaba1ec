// The per-window message chain.
//
// Each top-level window has a current window procedure; the platform hands
// it the messages below. Installing a procedure with SetWindowLongA returns
// the previous one, which the new one passes unhandled messages to with
// CallWindowProcA. At the bottom of every chain sits DefWindowProcA.
//
// Messages the platform delivers:
//   17 (kWmQueryEndSession)  the desktop session is about to end; result
//                            non-zero lets it end
//   22 (kWmEndSession)       the session ends (wParam 1); the program should
//                            close its windows
//   a tray icon's callback message (tray_icon.h), wParam = icon id,
//                            lParam = kWmLButtonUp, kWmRButtonUp, ...
#pragma once

#include <vector>

#include "platform/desktop/win_types.h"

namespace vellico::platform {

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

inline constexpr int GWL_WNDPROC = -4;

inline constexpr UINT kWmQueryEndSession = 17;
inline constexpr UINT kWmEndSession = 22;
inline constexpr UINT kWmUser = 1024;
inline constexpr UINT kWmMouseMove = 512;
inline constexpr UINT kWmLButtonDown = 513;
inline constexpr UINT kWmLButtonUp = 514;
inline constexpr UINT kWmLButtonDblClk = 515;
inline constexpr UINT kWmRButtonDown = 516;
inline constexpr UINT kWmRButtonUp = 517;
inline constexpr UINT kWmRButtonDblClk = 518;
inline constexpr UINT kWmMButtonDown = 519;
inline constexpr UINT kWmMButtonUp = 520;
inline constexpr UINT kWmMButtonDblClk = 521;

// Installs `procedure` as `window`'s procedure and returns the one it
// replaces (DefWindowProcA the first time). Returns nullptr and changes
// nothing when the window is unknown, `index` is not GWL_WNDPROC or
// `procedure` is nullptr.
WNDPROC SetWindowLongA(HWND window, int index, WNDPROC procedure);

// Calls `procedure` with the message; 0 when `procedure` is nullptr.
LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The bottom of every chain: answers kWmQueryEndSession with 1, all else 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Delivers a message to `window`'s current procedure at once and returns its
// result; 0 when the window is unknown. Used by the platform's own sources
// (tray, session end) and by tests.
LRESULT sendWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// True when a procedure other than DefWindowProcA is installed on `window`.
bool hasWindowProcedure(HWND window);

// The live windows with a procedure of their own, in handle order.
std::vector<HWND> windowsWithProcedures();

}  // namespace vellico::platform
