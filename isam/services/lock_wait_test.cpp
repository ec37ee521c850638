#include "isam/services/lock_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "isam/services/services.h"
#include "isam/services/test_support.h"

namespace cardora::services {
namespace {

using testing::KernelLockHolder;
using testing::OtherProgramHolding;

TEST(LockWaitSettingTest, ClampsToOneSecondAndOneDay) {
  ServiceReset();
  EXPECT_EQ(IsamGetLockWait(), 182);
  const struct {
    int32_t asked;
    int32_t kept;
  } cases[] = {{5, 18},
               {-1, 18},
               {0, 18},
               {18, 18},
               {19, 19},
               {182, 182},
               {1572480, 1572480},
               {1572481, 1572480},
               {2147483647, 1572480}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsamSetLockWait(c.asked), c.kept) << c.asked;
    EXPECT_EQ(IsamGetLockWait(), c.kept) << c.asked;
  }
  LockWaitReset();
  EXPECT_EQ(IsamGetLockWait(), 182);
}

class LockWaitTest : public testing::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    ASSERT_EQ(ServiceInit(), 0);
    ASSERT_EQ(LockModeGet(), kLockModeRange);
    path_ = File("shared.dat");
    handle_ = Open("shared.dat");
  }

  // A clock that moves on by step ticks at every reading, from first, and
  // restarts at 0 at midnight.
  void UseFakeClock(int32_t first, int32_t step) {
    ticks_ = first;
    readings_ = 0;
    TickSourceSet([this, step] {
      const int32_t now = ticks_;
      ticks_ = (ticks_ + step) % kTicksPerDay;
      ++readings_;
      return now;
    });
  }

  std::string path_;
  int16_t handle_ = 0;
  int32_t ticks_ = 0;
  int readings_ = 0;
};

TEST_F(LockWaitTest, FreeRangeIsLockedAtOnceWhateverTheWaitWithoutReadingTheClock) {
  UseFakeClock(1000, 1);
  for (int32_t wait : {0, 10, -1}) {
    ASSERT_EQ(IsamLockRange(handle_, 0, 4, wait), 0) << wait;
    IsamUnlockRange(handle_, 0, 4);
  }
  EXPECT_EQ(readings_, 0);
  // Bad arguments come back at once, also from a wait without limit.
  EXPECT_EQ(IsamLockRange(handle_, 0, 0, -1), -1);
  EXPECT_EQ(IsamLockRange(0, 0, 4, -1), 106);
}

TEST_F(LockWaitTest, WaitZeroOnAHeldRangeGivesTheRefusalAtOnce) {
  KernelLockHolder other(path_, 0, 4);
  ASSERT_TRUE(other.locked());
  UseFakeClock(1000, 1);
  EXPECT_EQ(IsamLockRange(handle_, 2, 4, 0), 33);
  EXPECT_EQ(readings_, 0);
}

struct BoundedWaitCase {
  int32_t start;
  int32_t wait;
  int32_t step;
  int32_t last_reading;  // the clock when the wait gave up
};

class BoundedWaitTest : public LockWaitTest,
                        public ::testing::WithParamInterface<BoundedWaitCase> {};

// The wait gives up at the first reading more than wait ticks after the
// start, counted across midnight when the clock restarts at 0.
TEST_P(BoundedWaitTest, GivesUpOnceTheTicksHavePassed) {
  KernelLockHolder other(path_, 100, 1);
  ASSERT_TRUE(other.locked());
  const BoundedWaitCase& c = GetParam();
  UseFakeClock(c.start, c.step);
  EXPECT_EQ(IsamLockRange(handle_, 100, 1, c.wait), -27);
  EXPECT_EQ((ticks_ - c.step + kTicksPerDay) % kTicksPerDay, c.last_reading);
}

INSTANTIATE_TEST_SUITE_P(Cases, BoundedWaitTest,
                         ::testing::Values(BoundedWaitCase{1000, 20, 1, 1021},
                                           BoundedWaitCase{1572470, 20, 1, 11},
                                           BoundedWaitCase{1572479, 1, 1, 1},
                                           BoundedWaitCase{1572460, 20, 1, 1572481 % 1572480},
                                           // A wait above a day counts as one day.
                                           BoundedWaitCase{5, 2000000000, 100000, 27525},
                                           BoundedWaitCase{0, 1572480, 100000, 27520}));

TEST_F(LockWaitTest, WaitWithoutLimitEndsWhenTheUserPressesEsc) {
  KernelLockHolder other(path_, 0, 4);
  ASSERT_TRUE(other.locked());
  int checks = 0;
  LockAbortCheckSet([&checks] { return ++checks == 3; });
  EXPECT_EQ(IsamLockRange(handle_, 0, 4, -1), -27);
  EXPECT_EQ(checks, 3);
  // A bounded wait does not read the keyboard.
  checks = 0;
  UseFakeClock(0, 1);
  EXPECT_EQ(IsamLockRange(handle_, 0, 4, 3), -27);
  EXPECT_EQ(checks, 0);
}

// The program's own wait check is asked in every wait, told whether the wait
// is bounded and how long it has lasted, and ends it: a Ctrl+C in a bounded
// wait, a limit of its own on a wait without one. The wait counts from the
// first refusal (the clock steps 2 ticks a reading).
TEST_F(LockWaitTest, TheWaitCheckEndsBoundedAndEndlessWaits) {
  KernelLockHolder other(path_, 0, 4);
  ASSERT_TRUE(other.locked());
  UseFakeClock(0, 2);
  std::vector<LockWaitProgress> seen;
  LockWaitCheckSet([&seen](const LockWaitProgress& progress) {
    seen.push_back(progress);
    return progress.waited_ticks >= 6;
  });
  const struct {
    int32_t wait;
    bool bounded;
  } cases[] = {{100, true}, {-1, false}};
  for (const auto& c : cases) {
    seen.clear();
    EXPECT_EQ(IsamLockRange(handle_, 0, 4, c.wait), -27) << c.wait;
    ASSERT_EQ(seen.size(), 4u) << c.wait;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].bounded, c.bounded);
      EXPECT_EQ(seen[i].waited_ticks, static_cast<int32_t>(2 * i));
    }
  }
  // A bounded wait still ends at its own time when the check says nothing.
  LockWaitCheckSet([](const LockWaitProgress&) { return false; });
  EXPECT_EQ(IsamLockRange(handle_, 0, 4, 5), -27);
  LockWaitCheckSet(nullptr);
}

TEST_F(LockWaitTest, OtherProgramHoldingGivesRefusalThenMinus27AfterAboutTheWait) {
  OtherProgramHolding holder(path_, 512, 10);
  ASSERT_EQ(holder.lock_status(), 0);
  EXPECT_EQ(RangeLock(handle_, 512, 10), 33);
  // 4 ticks are about 0.22 s of the real clock.
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(IsamLockRange(handle_, 512, 10, 4), -27);
  const auto waited = std::chrono::steady_clock::now() - began;
  EXPECT_GE(waited, std::chrono::milliseconds(160));
  EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST_F(LockWaitTest, WaiterGetsTheRangeOnceTheHolderUnlocks) {
  OtherProgramHolding holder(path_, 0, 512);
  ASSERT_EQ(holder.lock_status(), 0);
  holder.UnlockAfter(150);
  int checks = 0;
  LockAbortCheckSet([&checks] {
    ++checks;
    return false;
  });
  EXPECT_EQ(IsamLockRange(handle_, 0, 512, -1), 0);
  EXPECT_GT(checks, 0);  // it did wait
  EXPECT_EQ(testing::OtherProgramLock(path_, 0, 1), 33);
}

TEST_F(LockWaitTest, WaiterGetsTheRangeOnceTheHolderExits) {
  OtherProgramHolding holder(path_, 0, 512);
  ASSERT_EQ(holder.lock_status(), 0);
  holder.ExitAfter(150);
  EXPECT_EQ(IsamLockRange(handle_, 100, 8, 182), 0);
}

}  // namespace
}  // namespace cardora::services
