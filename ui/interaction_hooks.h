#pragma once

#include <functional>

class QWidget;

namespace vellico::ui {

class Window;

// The moments at which the program waits for the user: a window's loop has
// no event left, or a message box or popup menu is about to run. A scripted
// user for tests acts at these moments; the program itself sets no hook.
enum class Waiting { Window, MessageBox, PopupMenu };

struct WaitingPoint {
  Waiting kind;
  Window* window;   // the waiting window (Waiting::Window), else null
  QWidget* widget;  // the window's, message box's or menu's widget
};

using WaitingHook = std::function<void(const WaitingPoint&)>;

// Replaces the hook; an empty function removes it.
void setWaitingHook(WaitingHook hook);
void notifyWaiting(const WaitingPoint& point);

}  // namespace vellico::ui
