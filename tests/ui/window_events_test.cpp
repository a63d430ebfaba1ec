/*
 * Runs Window's accept() loop over real Qt widgets and checks which events it hands out, and in
 * what order. In most tests a ScriptedUser gets its steps first, a window is built from a
 * description, and the loop takes events until a close ends it; the recorded events are then
 * compared with a written list. Because the steps run only while a loop is taking events, scripts
 * are complete before the loop starts, and finished() and errors() are read after it. Later tests
 * look at the focus events that the earlier ones filter out, and at state shared by the whole
 * process: the beep count, the wait cursor and the last key code.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <array>

#include "tests/ui/ui_test_support.h"
#include "ui/scripted_user.h"
#include "ui/system_feedback.h"
#include "ui/window.h"

namespace vellico::ui {
namespace {

using testing::describe;
using testing::isFocusEvent;
using testing::Seen;

// Ids start at 1 because 0 means no control: accepted() gives 0 for an event that accepts nothing,
// and describe() prints no field for it.
enum Id { kOk = 1, kCancel, kItemA, kItemB, kCheck, kChild };

// The timer counts hundredths of a second: 1 gives the 10 ms interval that the tick tests rely on,
// and the default 0 gives a window without Timer events. Width and height are in dialog units, so
// the size in pixels depends on the font.
WindowDescription plainWindow(std::string title, int timer = 0) {
  WindowDescription description;
  description.title = std::move(title);
  description.width = 120;
  description.height = 60;
  description.timer = timer;
  // Position, then size, in dialog units: OK covers 5 to 45 across and Cancel 70 to 110, both
  // inside the width of 120 and clear of each other.
  description.controls = {button(kOk, "OK", 5, 40, 40, 14),
                          button(kCancel, "Cancel", 70, 40, 40, 14)};
  return description;
}

// Runs a loop, recording every event but the focus ones, and ends it on
// Cancel as a window procedure would.
std::vector<Seen> runLoop(Window& window) {
  std::vector<Seen> seen;
  // Opens the window itself, so a caller passes one that is built but not yet open.
  window.open();
  while (window.accept()) {
    if (!isFocusEvent(window.event())) {
      seen.push_back({window.event(), window.field(), window.entry()});
    }
    // postClose() only queues the close. The Accepted event for Cancel is already recorded, and
    // CloseWindow comes round as an event of its own before accept() returns false.
    if (window.accepted() == kCancel) window.postClose();
  }
  window.close();
  return seen;
}

TEST(WindowEvents, OpenButtonsAndCloseArriveInOrder) {
  ScriptedUser user;
  // Two equal clicks in a row must give two Accepted events; unlike timer ticks, they are not
  // merged.
  user.click(kOk).click(kOk).click(kCancel);
  Window window(plainWindow("Demo"));
  std::vector<Seen> seen = runLoop(window);
  // Members left out are 0, so {Event::OpenWindow} also demands that the event carries no field
  // and no entry.
  std::vector<Seen> expected = {{Event::OpenWindow},
                                {Event::Accepted, kOk},
                                {Event::Accepted, kOk},
                                {Event::Accepted, kCancel},
                                {Event::CloseWindow}};
  EXPECT_EQ(seen, expected) << describe(seen);
  EXPECT_TRUE(user.finished());
  EXPECT_TRUE(user.errors().empty());
}

TEST(WindowEvents, ClosingTheWindowsWidgetIsACloseRequest) {
  // How the platform layer asks a window to close, given its handle.
  ScriptedUser user;
  // Finds the window again from its native handle, then closes the Qt widget directly. Nothing in
  // the loop calls postClose() here, so the CloseWindow event can come only from the widget's own
  // close.
  user.act([](Window& w) { Window::of(w.handle())->handle()->close(); });
  Window window(plainWindow("Demo"));
  std::vector<Seen> seen = runLoop(window);
  std::vector<Seen> expected = {{Event::OpenWindow}, {Event::CloseWindow}};
  EXPECT_EQ(seen, expected) << describe(seen);
}

TEST(WindowEvents, TheCloseBoxEndsTheLoopAfterOneCloseEvent) {
  ScriptedUser user;
  user.closeWindow();
  Window window(plainWindow("Demo"));
  std::vector<Seen> seen = runLoop(window);
  std::vector<Seen> expected = {{Event::OpenWindow}, {Event::CloseWindow}};
  EXPECT_EQ(seen, expected) << describe(seen);
  // Once the loop has ended and the window is closed, a further accept() returns false at once
  // instead of waiting.
  EXPECT_FALSE(window.accept());
}

TEST(WindowEvents, PostedEventsFollowWaitingOnesInPostedOrder) {
  Window window(plainWindow("Demo"));
  window.post(Event::Restored);  // before the window opens: still after OpenWindow
  // The loop is written out because runLoop() would open the window and start taking events at
  // once, while the next two posts must fall between the opening and the first accept().
  window.open();
  window.post(Event::Expanded, kOk, 3);
  window.postClose();
  std::vector<Seen> seen;
  while (window.accept()) {
    if (!isFocusEvent(window.event())) {
      seen.push_back({window.event(), window.field(), window.entry()});
    }
  }
  std::vector<Seen> expected = {
      {Event::OpenWindow}, {Event::Restored}, {Event::Expanded, kOk, 3}, {Event::CloseWindow}};
  EXPECT_EQ(seen, expected) << describe(seen);
}

TEST(WindowEvents, TimerTicksReachTheLoopAndDoNotPileUp) {
  Window window(plainWindow("Timed", 1));
  window.open();
  int ticks = 0;
  while (window.accept()) {
    // The type is tested first, so ++ticks counts Timer events only. A tick delivered after the
    // fifth one's postClose() would make the count 6 and fail the check below.
    if (window.event() == Event::Timer && ++ticks == 5) window.postClose();
  }
  EXPECT_EQ(ticks, 5);

  // Ticks that come while the loop is busy elsewhere merge into one.
  Window busy(plainWindow("Busy", 1));
  busy.open();
  // Takes OpenWindow out of the queue first, so that the wait below starts with the opening
  // already dealt with.
  ASSERT_TRUE(busy.accept());  // OpenWindow
  // A plain Qt loop lets the window's timer fire without anyone calling busy.accept(), so whatever
  // ticks are kept stay in the window's queue.
  QEventLoop elsewhere;
  QTimer::singleShot(100, &elsewhere, &QEventLoop::quit);
  elsewhere.exec();  // ten intervals pass without the loop taking them
  int pending = 0;
  // The close queues behind the waiting tick, so the loop drains what has gathered and then ends.
  // Without merging, pending would be near ten.
  busy.post(Event::CloseWindow);
  while (busy.accept()) {
    if (busy.event() == Event::Timer) ++pending;
  }
  EXPECT_EQ(pending, 1);
}

TEST(WindowEvents, AModalWindowRunsNestedAndTheCallersEventsWait) {
  ScriptedUser user;
  // In the caller: OK opens the child. In the child: OK, then Cancel. Back
  // in the caller: Cancel.
  user.expectTitle("Caller").click(kOk);
  // Both windows have buttons with the same ids, so the expected title is what ties each click to
  // the right window.
  user.expectTitle("Child").click(kOk).click(kCancel);
  user.expectTitle("Caller").click(kCancel);

  std::vector<Seen> child_seen;
  Window caller(plainWindow("Caller"));
  caller.open();
  std::vector<Seen> caller_seen;
  while (caller.accept()) {
    if (isFocusEvent(caller.event())) continue;
    caller_seen.push_back({caller.event(), caller.field()});
    if (caller.accepted() == kOk) {
      // Posted while the child runs: the caller sees it only afterwards.
      caller.post(Event::Restored);
      Window child(plainWindow("Child"));
      // Between two accept() calls no window counts as waiting, even with the caller open and the
      // child already built.
      EXPECT_EQ(Window::waiting(), nullptr);
      child_seen = runLoop(child);
    }
    if (caller.accepted() == kCancel) caller.postClose();
  }
  std::vector<Seen> expected_child = {{Event::OpenWindow},
                                      {Event::Accepted, kOk},
                                      {Event::Accepted, kCancel},
                                      {Event::CloseWindow}};
  std::vector<Seen> expected_caller = {{Event::OpenWindow},
                                       {Event::Accepted, kOk},
                                       {Event::Restored},
                                       {Event::Accepted, kCancel},
                                       {Event::CloseWindow}};
  EXPECT_EQ(child_seen, expected_child) << describe(child_seen);
  EXPECT_EQ(caller_seen, expected_caller) << describe(caller_seen);
  // The streamed text is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(user.errors().empty()) << user.errors().front();
  EXPECT_TRUE(user.finished());
}

TEST(WindowEvents, AChildOpenedWhileAnotherWindowIsOpenIsModal) {
  Window caller(plainWindow("Caller"));
  // The handle exists as soon as the window is built, but of() finds a window by it only after
  // open().
  EXPECT_EQ(Window::of(caller.handle()), nullptr);  // built, not yet open
  caller.open();
  Window child(plainWindow("Child"));
  child.open();
  EXPECT_EQ(Window::of(caller.handle()), &caller);
  EXPECT_EQ(Window::of(child.handle()), &child);
  // Opening second is what makes the child modal; nothing in its description asks for it, and the
  // caller stays non-modal.
  EXPECT_EQ(child.handle()->windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(caller.handle()->windowModality(), Qt::NonModal);
}

TEST(WindowEvents, TheCallerTakesNoInputWhileItsChildIsOpen) {
  ScriptedUser user;
  // Filled in after the script is written. The step reads it through a reference, and runs only
  // when the loops below are taking events.
  Window* caller_window = nullptr;
  user.click(kOk)
      .act([&](Window&) {
        // A click on the caller's button while the child is open, made where
        // the platform makes it: at the caller's window.
        QWidget* button = caller_window->widget(kCancel);
        QPoint at = button->mapTo(caller_window->handle(), button->rect().center());
        // Sent to the QWindow, with the position mapped from the button to the top-level window,
        // so that the click passes Qt's check for modal blocking. A click sent straight to the
        // button widget would skip that check.
        QTest::mouseClick(caller_window->handle()->windowHandle(), Qt::LeftButton, {}, at);
      })
      .click(kCancel)   // closes the child
      .click(kCancel);  // closes the caller
  Window caller(plainWindow("Caller"));
  caller_window = &caller;
  caller.open();
  int cancels = 0;
  while (caller.accept()) {
    if (caller.accepted() == kOk) {
      Window child(plainWindow("Child"));
      runLoop(child);
    }
    if (caller.accepted() == kCancel) {
      ++cancels;
      caller.postClose();
    }
  }
  // Only the script's last click may count. If the blocked click got through, it would add a
  // second cancel or close the caller before the script's last step, which finished() would show.
  EXPECT_EQ(cancels, 1);
  EXPECT_TRUE(user.finished());
}

TEST(WindowEvents, ACallersTicksWaitMergedWhileATickingChildRuns) {
  Window caller(plainWindow("Caller", 1));
  caller.open();
  int child_ticks = 0;
  std::vector<Event> after_child;
  while (caller.accept()) {
    if (isFocusEvent(caller.event())) continue;
    if (caller.event() == Event::OpenWindow) {
      Window child(plainWindow("Child", 1));
      child.open();
      while (child.accept()) {
        if (child.event() == Event::Timer && ++child_ticks == 20) child.postClose();
      }
      child.close();
      // Leaves OpenWindow out of after_child, so the list starts with the first event taken after
      // the child has closed.
      continue;
    }
    after_child.push_back(caller.event());
    // Compares with == so that the close is posted once: when CloseWindow itself is recorded, the
    // size is already 3.
    if (after_child.size() == 2) caller.postClose();
  }
  EXPECT_EQ(child_ticks, 20);
  // Some twenty ticks of the caller's came while the child ran: one event.
  std::vector<Event> expected = {Event::Timer, Event::Timer, Event::CloseWindow};
  // The first Timer is the merged one from the child's 200 ms or so, the second an ordinary tick
  // that came after it.
  EXPECT_EQ(after_child, expected);
}

// Run past the first waits of a 10 ms window, which differ from the rest.
void takeTicks(Window& window, int count) {
  int ticks = 0;
  // The count is tested before accept(), so no further event is taken once the last tick has
  // arrived. Other events on the way, OpenWindow among them, are dropped.
  while (ticks < count && window.accept()) {
    if (window.event() == Event::Timer) ++ticks;
  }
}

TEST(WindowEvents, ADeferredDeleteAskedInAnEventHandlerWaitsForTheHandlerToReturn) {
  // As in a tray click: a handler runs a modal window's loop while the
  // caller's loop waits.
  Window caller(plainWindow("Caller", 1));
  caller.open();
  takeTicks(caller, 3);
  // The object has no parent, so only deleteLater() frees it, and the QPointer turns null when
  // that happens.
  QPointer<QObject> doomed = new QObject;
  std::vector<bool> alive_in_child;
  bool handled = false;
  // The callback fires while caller.accept() is processing events, so the child's loop runs nested
  // inside the caller's. Qt holds back a deferred delete until control returns to the loop level
  // where it was asked for, so the object must outlive all five of the child's ticks.
  QTimer::singleShot(0, [&] {
    doomed->deleteLater();
    Window child(plainWindow("Child", 1));
    child.open();
    while (child.accept()) {
      if (child.event() != Event::Timer) continue;
      alive_in_child.push_back(!doomed.isNull());
      if (alive_in_child.size() == 5) child.postClose();
    }
    child.close();
    handled = true;
  });
  int ticks = 0;
  while (caller.accept()) {
    if (caller.event() != Event::Timer) continue;
    // Stops when the object is gone, or after 200 ticks, about two seconds, so that a delete that
    // never comes fails the checks below instead of hanging the test.
    if ((handled && doomed.isNull()) || ++ticks == 200) caller.postClose();
  }
  EXPECT_EQ(alive_in_child, std::vector<bool>(5, true));
  EXPECT_TRUE(handled);
  EXPECT_TRUE(doomed.isNull());
}

TEST(WindowEvents, MinimiseAndRestoreAreReported) {
  ScriptedUser user;
  user.minimizeWindow();
  Window window(plainWindow("Demo"));
  window.open();
  std::vector<Seen> seen;
  while (window.accept()) {
    if (isFocusEvent(window.event())) continue;
    seen.push_back({window.event()});
    if (window.event() == Event::Iconized) {
      EXPECT_TRUE(window.isMinimized());
      // The program restoring its window itself reports nothing more.
      window.restore();
      EXPECT_FALSE(window.isMinimized());
      // Posted after restore(), so a Restored event queued by that call would stand ahead of
      // CloseWindow and break the comparison.
      window.postClose();
    }
  }
  std::vector<Seen> expected = {{Event::OpenWindow}, {Event::Iconized}, {Event::CloseWindow}};
  EXPECT_EQ(seen, expected) << describe(seen);
}

TEST(WindowEvents, MenuItemsAndCheckItemsBoundToAFlag) {
  // The menu item is bound to this variable and not to a copy, as the flags read in the loop show,
  // so it has to outlive the window.
  std::uint8_t monitor = 1;
  WindowDescription description = plainWindow("Menus");
  description.menus = {{"Setup",
                        {MenuItem::check(kCheck, "Monitor Clipboard", NumberVariable::of(monitor)),
                         MenuItem::separator(), MenuItem::item(kItemA, "Exit")}}};
  ScriptedUser user;
  user.chooseMenu(kCheck).chooseMenu(kCheck).chooseMenu(kCheck).chooseMenu(kItemA);
  Window window(description);
  window.open();
  std::vector<int> flags;
  std::vector<int> chosen;
  while (window.accept()) {
    // The flag has already been flipped when the loop sees the event: starting from 1, three
    // choices read 0, 1, 0.
    if (window.accepted() == kCheck) flags.push_back(monitor);
    if (window.accepted() != 0) chosen.push_back(window.accepted());
    if (window.accepted() == kItemA) window.postClose();
  }
  EXPECT_EQ(flags, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(chosen, (std::vector<int>{kCheck, kCheck, kCheck, kItemA}));
  EXPECT_FALSE(window.menuAction(kCheck)->isChecked());
  EXPECT_TRUE(user.errors().empty()) << user.errors().front();
  // Another path flips the flag: redisplay shows it.
  monitor = 1;
  window.display();
  EXPECT_TRUE(window.menuAction(kCheck)->isChecked());
}

// Return from a field presses the default button; notes keep their line
// ends; Escape presses the button that stands for it.
TEST(WindowEvents, ReturnPressesTheDefaultButtonAndEscapeTheCancelButton) {
  // Starts at 20 to stay clear of the ids in Id, since the OK and Cancel buttons share this
  // window.
  enum { kEntry = 20, kAddress, kNotes };
  std::array<char, 20> entryText{}, addressText{}, notesText{};
  WindowDescription description = plainWindow("Keys");
  // Raised from 60 because the notes box starts at 60 and is 24 high, so it ends at 84.
  description.height = 90;
  description.default_button = kOk;
  description.cancel_button = kCancel;
  description.controls.push_back(
      entry(kEntry, TextVariable::fixed(entryText.data(), 20), 20, 5, 5, 60, 12));
  description.controls.push_back(
      textBox(kAddress, TextVariable::fixed(addressText.data(), 20), 5, 20, 60, 12).holdsAddress());
  description.controls.push_back(
      textBox(kNotes, TextVariable::fixed(notesText.data(), 20), 5, 60, 60, 24));
  ScriptedUser user;
  std::vector<int> pressed;
  user.key(kEntry, Qt::Key_Return)
      .key(kAddress, Qt::Key_Enter, Qt::KeypadModifier)
      .key(kNotes, Qt::Key_Return)
      .key(kEntry, Qt::Key_Return, Qt::ShiftModifier)
      .act([&](Window& w) {
        EXPECT_TRUE(static_cast<QPushButton*>(w.widget(kOk))->isDefault());
        EXPECT_FALSE(static_cast<QPushButton*>(w.widget(kCancel))->isDefault());
      })
      .key(kEntry, Qt::Key_Escape);
  Window window(description);
  const std::vector<Seen> seen = runLoop(window);
  for (const Seen& s : seen) {
    // The text fields can report Accepted too, so only the two buttons are counted.
    if (s.event == Event::Accepted && (s.field == kOk || s.field == kCancel))
      pressed.push_back(s.field);
  }
  // Five keys give three presses: OK twice, and Cancel from Escape. The Return typed in the notes
  // presses nothing and ends up in the text as a carriage return and line feed.
  EXPECT_EQ(pressed, (std::vector<int>{kOk, kOk, kCancel}));
  EXPECT_EQ(std::string(notesText.data(), 2), "\r\n");
  EXPECT_TRUE(user.errors().empty()) << user.errors().front();
}

TEST(WindowEvents, F10OpensTheFirstMenu) {
  WindowDescription description = plainWindow("Menus");
  description.menus = {{"&Setup", {MenuItem::item(kItemA, "E&xit")}},
                       {"&Help", {MenuItem::item(kItemB, "&About")}}};
  // Tells a step that never ran, "(none)", from one where F10 opened no menu, which leaves an
  // empty string.
  QString opened = "(none)";
  ScriptedUser user;
  user.act([&](Window& w) {
        QTest::keyClick(w.handle(), Qt::Key_F10);
        QAction* active = static_cast<QMainWindow*>(w.handle())->menuBar()->activeAction();
        opened = active != nullptr ? active->text() : QString();
        // An open popup takes the mouse input, so it has to go before the next step can click
        // Cancel.
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
      })
      .click(kCancel);
  Window window(description);
  runLoop(window);
  EXPECT_EQ(opened, "&Setup");
  EXPECT_TRUE(user.errors().empty()) << user.errors().front();
}

TEST(WindowEvents, TheWindowIsBuiltFromItsDescription) {
  WindowDescription description = plainWindow("Described");
  description.width = 157;
  description.height = 201;
  description.always_on_top = true;
  description.frame = {
      .system_menu = true, .minimize = true, .maximize = false, .resizable = false};
  // Never opened: the handle, its flags and its controls can be examined once the constructor has
  // run.
  Window window(description);
  QWidget* handle = window.handle();
  EXPECT_EQ(window.title(), "Described");
  EXPECT_TRUE(handle->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(handle->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(handle->windowFlags() & Qt::WindowMaximizeButtonHint);
  // Fixed frame: the size cannot change, and it is the dialog units' size.
  EXPECT_EQ(handle->minimumSize(), handle->maximumSize());
  const DialogUnits& du = window.units();
  EXPECT_EQ(handle->width(), du.x(157));
  EXPECT_EQ(handle->height(), du.y(201));
  // Controls are placed in dialog units too.
  EXPECT_EQ(window.widget(kOk)->pos(), du.point(5, 40));
  EXPECT_EQ(window.widget(kOk)->size(), du.size(40, 14));
}

TEST(WindowEvents, DialogUnitsFollowTheFont) {
  QFont small;
  small.setPointSize(8);
  QFont large;
  large.setPointSize(16);
  DialogUnits a(small), b(large);
  // At four units a character and eight a line, 100 units are 25 average characters across and
  // 12.5 lines down, so both grow with the font.
  EXPECT_LT(a.x(100), b.x(100));
  EXPECT_LT(a.y(100), b.y(100));
  // Four horizontal units are one average character, eight vertical one line.
  EXPECT_EQ(a.x(4), a.averageCharWidth());
  EXPECT_EQ(a.y(8), a.charHeight());
}

}  // namespace
}  // namespace vellico::ui

namespace vellico::ui {
namespace {

TEST(WindowFocus, AWindowGainsTheFocusAfterOpeningAndAgainAfterItsChild) {
  ScriptedUser user;
  // The first click and the last are for the caller, the middle one closes the child.
  user.click(kOk).click(kCancel).click(kCancel);
  Window caller(plainWindow("Caller"));
  caller.open();
  std::vector<Event> kinds;
  while (caller.accept()) {
    kinds.push_back(caller.event());
    if (caller.accepted() == kOk) {
      Window child(plainWindow("Child"));
      runLoop(child);
    }
    if (caller.accepted() == kCancel) caller.postClose();
  }
  std::vector<Event> focus_free;
  for (Event e : kinds) {
    // Only GainFocus is kept of the three focus events. It must come twice: after OpenWindow, and
    // between the two Accepted events, when the child has closed.
    if (e != Event::LoseFocus && e != Event::Selected) focus_free.push_back(e);
  }
  std::vector<Event> expected = {Event::OpenWindow, Event::GainFocus, Event::Accepted,
                                 Event::GainFocus,  Event::Accepted,  Event::CloseWindow};
  EXPECT_EQ(focus_free, expected);
}

TEST(WindowFocus, AResizableWindowReportsItsNewSize) {
  WindowDescription description = plainWindow("Sizable");
  description.frame.maximize = true;
  description.frame.resizable = true;
  ScriptedUser user;
  // A single resize gives a single Sized event, and the list below has none for the opening
  // itself.
  user.act([](Window& w) { w.handle()->resize(w.handle()->size() + QSize(40, 30)); })
      .click(kCancel);
  Window window(description);
  std::vector<Seen> seen = runLoop(window);
  std::vector<Seen> expected = {
      {Event::OpenWindow}, {Event::Sized}, {Event::Accepted, kCancel}, {Event::CloseWindow}};
  EXPECT_EQ(seen, expected) << describe(seen);
}

TEST(WindowFocus, RestoringByTheUserIsReported) {
  ScriptedUser user;
  // Goes round Window::restore() by calling the widget, which is why Restored is reported here and
  // not when the program restores its own window.
  user.minimizeWindow()
      .act([](Window& w) { w.handle()->showNormal(); })  // as the task bar would
      .click(kCancel);
  Window window(plainWindow("Demo"));
  std::vector<Seen> seen = runLoop(window);
  std::vector<Seen> expected = {{Event::OpenWindow},
                                {Event::Iconized},
                                {Event::Restored},
                                {Event::Accepted, kCancel},
                                {Event::CloseWindow}};
  EXPECT_EQ(seen, expected) << describe(seen);
}

}  // namespace
}  // namespace vellico::ui

namespace vellico::ui {
namespace {

TEST(SystemFeedback, BeepAndWaitCursor) {
  // The count runs for the whole process, so only the difference is checked.
  int before = beepCount();
  beep();
  EXPECT_EQ(beepCount(), before + 1);

  setWaitCursor(true);
  setWaitCursor(true);  // calls do not nest: one restore ends it
  EXPECT_TRUE(waitCursorShown());
  // An ASSERT, because the next line dereferences the pointer.
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  setWaitCursor(false);
  EXPECT_FALSE(waitCursorShown());
  // Qt keeps override cursors on a stack, so a second one pushed by the repeated call would still
  // be here after one restore.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(SystemFeedback, TheLastInputsKeyCodeAndItsClearing) {
  ScriptedUser user;
  std::vector<KeyCode> codes;
  user.key(kOk, Qt::Key_A)
      .act([&](Window&) { codes.push_back(lastKeyCode()); })
      .key(kOk, Qt::Key_Right, Qt::ControlModifier)
      .act([&](Window&) {
        // The code stays readable after the key has been handled, until other input replaces it or
        // setKeyCode() clears it.
        codes.push_back(lastKeyCode());
        setKeyCode(kNoKey);
        codes.push_back(lastKeyCode());
      })
      .click(kOk)
      .act([&](Window&) { codes.push_back(lastKeyCode()); })
      .click(kCancel);
  Window window(plainWindow("Keys"));
  runLoop(window);
  // In order: plain A, Ctrl+Right, the cleared code, and the left mouse button, since a click sets
  // the code as a key does.
  EXPECT_EQ(codes, (std::vector<KeyCode>{keyCode(Qt::Key_A, 0), ctrlRight(), kNoKey, kMouseLeft}));
}

}  // namespace
}  // namespace vellico::ui
