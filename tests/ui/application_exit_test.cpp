// In its own program: after QCoreApplication::exit() no Qt loop of the
// process waits again, so the other tests must not share it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <vector>

#include "ui/window.h"

namespace vellico::ui {
namespace {

WindowDescription windowTitled(std::string title) {
  WindowDescription description;
  description.title = std::move(title);
  description.width = 80;
  description.height = 40;
  description.timer = 1;
  return description;
}

TEST(ApplicationExit, EveryOpenWindowIsAskedToCloseInTurn) {
  Window outer(windowTitled("Outer"));
  outer.open();
  std::vector<std::string> closed;
  while (outer.accept()) {
    if (outer.event() == Event::CloseWindow) closed.push_back("Outer");
    if (outer.event() != Event::OpenWindow) continue;
    Window inner(windowTitled("Inner"));
    inner.open();
    int ticks = 0;
    while (inner.accept()) {
      if (inner.event() == Event::Timer && ++ticks == 2) QCoreApplication::exit(0);
      if (inner.event() == Event::CloseWindow) closed.push_back("Inner");
    }
    inner.close();
  }
  outer.close();
  EXPECT_EQ(closed, (std::vector<std::string>{"Inner", "Outer"}));
}

// Ticks a hidden window (in the tray nothing is left for Qt to close) until
// it is asked to close, `end` having been run at the third tick; a window
// that never hears of the end closes after 500 ticks.
int ticksUntilClosed(void (*end)()) {
  Window window(windowTitled("Hidden"));
  window.open();
  window.hideWindow();
  int ticks = 0;
  int after_end = 0;
  while (window.accept()) {
    if (window.event() == Event::CloseWindow) break;
    if (window.event() != Event::Timer) continue;
    if (++ticks == 3) QTimer::singleShot(0, end);
    if (ticks > 3) ++after_end;
    if (ticks == 500) window.postClose();
  }
  window.close();
  return after_end;
}

TEST(ApplicationExit, ATickingWindowHearsOfAnExitFromAnEventHandler) {
  // Noticed at the next check: some ten ticks of 10 ms at most.
  EXPECT_LE(ticksUntilClosed([] { QCoreApplication::exit(0); }), 20);
}

TEST(ApplicationExit, AQuitEventToTheApplicationIsHeardAtOnce) {
  // As a session manager ends the program; the tick of the same pass may
  // come first.
  EXPECT_LE(ticksUntilClosed([] {
              QEvent quit(QEvent::Quit);
              QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
            }),
            1);
}

}  // namespace
}  // namespace vellico::ui
