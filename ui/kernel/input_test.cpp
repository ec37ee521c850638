// The shared input routines: keys, double clicks, the waits.
#include "ui/kernel/input.h"

#include <gtest/gtest.h>

#include "ui/kernel/kernel_test_support.h"
#include "ui/kernel/program_end.h"

namespace cardora::ui::kernel {
namespace {

using platform::BiosKey;
namespace keys = platform::keys;

class Input : public testing::KernelTest {
 protected:
  // The keys are 'a', 'b' and so on, so a peek that returns 'a' shows that the oldest key comes
  // first.
  void PushKeys(int count) {
    for (int i = 0; i < count; ++i)
      display().PushKey(BiosKey{static_cast<uint8_t>('a' + i), 0});
  }
  // A left-button release at x, y.
  void Release(int x, int y) {
    display().PushMouseMove(x, y);
    display().PushMouseButton(0, true);
    display().PushMouseButton(0, false);
  }
};

TEST_F(Input, KeyReadPeeksAndThrowsAwayMoreThanTwelveWaitingKeys) {
  PushKeys(12);
  EXPECT_EQ(KeyRead(), 'a');
  EXPECT_EQ(KeyRead(), 'a') << "the key stays in the queue";
  EXPECT_EQ(display().Keyboard().Count(), 12);
  KeyFlush();
  EXPECT_EQ(display().Keyboard().Count(), 0);

  // 13 is the smallest count above kKeyReadMostWaiting; all the keys go, not just the surplus one.
  PushKeys(13);
  EXPECT_EQ(KeyRead(), 0);
  EXPECT_EQ(display().Keyboard().Count(), 0);
}

TEST_F(Input, KeyReadReportsScanCodesAndAltAlone) {
  EXPECT_EQ(KeyRead(), 0);
  display().PushKey(BiosKey::FromCode(keys::kLeft));
  EXPECT_EQ(KeyRead(), keys::kLeft);
  EXPECT_EQ(KeyTake(), keys::kLeft);
  display().PushAltAlone();
  // The Alt mark is used up by this report, so the next read finds nothing.
  EXPECT_EQ(KeyRead(), kKeyAltAlone);
  EXPECT_EQ(KeyRead(), 0) << "reported once";
}

TEST_F(Input, KeyReadWaitsWhileAltIsHeld) {
  display().PushAltHeld(true);
  // The script lets go of Alt only after the program has looked a few times.
  Script("wait 1\nwait 1\nkey x\n");
  EXPECT_EQ(KeyRead(), 'x');
  display().PushAltHeld(false);
  EXPECT_EQ(KeyTake(), 'x');
}

TEST_F(Input, TwoReleasesSixTicksApartAreADoubleClickSevenAreNot) {
  struct Case {
    int gap;
    int16_t expected;
  };
  for (const Case& c : {Case{6, kTrue}, Case{7, 0}, Case{0, kTrue}}) {
    // Forgets the wait that the case before may have left armed: after a gap of 7 the late release
    // has begun a new one.
    KernelReset();
    display().Clock().Set(1000);
    Release(150, 150);
    EXPECT_EQ(DoubleClickTest(100, 100, 200, 200, 0), 0) << "the first release";
    display().Clock().Set(1000 + c.gap);
    Release(160, 160);
    EXPECT_EQ(DoubleClickTest(100, 100, 200, 200, 0), c.expected) << "gap " << c.gap;
  }
}

TEST_F(Input, DoubleClickNeedsBothReleasesInside) {
  display().Clock().Set(0);
  Release(150, 150);
  EXPECT_EQ(DoubleClickTest(100, 100, 200, 200, 0), 0);
  // A call without a new release must neither count as a second click nor cancel the wait.
  EXPECT_EQ(DoubleClickTest(100, 100, 200, 200, 0), 0) << "no new release";
  // x = 100 is the left edge, which does not count as inside. The wait from the first release
  // survives this miss, so the next release inside completes the double click.
  Release(100, 150);
  EXPECT_EQ(DoubleClickTest(100, 100, 200, 200, 0), 0) << "on the edge";
  Release(150, 150);
  EXPECT_EQ(DoubleClickTest(100, 100, 200, 200, 0), kTrue);
  // The double click disarmed the wait, so this release can only begin a new one.
  Release(150, 150);
  EXPECT_EQ(DoubleClickTest(100, 100, 200, 200, 0), 0) << "a third starts anew";
}

TEST_F(Input, ADoubleClickAcrossMidnight) {
  // From two ticks before midnight to tick 3 is 5 ticks, within the limit, although the clock's
  // reading has gone down.
  display().Clock().Set(platform::kTicksPerDay - 2);
  Release(150, 150);
  EXPECT_EQ(DoubleClickTest(100, 100, 200, 200, 0), 0);
  display().Clock().Set(3);
  Release(150, 150);
  EXPECT_EQ(DoubleClickTest(100, 100, 200, 200, 0), kTrue);
}

TEST_F(Input, MouseRepeatWaitsMousewaitTicksThenOncePerTick) {
  screen::Screen().colour_scheme.Mousewait = 8;
  display().Clock().Set(100);
  MouseRepeat repeat;
  repeat.Start();
  EXPECT_TRUE(repeat.Due());
  int due = 0;
  while (display().Clock().Peek() < 108)
    due += repeat.Due() ? 1 : 0;
  EXPECT_EQ(due, 0);
  // The wait ends at 100 + 8 = 108. Ticks 108, 109, 110 and 111 each give one true answer however
  // often Due() is asked, which makes 4.
  while (display().Clock().Peek() < 112)
    due += repeat.Due() ? 1 : 0;
  EXPECT_EQ(due, 4);
}

TEST_F(Input, WaitsEndOnACloseRequest) {
  display().PushMouseButton(0, true);
  display().PushAltHeld(true);
  // The button and Alt stay down and no key comes, so only the close request can end the calls
  // below.
  display().RequestClose();
  MouseWaitRelease();
  AltWaitRelease();
  EXPECT_EQ(KeyRead(), 0);
  EXPECT_EQ(WaitKeyOrQuit(), 0);
}

TEST_F(Input, WaitKeyOrQuitDropsAKeyAndReturnsTheNext) {
  display().PushKey(BiosKey{'a', 0});
  Script("key b\n");
  EXPECT_EQ(WaitKeyOrQuit(), 'b');
}

TEST_F(Input, WaitKeyOrQuitEndsTheProgramOnEsc) {
  // The exit happens in a child process of the death test. Status 3 would mean that WaitKeyOrQuit
  // had returned instead of ending the program.
  EXPECT_EXIT(
      {
        // The key arrives after the wait has begun (a waiting key is dropped).
        Script("wait 1\nkey Esc\n");
        WaitKeyOrQuit();
        std::exit(3);
      },
      ::testing::ExitedWithCode(kToolkitEndStatus), "");
}

}  // namespace
}  // namespace cardora::ui::kernel
