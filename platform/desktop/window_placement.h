// Window order and activation: always-on-top windows, raising, moving.
#pragma once

#include "platform/desktop/win_types.h"

namespace vellico::platform {

// Values of SetWindowPos's `insertAfter`.
inline constexpr HWND HWND_TOP = 0;
inline constexpr HWND HWND_BOTTOM = 1;
inline constexpr HWND HWND_TOPMOST = -1;    // kept above all other windows
inline constexpr HWND HWND_NOTOPMOST = -2;  // an ordinary window again

inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;

// Places `window`: its order (`insertAfter`, unless SWP_NOZORDER), its
// position and size in pixels (unless SWP_NOMOVE / SWP_NOSIZE), shown or
// hidden on request. Returns kFalse for an unknown window. Any other window
// handle as `insertAfter` puts the window on top.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);

// Raises and activates `window`; kFalse when it is unknown or hidden.
BOOL SetForegroundWindow(HWND window);

}  // namespace vellico::platform
