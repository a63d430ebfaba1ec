/*
 * Applies Win32-style placement calls to Qt widgets. Each call first turns its handle into a
 * QWidget and returns kFalse if there is none. SetWindowPos then works through order, geometry,
 * visibility and activation in that sequence, so a later step acts on what the earlier ones left.
 */
#include "platform/desktop/window_placement.h"

#include <QWidget>

#include "platform/desktop/window_handle.h"

namespace vellico::platform {
namespace {

// Changing a window's flags hides it; a visible window is shown again where
// it was.
void setStaysOnTop(QWidget& widget, bool onTop) {
  if (widget.windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
  // Both values are read before setWindowFlag hides the widget; afterwards isVisible would be
  // false.
  const bool visible = widget.isVisible();
  const QRect geometry = widget.geometry();
  widget.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  if (visible) {
    widget.setGeometry(geometry);
    widget.show();
  }
}

}  // namespace

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  QWidget* widget = windowOfHandle(window);
  if (widget == nullptr) return kFalse;
  if ((flags & SWP_NOZORDER) == 0) {
    if (insertAfter == HWND_TOPMOST) {
      setStaysOnTop(*widget, true);
      widget->raise();
    } else if (insertAfter == HWND_NOTOPMOST) {
      setStaysOnTop(*widget, false);
    } else if (insertAfter == HWND_BOTTOM) {
      widget->lower();
    } else {
      widget->raise();
    }
  }
  if ((flags & SWP_NOMOVE) == 0) widget->move(x, y);
  if ((flags & SWP_NOSIZE) == 0) widget->resize(width, height);
  if ((flags & SWP_HIDEWINDOW) != 0) {
    widget->hide();
  } else if ((flags & SWP_SHOWWINDOW) != 0) {
    widget->show();
  }
  // Activation needs an explicit SWP_SHOWWINDOW, so a plain move does not ask for it. With show
  // and hide both set (0x00C0) the window is hidden and this is skipped.
  if ((flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW)) == 0 && (flags & SWP_SHOWWINDOW) != 0) {
    widget->activateWindow();
  }
  return kTrue;
}

BOOL SetForegroundWindow(HWND window) {
  QWidget* widget = windowOfHandle(window);
  if (widget == nullptr || !widget->isVisible()) return kFalse;
  widget->raise();
  widget->activateWindow();
  return kTrue;
}

}  // namespace vellico::platform
