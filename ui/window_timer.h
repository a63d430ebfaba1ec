#pragma once

#include <QTimer>
#include <chrono>
#include <functional>

namespace vellico::ui {

// A window's timer.
//
// Where Qt's event dispatcher runs on GLib's main context, as on the usual
// Linux desktop, a timer of up to 20 ms is a GLib source of that context: a
// tick reaches the window without a QTimerEvent going through the
// application's notify() and every application-wide event filter, which at
// 10 ms was a large part of an idle window's work. It keeps the schedule of
// the Qt timer it stands for (Qt makes every timer under 20 ms precise): the
// multiples of the interval from the start, without making up the ticks
// that a busy thread missed. Elsewhere, and for longer intervals, it is a
// QTimer.
class WindowTimer {
 public:
  explicit WindowTimer(std::function<void()> on_tick);
  ~WindowTimer();
  WindowTimer(const WindowTimer&) = delete;
  WindowTimer& operator=(const WindowTimer&) = delete;

  // Requires: an interval of at least 1 ms.
  void start(std::chrono::milliseconds interval);
  void stop();
  bool isActive() const;
  std::chrono::milliseconds interval() const { return interval_; }

  struct Source;  // the GLib source's block (window_timer.cpp)

 private:
  std::function<void()> on_tick_;
  std::chrono::milliseconds interval_{0};
  QTimer qt_timer_;
  Source* source_ = nullptr;  // the GLib source while it runs
};

}  // namespace vellico::ui
