/*
 * Checks that the elapsed-time readings start near zero, agree between milliseconds and
 * hundredths, and don't decrease.
 */
#include "runtime/elapsed_clock.h"

#include <gtest/gtest.h>

namespace vellico::runtime {
namespace {

TEST(ElapsedClockTest, CountsFromTheStartAndNeverGoesBack) {
  const std::int64_t ms = elapsedMilliseconds();
  const std::int64_t hundredths = elapsedHundredths();
  EXPECT_GE(ms, 0);
  EXPECT_LT(ms, 10 * 60 * 1000) << "counted from this process's start, not the machine's";
  // The order of the readings matters: hundredths taken between two millisecond readings must lie
  // between their tenths, as 123 does for 1234 and 1239.
  EXPECT_GE(hundredths, ms / 10) << "hundredths are milliseconds / 10";
  EXPECT_LE(hundredths, elapsedMilliseconds() / 10);
  std::int64_t previous = elapsedMilliseconds();
  for (int i = 0; i < 1000; ++i) {
    const std::int64_t now = elapsedMilliseconds();
    ASSERT_GE(now, previous);
    previous = now;
  }
}

}  // namespace
}  // namespace vellico::runtime
