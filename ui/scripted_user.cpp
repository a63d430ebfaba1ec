/*
 * Plays a queue of user actions against the running program by sending real Qt input from inside
 * its own event loops. The step methods only fill the queue. The waiting hook reports when a
 * window, message box or popup menu is about to wait, and when the front step is for that kind a
 * timer performs it once the loop runs. One flag, `scheduled_`, keeps a single step timer pending
 * at a time. Messages and menus are recorded as they appear, mismatches become errors, and a stall
 * timer closes what is open when no step has run for too long.
 */
#include "ui/scripted_user.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeView>
#include <QWidget>
#include <QWindow>

#include "ui/shown_text.h"
#include "ui/window.h"

namespace vellico::ui {
namespace {

// Mouse input goes in where the platform's does, at the top-level window,
// so that a window blocked by a modal one ignores it as it would a person's.
void mouseAt(QWidget* widget, Qt::MouseButton button, QPoint local, bool twice = false) {
  // The position is relative to `widget`. A point of (0, 0) counts as not given and becomes the
  // widget's centre, which is how callers pass {}.
  QWidget* top = widget->window();
  QWindow* handle = top->windowHandle();
  if (local.isNull()) local = widget->rect().center();
  // Without a native window there is nothing to send platform-level input to, so the widget gets
  // the click directly.
  if (handle == nullptr) {
    twice ? QTest::mouseDClick(widget, button, {}, local)
          : QTest::mouseClick(widget, button, {}, local);
    return;
  }
  QPoint at = widget->mapTo(top, local);
  QTest::mouseMove(handle, at);
  twice ? QTest::mouseDClick(handle, button, {}, at) : QTest::mouseClick(handle, button, {}, at);
}

// A control without a widget falls back to whatever has the focus, then to the window itself, so
// keys and clicks still have a receiver.
QWidget* controlWidget(Window& window, int control) {
  QWidget* widget = window.widget(control);
  if (widget == nullptr) widget = window.handle()->focusWidget();
  return widget != nullptr ? widget : window.handle();
}

}  // namespace

// The stall timer runs from construction, so its interval also covers the time before the first
// step. The hook captures `this`, so the object must stay at its address while the hook is set.
ScriptedUser::ScriptedUser(int stall_ms) {
  stall_.setInterval(stall_ms);
  QObject::connect(&stall_, &QTimer::timeout, [this] { onStall(); });
  stall_.start();
  setWaitingHook([this](const WaitingPoint& point) { onWaiting(point); });
}

// The hook must go before the object does, as its lambda would call into a destroyed one. Pending
// single shots are tied to `context_` and end with it.
ScriptedUser::~ScriptedUser() {
  setWaitingHook({});
}

// `where` is the kind of waiting point the step needs. Steps run strictly in the order added, and
// `description` names them in error texts.
ScriptedUser& ScriptedUser::add(Waiting where, std::string description,
                                std::function<void(const WaitingPoint&)> perform) {
  steps_.push_back({where, std::move(description), std::move(perform)});
  return *this;
}

// Recording comes first because dismissUnexpected() reads the newest entry of `messages_`. The
// point is remembered even when scheduleNext() turns it away, so that scheduleLatest() can return
// to it.
void ScriptedUser::onWaiting(const WaitingPoint& point) {
  if (point.kind != Waiting::Window) record(point);
  latest_ = point;
  latestWidget_ = point.widget;
  scheduleNext(point);
}

// Called when the point a step was scheduled for no longer waits: moves on to the point last
// reported, unless that is the very one that has gone.
void ScriptedUser::scheduleLatest(const WaitingPoint& gone) {
  // A window that waits while a step is scheduled for another (a window
  // closed and the next one opened by a timer meanwhile) is told about
  // while `scheduled_` holds it back.
  if (latestWidget_.isNull() || latest_.widget == gone.widget) return;
  // An open window may have another waiting on top of it, so only the one Window::waiting() names
  // counts. For a box or menu being visible is enough.
  const bool waits = latest_.kind == Waiting::Window ? Window::waiting() == latest_.window
                                                     : latestWidget_->isVisible();
  if (waits) scheduleNext(latest_);
}

void ScriptedUser::scheduleNext(const WaitingPoint& point) {
  if (scheduled_) return;
  // A window that does not match is left alone, since the front step may be for a box it has yet
  // to open. With answer() in front, for example, a waiting window is passed over until the
  // message box reports. An unmatched box or menu would block the program, so it is dismissed.
  if (steps_.empty() || steps_.front().where != point.kind) {
    if (point.kind != Waiting::Window) dismissUnexpected(point);
    return;
  }
  scheduled_ = true;
  // `point` holds a plain pointer that may dangle by the time a timer fires; this guarded copy
  // turns null instead.
  QPointer<QWidget> widget = point.widget;
  // A person acts on a window or message box once it is shown and active;
  // the platform activates a new window a moment after showing it.
  QWidget* top = point.widget;
  // A message box is told about before it shows; a window may wait hidden.
  bool needs_activation = point.kind == Waiting::MessageBox
                              ? !top->isVisible() || !top->isActiveWindow()
                              : point.kind == Waiting::Window && top->isVisible() &&
                                    !top->isMinimized() && !top->isActiveWindow();
  // Tries again every 2 ms, up to 250 times or roughly half a second, and then acts even without
  // activation, so a platform that never activates the window cannot hold up the script.
  if (needs_activation && activation_waits_ < 250) {
    ++activation_waits_;
    // A window manager gives the focus back when a popup that had it is gone.
    QWidget* active = QApplication::activeWindow();
    // Activation is requested only when no visible window is active, so the retries do not pull
    // the focus away from another one.
    if (active == nullptr || !active->isVisible()) top->activateWindow();
    QTimer::singleShot(2, &context_, [this, point, widget] {
      // Must be cleared before either call below, as scheduleNext() returns at once while it is
      // set.
      scheduled_ = false;
      bool still_there =
          !widget.isNull() &&
          (point.kind == Waiting::Window ? Window::waiting() == point.window : widget->isVisible());
      if (still_there) {
        scheduleNext(point);
      } else {
        scheduleLatest(point);
      }
    });
    return;
  }
  activation_waits_ = 0;
  // Performed from inside the loop that is about to run, as a user would.
  QTimer::singleShot(0, &context_, [this, point, widget] {
    // Cleared before the step runs: the step may open a window or box whose loop runs inside
    // perform(), and that one must be able to schedule its own step.
    scheduled_ = false;
    // onStall() may have emptied the queue after this timer was set.
    if (steps_.empty()) return;
    // The step belongs to the window that waits now, not to one that has
    // gone or lets another wait on top of it.
    if (widget.isNull() || (point.kind == Waiting::Window && Window::waiting() != point.window)) {
      scheduleLatest(point);
      return;
    }
    // The step leaves the queue before it is performed. A nested loop started by perform() takes
    // the next steps from the same queue and would otherwise repeat this one.
    Step step = std::move(steps_.front());
    steps_.pop_front();
    // Restarting the timer gives each step the full interval.
    stall_.start();
    step.perform(point);
    // A step that gave the window nothing to do, or left the box or menu
    // open, lets the next one act at once.
    bool still_waiting = point.kind == Waiting::Window
                             ? Window::waiting() == point.window && point.window->isOpen() &&
                                   !point.window->hasPendingEvents()
                             : !widget.isNull() && widget->isVisible();
    // Does nothing if the point already reported itself again during perform() and a step is
    // scheduled for it.
    if (still_waiting) scheduleNext(point);
  });
}

// Relies on `kind` to tell the widget's real type, as the casts are unchecked. Windows are not
// recorded.
void ScriptedUser::record(const WaitingPoint& point) {
  if (point.kind == Waiting::MessageBox) {
    auto* box = static_cast<QMessageBox*>(point.widget);
    SeenMessage seen;
    seen.caption = storedText(box->windowTitle());
    seen.text = storedText(box->text());
    // `buttons` and `labels` run in parallel: the same index describes the same button. Labels
    // keep their "&" marks.
    for (QAbstractButton* button : box->buttons()) {
      seen.buttons.push_back(button->property("vellicoButtonCode").toInt());
      seen.labels.push_back(storedText(button->text()));
    }
    if (box->defaultButton() != nullptr) {
      seen.default_button = box->defaultButton()->property("vellicoButtonCode").toInt();
    }
    messages_.push_back(std::move(seen));
  } else if (point.kind == Waiting::PopupMenu) {
    std::vector<std::string> items;
    for (QAction* action : static_cast<QMenu*>(point.widget)->actions()) {
      // A separator is stored as "-", the way popup() takes it, so a recorded menu can be compared
      // with the items it was built from.
      items.push_back(action->isSeparator() ? "-" : storedText(action->text()));
    }
    popups_.push_back(std::move(items));
  }
}

void ScriptedUser::dismissUnexpected(const WaitingPoint& point) {
  std::string what =
      point.kind == Waiting::MessageBox
          ? "message box \"" + messages_.back().caption + ": " + messages_.back().text + "\""
          : std::string("popup menu");
  // The step in front stays in the queue, so the script goes on with it once the intruder is gone.
  std::string expected = steps_.empty() ? "the end of the script" : steps_.front().description;
  errors_.push_back("unexpected " + what + " while waiting for " + expected);
  QPointer<QWidget> widget = point.widget;
  // The hook is called before the box or menu starts its loop, so closing it has to wait until
  // that loop runs.
  QTimer::singleShot(0, &context_, [widget] {
    if (widget.isNull()) return;
    if (auto* box = qobject_cast<QMessageBox*>(widget.data())) {
      // The last button is the safest answer the catalogue offers (Cancel, No).
      QList<QAbstractButton*> buttons = box->buttons();
      // For a box with Yes and No this clicks No, as message() adds the buttons in a fixed order.
      if (!buttons.isEmpty()) buttons.back()->click();
    } else {
      widget->close();
    }
  });
}

// Gives up on the script and closes what is open from the top down: a popup, then a modal message
// box, then the waiting window.
void ScriptedUser::onStall() {
  // The text is built before the queue is cleared because it names the front step. Later timeouts
  // find the queue empty and report no step.
  errors_.push_back("the program stopped answering the script" +
                    (steps_.empty() ? std::string() : " at step: " + steps_.front().description));
  steps_.clear();
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
    QList<QAbstractButton*> buttons = box->buttons();
    if (!buttons.isEmpty()) buttons.back()->click();
  }
  if (Window* window = Window::waiting()) window->postClose();
  // Keep unwinding nested windows, one per interval.
  stall_.setInterval(200);
}

// Window steps -------------------------------------------------------------

ScriptedUser& ScriptedUser::click(int control) {
  // Arguments are captured by value, here and in the other steps, because the step runs long after
  // this call has returned.
  return add(Waiting::Window, "click " + std::to_string(control), [control](const WaitingPoint& p) {
    mouseAt(controlWidget(*p.window, control), Qt::LeftButton, {});
  });
}

ScriptedUser& ScriptedUser::type(int control, std::string_view text) {
  // Converted now, not in the step: the characters behind `text` may be gone by the time the step
  // runs.
  QString typed = shownText(text);
  return add(Waiting::Window, "type into " + std::to_string(control),
             [control, typed](const WaitingPoint& p) {
               QWidget* widget = controlWidget(*p.window, control);
               widget->setFocus(Qt::TabFocusReason);
               // A line end is the Return key.
               const QStringList lines = typed.split(QLatin1Char('\n'));
               // Return goes between lines only, so "ab\ncd" types a, b, Return, c, d. A text that
               // ends in a line end has an empty last line and so finishes with Return.
               for (qsizetype i = 0; i < lines.size(); ++i) {
                 if (i > 0) QTest::keyClick(widget, Qt::Key_Return);
                 const QString& line = lines[i];
                 for (qsizetype at = 0; at < line.size(); ++at) {
                   const QChar ch = line[at];
                   if (ch.unicode() < 0x80) {
                     QTest::keyClick(widget, static_cast<char>(ch.unicode()));
                     continue;
                   }
                   // Letters beyond ASCII come as text, as from a keyboard layout
                   // or an input method: a character outside the BMP in one event.
                   const bool pair = ch.isHighSurrogate() && at + 1 < line.size() &&
                                     line[at + 1].isLowSurrogate();
                   QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown,
                                       line.mid(at, pair ? 2 : 1), Qt::NoModifier);
                   // Skips the second half of the pair, which has just been sent. A lone surrogate
                   // is sent by itself.
                   if (pair) ++at;
                 }
               }
             });
}

// Unlike type(), this does not move the focus first; the key goes straight to the control's
// widget.
ScriptedUser& ScriptedUser::key(int control, int qt_key, int qt_modifiers) {
  return add(Waiting::Window, "key " + std::to_string(qt_key),
             [control, qt_key, qt_modifiers](const WaitingPoint& p) {
               QWidget* widget = controlWidget(*p.window, control);
               QTest::keyClick(widget, static_cast<Qt::Key>(qt_key),
                               static_cast<Qt::KeyboardModifiers>(qt_modifiers));
             });
}

ScriptedUser& ScriptedUser::clickEntry(int control, std::size_t entry) {
  return add(Waiting::Window, "click entry " + std::to_string(entry),
             [control, entry](const WaitingPoint& p) {
               // The rectangle is looked up when the step runs, as scrolling or earlier steps may
               // have moved the entry.
               QRect rect = p.window->entryRect(control, entry);
               mouseAt(p.window->viewport(control), Qt::LeftButton, rect.center());
             });
}

// If the program answers the click by calling popup() directly, the menu's loop runs inside this
// step, and the step that picks an item is performed before this one returns.
ScriptedUser& ScriptedUser::rightClickEntry(int control, std::size_t entry) {
  return add(Waiting::Window, "right-click entry " + std::to_string(entry),
             [control, entry](const WaitingPoint& p) {
               QRect rect = p.window->entryRect(control, entry);
               mouseAt(p.window->viewport(control), Qt::RightButton, rect.center());
             });
}

ScriptedUser& ScriptedUser::doubleClickEntry(int control, std::size_t entry) {
  return add(Waiting::Window, "double-click entry " + std::to_string(entry),
             [control, entry](const WaitingPoint& p) {
               // Looked up once for both clicks, so the second lands on the same spot even if the
               // first one changes the layout.
               QRect rect = p.window->entryRect(control, entry);
               QWidget* viewport = p.window->viewport(control);
               // A double click is a click and then a second press reported as such.
               mouseAt(viewport, Qt::LeftButton, rect.center());
               mouseAt(viewport, Qt::LeftButton, rect.center(), true);
             });
}

ScriptedUser& ScriptedUser::clickExpandBox(int control, std::size_t entry) {
  return add(Waiting::Window, "click the expand box of entry " + std::to_string(entry),
             [control, entry](const WaitingPoint& p) {
               QRect box = p.window->expandBoxRect(control, entry);
               mouseAt(p.window->viewport(control), Qt::LeftButton, box.center());
             });
}

ScriptedUser& ScriptedUser::chooseDropEntry(int control, std::size_t entry) {
  return add(Waiting::Window, "choose drop-down entry " + std::to_string(entry),
             [control, entry](const WaitingPoint& p) {
               auto* combo = qobject_cast<QComboBox*>(p.window->widget(control));
               // A control that is not a drop-down is passed over without an error.
               if (combo == nullptr) return;
               // Opens the list and picks the entry with the keys, as mouse
               // releases right after opening are ignored by the list.
               combo->setFocus(Qt::MouseFocusReason);
               combo->showPopup();
               QWidget* list = combo->view();
               QTest::keyClick(list, Qt::Key_Home);
               // Home selects entry 1, so entry 3 takes two Down keys before Return.
               for (std::size_t i = 1; i < entry; ++i) QTest::keyClick(list, Qt::Key_Down);
               QTest::keyClick(list, Qt::Key_Return);
             });
}

ScriptedUser& ScriptedUser::chooseTab(int control, int page) {
  return add(Waiting::Window, "choose tab page " + std::to_string(page),
             [control, page](const WaitingPoint& p) {
               QWidget* tabs = p.window->widget(control);
               // Searches below the control, so `control` must be the widget that contains the tab
               // bar, not the bar itself. `page` is the bar's own index, which starts at 0.
               auto* bar = tabs != nullptr ? tabs->findChild<QTabBar*>() : nullptr;
               if (bar == nullptr) return;
               mouseAt(bar, Qt::LeftButton, bar->tabRect(page).center());
             });
}

ScriptedUser& ScriptedUser::chooseMenu(int item) {
  return add(
      Waiting::Window, "choose menu item " + std::to_string(item),
      [this, item](const WaitingPoint& p) {
        QAction* action = p.window->menuAction(item);
        QMenu* menu = nullptr;
        // An action can be attached to several objects, such as a menu and the window, so the
        // first QMenu among them is taken. An unknown item gives an empty list and ends in the
        // error below.
        for (QObject* owner : action != nullptr ? action->associatedObjects() : QList<QObject*>()) {
          if ((menu = qobject_cast<QMenu*>(owner)) != nullptr) break;
        }
        auto* bar = p.window->handle()->findChild<QMenuBar*>();
        if (action == nullptr || menu == nullptr || bar == nullptr) {
          errors_.push_back("the window has no menu item " + std::to_string(item));
          return;
        }
        // Opens the menu from the menu bar and clicks the item in it.
        mouseAt(bar, Qt::LeftButton, bar->actionGeometry(menu->menuAction()).center());
        if (!menu->isVisible()) {
          errors_.push_back("the menu of item " + std::to_string(item) + " did not open");
          return;
        }
        // The item's rectangle is in the menu's coordinates, and the menu is a top-level window of
        // its own, so the click is aimed at the menu.
        QPoint at = menu->actionGeometry(action).center();
        mouseAt(menu, Qt::LeftButton, at);
      });
}

ScriptedUser& ScriptedUser::closeWindow() {
  // Goes through the window's ordinary close event. If the program refuses to close, the window
  // goes on waiting and the next step is tried on it.
  return add(Waiting::Window, "close the window",
             [](const WaitingPoint& p) { p.window->handle()->close(); });
}

ScriptedUser& ScriptedUser::minimizeWindow() {
  return add(Waiting::Window, "minimise the window", [](const WaitingPoint& p) {
    QWidget* top = p.window->handle();
    top->showMinimized();
    // A window manager minimises a moment later; a person's next action
    // comes after that, not before it.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    // Polls every 5 ms for at most a second and then carries on without an error. The wait has to
    // process events, or the news that the window is no longer exposed would not arrive.
    QDeadlineTimer deadline(1000);
    while (top->windowHandle() != nullptr && top->windowHandle()->isExposed() &&
           !deadline.hasExpired()) {
      QTest::qWait(5);
    }
  });
}

ScriptedUser& ScriptedUser::pause() {
  // Does nothing but use up one turn, so the program gets back to its event loop before the next
  // step acts.
  return add(Waiting::Window, "pause", [](const WaitingPoint&) {});
}

ScriptedUser& ScriptedUser::expectTitle(std::string title) {
  return add(Waiting::Window, "expect the window \"" + title + "\"",
             [this, title](const WaitingPoint& p) {
               // A wrong title is only recorded; the script continues with the next step on the
               // window it found.
               if (p.window->title() != title) {
                 errors_.push_back("expected the window \"" + title + "\", found \"" +
                                   p.window->title() + "\"");
               }
             });
}

ScriptedUser& ScriptedUser::act(std::function<void(Window&)> action) {
  // The action is copied into the step, but anything it refers to must live until the step has
  // run.
  return add(Waiting::Window, "act on the window",
             [action](const WaitingPoint& p) { action(*p.window); });
}

// Message box and popup steps ----------------------------------------------

ScriptedUser& ScriptedUser::answer(int button_code) {
  return add(Waiting::MessageBox, "answer " + std::to_string(button_code),
             [this, button_code](const WaitingPoint& p) {
               auto* box = static_cast<QMessageBox*>(p.widget);
               for (QAbstractButton* button : box->buttons()) {
                 // The code is the property message() put on each button, so the match does not
                 // depend on the label.
                 if (button->property("vellicoButtonCode").toInt() == button_code) {
                   mouseAt(button, Qt::LeftButton, {});
                   return;
                 }
               }
               errors_.push_back("the message box has no button " + std::to_string(button_code));
               // This step is already used up, so the box would stay open and block the program
               // unless it is dismissed here.
               dismissUnexpected(p);
             });
}

ScriptedUser& ScriptedUser::pressReturn() {
  return add(Waiting::MessageBox, "press Return", [](const WaitingPoint& p) {
    // Return goes to the focused button when there is one, so it presses what a user would see
    // highlighted; otherwise the box itself handles it.
    QWidget* target = p.widget->focusWidget() != nullptr ? p.widget->focusWidget() : p.widget;
    QTest::keyClick(target, Qt::Key_Return);
  });
}

ScriptedUser& ScriptedUser::pressEscape() {
  // Closes the box only if message() gave it an escape button, meaning it has Cancel or a single
  // button. Otherwise it stays open and the next step is tried on it.
  return add(Waiting::MessageBox, "press Escape",
             [](const WaitingPoint& p) { QTest::keyClick(p.widget, Qt::Key_Escape); });
}

ScriptedUser& ScriptedUser::choosePopup(int number) {
  return add(Waiting::PopupMenu, "choose popup item " + std::to_string(number),
             [this, number](const WaitingPoint& p) {
               auto* menu = static_cast<QMenu*>(p.widget);
               for (QAction* action : menu->actions()) {
                 // Numbers are those popup() gave out, counting from 1 without the separators.
                 if (!action->isSeparator() && action->data().toInt() == number) {
                   QPoint at = menu->actionGeometry(action).center();
                   mouseAt(menu, Qt::LeftButton, at);
                   return;
                 }
               }
               errors_.push_back("the popup menu has no item " + std::to_string(number));
               // Closing the menu lets popup() return 0, so the program goes on instead of waiting
               // for a choice.
               menu->close();
             });
}

ScriptedUser& ScriptedUser::dismissPopup() {
  // The menu closes without a chosen action and popup() returns 0. As the script expected the
  // menu, no error is recorded.
  return add(Waiting::PopupMenu, "dismiss the popup menu",
             [](const WaitingPoint& p) { QTest::keyClick(p.widget, Qt::Key_Escape); });
}

}  // namespace vellico::ui
