#include "runtime/elapsed_clock.h"

#include <chrono>

namespace vellico::runtime {

namespace {

std::chrono::steady_clock::time_point startTime() {
  static const auto start = std::chrono::steady_clock::now();
  return start;
}

// Fixes the start at program load rather than at the first reading.
[[maybe_unused]] const auto kStartedAtLoad = startTime();

}  // namespace

std::int64_t elapsedMilliseconds() {
  const auto elapsed = std::chrono::steady_clock::now() - startTime();
  return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

std::int64_t elapsedHundredths() {
  return elapsedMilliseconds() / 10;
}

}  // namespace vellico::runtime
