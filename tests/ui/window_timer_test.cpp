#include "ui/window_timer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <thread>

namespace vellico::ui {
namespace {

using namespace std::chrono_literals;

// The same on GLib's main context and, with QT_NO_GLIB=1, on Qt's own
// dispatcher (the ui_tests_without_glib run).
TEST(WindowTimer, TicksMissedWhileTheThreadIsBusyAreNotMadeUp) {
  int ticks = 0;
  WindowTimer timer([&] { ++ticks; });
  EXPECT_FALSE(timer.isActive());
  timer.start(10ms);
  EXPECT_TRUE(timer.isActive());
  EXPECT_EQ(timer.interval(), 10ms);
  std::this_thread::sleep_for(100ms);  // ten intervals pass
  QCoreApplication::processEvents();   // one pass, no waiting
  EXPECT_EQ(ticks, 1);
}

TEST(WindowTimer, AStoppedTimerTicksNoMore) {
  for (auto interval : {10ms, 50ms}) {  // a GLib source and a QTimer
    int ticks = 0;
    WindowTimer timer([&] { ++ticks; });
    timer.start(interval);
    timer.stop();
    EXPECT_FALSE(timer.isActive());
    std::this_thread::sleep_for(interval * 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, 0) << interval.count() << " ms";
    // And starts again.
    timer.start(interval);
    std::this_thread::sleep_for(interval * 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, 1) << interval.count() << " ms";
  }
}

TEST(WindowTimer, ATickMayStopItsOwnTimer) {
  int ticks = 0;
  WindowTimer* self = nullptr;
  WindowTimer timer([&] {
    ++ticks;
    self->stop();
  });
  self = &timer;
  timer.start(10ms);
  std::this_thread::sleep_for(30ms);
  QCoreApplication::processEvents();
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(timer.isActive());
  std::this_thread::sleep_for(30ms);
  QCoreApplication::processEvents();
  EXPECT_EQ(ticks, 1);
}

}  // namespace
}  // namespace vellico::ui
