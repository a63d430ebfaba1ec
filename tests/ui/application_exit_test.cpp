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

}  // namespace
}  // namespace vellico::ui
