// The handle and number types of the desktop calls.
//
// Handles are 32-bit numbers, as in the program's own records (a tray
// descriptor keeps its window and icon in 32-bit fields); the layer maps them
// to the Qt objects behind them. 0 is never a valid handle.
#pragma once

#include <cstdint>

namespace vellico::platform {

using HWND = std::int32_t;       // a top-level window (window_handle.h)
using HICON = std::int32_t;      // an icon (icons.h)
using HINSTANCE = std::int32_t;  // a module; 0 or the program itself
using BOOL = std::int32_t;       // 0 false, anything else true
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

inline constexpr BOOL kFalse = 0;
inline constexpr BOOL kTrue = 1;

}  // namespace vellico::platform
