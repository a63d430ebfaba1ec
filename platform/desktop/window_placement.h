// Window order and activation: always-on-top windows and bringing a window
// forward.
#pragma once

class QWidget;

namespace vellico::platform {

// Keeps `window` above all other windows (or an ordinary window again),
// where it is and as visible as it was.
void keepOnTop(QWidget& window, bool onTop = true);

// Raises and activates `window`; false when it is hidden. A window manager
// may still refuse the activation.
bool bringForward(QWidget& window);

}  // namespace vellico::platform
