/*
 * Checks the tick arithmetic against fixed times of day, and the two functions that read the real
 * clock only for results within their ranges, as their exact values change from run to run.
 */
#include "platform/host/host_clock.h"

#include <gtest/gtest.h>

namespace cardora::platform::host {
namespace {

TEST(HostClockTest, TicksOfTheTimeOfDay) {
  const struct {
    int hour, minute, second;
    long nanoseconds;
    int32_t ticks;
  } cases[] = {
      {0, 0, 0, 0, 0},
      {0, 0, 0, 54'000'000, 0},  // the first tick is 54.9 ms long
      {0, 0, 0, 55'000'000, 1},
      {0, 0, 1, 0, 18},  // 18.2 a second
      {0, 0, 10, 0, 182},
      {1, 0, 0, 0, 65520},
      {12, 0, 0, 0, 786240},
      {23, 59, 59, 999'999'999, 1572479},
      {23, 59, 60, 500'000'000, 1572479},  // a leap second stays in the day
  };
  // Fractions are cut off, not rounded: 54 ms gives 54 * 182 / 10000 = 0 and 55 ms gives 10010 /
  // 10000 = 1.
  for (const auto& c : cases) {
    EXPECT_EQ(TicksFromTimeOfDay(c.hour, c.minute, c.second, c.nanoseconds), c.ticks)
        << c.hour << ":" << c.minute << ":" << c.second << "." << c.nanoseconds;
  }
}

TEST(HostClockTest, NowIsWithinTheDay) {
  const int32_t now = HostTickCount();
  EXPECT_GE(now, 0);
  // The day's tick count itself is excluded, since midnight starts again at 0.
  EXPECT_LT(now, kTicksPerDay);
}

TEST(HostClockTest, TodayIsACalendarDate) {
  const HostDate today = HostLocalDate();
  EXPECT_GE(today.year, 2000);
  EXPECT_GE(today.month, 1);
  EXPECT_LE(today.month, 12);
  EXPECT_GE(today.day, 1);
  EXPECT_LE(today.day, 31);
}

}  // namespace
}  // namespace cardora::platform::host
