// The tick clocks: the headless back end's virtual clock and the time of day.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include "platform/headless_display.h"

namespace cardora::platform {
namespace {

TEST(Clock, VirtualClockAdvancesWithReadingsAndWraps) {
  HeadlessDisplay display;
  int32_t first = display.Clock().Ticks();
  int32_t later = first;
  for (int i = 0; i < 100 && later == first; ++i)
    later = display.Clock().Ticks();
  EXPECT_GT(later, first) << "a wait on the clock ends";
  display.Clock().Set(kTicksPerDay - 1);
  display.Clock().Advance(3);
  EXPECT_EQ(display.Clock().Peek(), 2);
  display.Clock().Set(-1);
  EXPECT_EQ(display.Clock().Peek(), kTicksPerDay - 1);
  int32_t now = LocalTimeTicks();
  EXPECT_GE(now, 0);
  EXPECT_LT(now, kTicksPerDay);
}

}  // namespace
}  // namespace cardora::platform
