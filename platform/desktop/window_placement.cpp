#include "platform/desktop/window_placement.h"

#include <QWidget>

namespace vellico::platform {

void keepOnTop(QWidget& window, bool onTop) {
  if (window.windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
    // Changing a window's flags hides it; a visible window is shown again
    // where it was.
    const bool visible = window.isVisible();
    const QRect geometry = window.geometry();
    window.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible) {
      window.setGeometry(geometry);
      window.show();
    }
  }
  if (onTop) window.raise();
}

bool bringForward(QWidget& window) {
  if (!window.isVisible()) return false;
  window.raise();
  window.activateWindow();
  return true;
}

}  // namespace vellico::platform
