#pragma once

#include <QEventLoop>
#include <chrono>
#include <functional>

namespace vellico::ui {

// How a window's loop sleeps until it has an event.
//
// A wait runs Qt's event dispatcher one pass at a time and looks after each
// pass whether it is over. Ending a nested QEventLoop for every event
// instead costs a wake-up of the dispatcher and a second pass per event,
// which at a 10 ms timer was a large share of the idle program's CPU time.
//
// What the nested loop also gave is kept:
// - Deferred deletes go by loop levels. A plain wait runs at the program's
//   level and its handlers one above, where a nested loop ran one above
//   and its handlers two above: the same deletes happen at the same waits,
//   and none of an event handler that is still running.
// - After QCoreApplication::exit() every QEventLoop::exec() returns at once
//   with -1, and only exec() can tell. So some waits still run as a nested
//   loop, a "checking" wait: every wait of a window without a running timer
//   (which may sleep for good), and for a ticking window one wait in every
//   kCheckInterval, or the next one after the application received a Quit
//   event, announced its end (aboutToQuit) or ended a nested loop without
//   an event.
class EventWait {
 public:
  // A ticking window waits this long at most before it notices a plain
  // QCoreApplication::exit() of the program itself.
  static constexpr std::chrono::milliseconds kCheckInterval{100};

  EventWait();
  EventWait(const EventWait&) = delete;
  EventWait& operator=(const EventWait&) = delete;

  // Sleeps until `done()` holds. `ticking`: a timer of the window ends the
  // wait within kCheckInterval. Returns -1 when the application has been
  // told to exit, else 0 (`done()` may still be false then).
  int wait(const std::function<bool()>& done, bool ticking);
  // To be called when `done()` may have become true: a checking wait's
  // nested loop does not return by itself. A plain wait looks after every
  // pass anyway.
  void interrupt();

 private:
  int checkingWait(const std::function<bool()>& done);

  QEventLoop loop_;
  bool in_loop_ = false;
  std::chrono::steady_clock::time_point last_check_{};
};

}  // namespace vellico::ui
