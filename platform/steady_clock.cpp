// The standard clock: std::chrono::steady_clock and a real sleep.
#include <chrono>
#include <thread>

#include "platform/clock.h"

namespace vellico::platform {
namespace {

std::chrono::steady_clock::time_point startTime() {
  static const auto start = std::chrono::steady_clock::now();
  return start;
}

// Fixes the start at program load rather than at the first reading.
[[maybe_unused]] const auto kStartedAtLoad = startTime();

class SteadyClock final : public Clock {
 public:
  std::int64_t milliseconds() override {
    const auto elapsed = std::chrono::steady_clock::now() - startTime();
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  }
  void sleep(std::int64_t milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
};

Clock* installedClock = nullptr;

}  // namespace

Clock& Clock::current() {
  static SteadyClock standard;
  return installedClock != nullptr ? *installedClock : standard;
}

void Clock::install(Clock* clock) {
  installedClock = clock;
}

}  // namespace vellico::platform
