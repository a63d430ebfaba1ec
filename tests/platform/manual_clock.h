// A clock whose time moves only when the code under test sleeps (or the test
// moves it on), so that waits with time-outs end without waiting. It is the
// clock in use for its lifetime.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/clock.h"

namespace vellico::testing {

class ManualClock final : public platform::Clock {
 public:
  ManualClock() : previous_(&Clock::current()) { Clock::install(this); }
  ~ManualClock() override { Clock::install(previous_); }
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  std::int64_t milliseconds() override { return now_; }
  void sleep(std::int64_t milliseconds) override {
    now_ += milliseconds;
    ++sleeps_;
    if (whileAsleep) whileAsleep();
  }

  // What happens meanwhile, as another copy releasing a lock would.
  std::function<void()> whileAsleep;

  // How many times the code under test slept.
  int sleeps() const { return sleeps_; }

 private:
  Clock* previous_;
  std::int64_t now_ = 0;
  int sleeps_ = 0;
};

}  // namespace vellico::testing
