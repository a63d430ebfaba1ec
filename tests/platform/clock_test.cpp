/*
 * Checks the clock behind elapsedMilliseconds and elapsedHundredths, first the standard one in
 * real time, then a ManualClock that takes its place while it lives.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include "tests/platform/manual_clock.h"

namespace vellico::platform {
namespace {

TEST(ClockTest, TheStandardClockCountsFromTheStartAndNeverGoesBack) {
  const std::int64_t ms = elapsedMilliseconds();
  const std::int64_t hundredths = elapsedHundredths();
  EXPECT_GE(ms, 0);
  EXPECT_LT(ms, 10 * 60 * 1000) << "counted from this process's start, not the machine's";
  // Time may pass between readings, so the hundredths are held between an earlier and a later one:
  // 1239 ms allows 123 or more.
  EXPECT_GE(hundredths, ms / 10) << "hundredths are milliseconds / 10";
  EXPECT_LE(hundredths, elapsedMilliseconds() / 10);
  std::int64_t previous = elapsedMilliseconds();
  for (int i = 0; i < 1000; ++i) {
    const std::int64_t now = elapsedMilliseconds();
    ASSERT_GE(now, previous);
    previous = now;
  }
  const std::int64_t before = elapsedMilliseconds();
  Clock::current().sleep(5);
  EXPECT_GE(elapsedMilliseconds() - before, 5);
}

TEST(ClockTest, AnInstalledClockIsTheOneInUseUntilItGoes) {
  Clock* standard = &Clock::current();
  {
    // The inner block ends this clock's life, and its destructor puts the previous one back.
    testing::ManualClock manual;
    EXPECT_EQ(&Clock::current(), &manual);
    EXPECT_EQ(elapsedMilliseconds(), 0);
    Clock::current().sleep(2500);
    EXPECT_EQ(elapsedMilliseconds(), 2500);
    EXPECT_EQ(elapsedHundredths(), 250);
    EXPECT_EQ(manual.sleeps(), 1);
  }
  EXPECT_EQ(&Clock::current(), standard);
}

}  // namespace
}  // namespace vellico::platform
