#pragma once

#include <QRect>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "ui/dialog_units.h"
#include "ui/event.h"
#include "ui/key_codes.h"
#include "ui/window_description.h"

class QAction;
class QWidget;

namespace vellico::ui {

// A window built from its description, with its own event loop:
//
//   Window window(description);
//   window.open();
//   while (window.accept()) {
//     switch (window.event()) { ... }       // the event kind
//     switch (window.accepted()) { ... }    // the menu item or button
//     if (window.field() == TREE) { ... }   // the control concerned
//   }
//   window.close();
//
// accept() sleeps in Qt's event loop until the window has an event. Events of
// other windows wait in those windows' queues, so a window opened from inside
// a loop runs its own loop nested in the caller's, and is modal while
// another window is open. Events posted with post() come after those already
// waiting, in the order posted. The last event, CloseWindow, is delivered to
// the loop; the accept() after it returns false.
class Window {
 public:
  explicit Window(const WindowDescription& description);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Shows the window with its controls displayed from their variables;
  // OpenWindow is its first event.
  void open();
  // Closes the window; its loop, if any, ends. Safe to repeat.
  void close();
  bool isOpen() const;

  bool accept();
  Event event() const;
  int field() const;     // the control concerned, 0 for window events
  int accepted() const;  // field() for Accepted, else 0
  // The entry concerned: for Expanded/Contracted the entry expanded or
  // collapsed, for NewSelection/Accepted of a list the entry selected.
  std::size_t entry() const;
  KeyCode keyCode() const;  // for AlertKey: the alerted key

  void post(Event event, int field = 0, std::size_t entry = 0);
  // Whether events wait for the loop.
  bool hasPendingEvents() const;
  void postClose() { post(Event::CloseWindow); }

  // Accept-all: every input control in turn is validated and reported as
  // Accepted; the first rejected one gets Rejected and the focus and ends the
  // pass; with none rejected, Completed follows.
  void acceptAll();
  bool inAcceptAll() const;

  // Redisplays one control, or all (id 0), from its variable or list.
  void display(int id = 0);

  void hide(int id);
  void unhide(int id);
  void enable(int id);
  void disable(int id);
  bool isHidden(int id) const;
  bool isEnabled(int id) const;
  // Moves the focus to the control, or when it cannot take the focus, to the
  // next one after it that can.
  void select(int id);
  // The selected entry of a list, tree or drop list (0: none), and setting it.
  std::size_t choice(int id) const;
  void select(int id, std::size_t entry);
  // The control with the keyboard focus (0: none of this window's).
  int focused() const;

  void setText(int id, std::string_view text);
  std::string text(int id) const;
  void setTitle(std::string_view title);
  std::string title() const;

  // A tree's or list's icon `number`; a file that cannot be read gives a
  // default icon.
  void setIcon(int id, int number, const std::string& file);
  // The key reaches the loop as AlertKey instead of being handled by the
  // control. Keys are keyCode() values or kMouseLeft2 for a double click.
  void alert(int id, KeyCode key);

  // The window itself: minimised, restored, hidden and shown, raised.
  void minimize();
  void restore();  // shows the window again, normal size, on top
  void hideWindow();
  void showWindow();
  void bringToFront();
  bool isMinimized() const;
  bool isVisible() const;

  // The top-level widget, the window handle of the platform layer.
  QWidget* handle() const;
  // The widget of a control, for the platform layer and for tests.
  QWidget* widget(int id) const;
  // The visible part of a list's entry, in the coordinates of its viewport,
  // after scrolling it into view (empty when the entry is not shown).
  QRect entryRect(int id, std::size_t entry) const;
  // Where the expand box of a tree entry is, in viewport coordinates.
  QRect expandBoxRect(int id, std::size_t entry) const;
  QWidget* viewport(int id) const;
  // The action of a menu bar item.
  QAction* menuAction(int id) const;

  const DialogUnits& units() const;

  // The innermost window whose loop is waiting in accept(), or null.
  static Window* waiting();
  // The window opened last of those still open (the innermost dialog), or
  // null.
  static Window* innermostOpen();
  // The open window whose handle() is `handle`, or null.
  static Window* of(const QWidget* handle);

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vellico::ui
