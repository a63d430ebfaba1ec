// Time and pauses for the waits with time-outs: holds, table and file locks,
// and the wait for another copy's control file.
//
// They read the time and pause through `Clock`, so tests can install a clock
// whose pauses only move its own time on, and a time-out passes at once. The
// standard clock is steady and counts from the program's start.
#pragma once

#include <cstdint>

namespace vellico::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds from a fixed start; never goes back.
  virtual std::int64_t milliseconds() = 0;
  // Lets `milliseconds` pass before returning.
  virtual void sleep(std::int64_t milliseconds) = 0;

  // The clock in use; tests may replace it. Never null.
  static Clock& current();
  // Installs `clock` (not owned) or, with nullptr, the standard clock.
  static void install(Clock* clock);
};

// The time on the clock in use.
inline std::int64_t elapsedMilliseconds() {
  return Clock::current().milliseconds();
}
inline std::int64_t elapsedHundredths() {
  return elapsedMilliseconds() / 10;
}

}  // namespace vellico::platform
