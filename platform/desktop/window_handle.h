// Window handles: 32-bit numbers naming top-level Qt widgets.
//
// The form runtime's windows expose their top-level QWidget*; the program
// keeps handles as numbers (a tray descriptor has a 32-bit window field), so
// this table hands out a number per widget and maps it back. A number is
// never reused, and a handle whose widget was destroyed maps to nullptr.
#pragma once

#include "platform/desktop/win_types.h"

class QWidget;

namespace vellico::platform {

// The handle of `window`'s top-level widget, issuing one on first use.
// nullptr gives 0.
HWND windowHandle(QWidget* window);

// The widget behind `handle`, or nullptr when the handle is unknown or its
// widget is gone.
QWidget* windowOfHandle(HWND handle);

}  // namespace vellico::platform
