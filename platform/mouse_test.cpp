// The mouse driver: state, releases, range, save and restore, no mouse, and
// the pointer drawn from its masks in the frame.
#include "platform/mouse.h"

#include <gtest/gtest.h>

#include "platform/headless_display.h"

namespace cardora::platform {
namespace {

// Walks one display through the driver's state in sequence, so each step depends on the position,
// range and counts left by the one before.
TEST(Mouse, StateReleasesRangeAndSaveRestore) {
  HeadlessDisplay display;
  ASSERT_TRUE(display.SetMode(kModeVga));
  EXPECT_EQ(display.Mouse().Reset(), 2);
  EXPECT_FALSE(display.Mouse().Visible());
  display.PushMouseMove(100, 200);
  display.PushMouseButton(0, true);
  MouseStatus state = display.Mouse().State();
  EXPECT_EQ(state.x, 100);
  EXPECT_EQ(state.y, 200);
  EXPECT_EQ(state.buttons, kMouseLeft);
  // The move comes before the button events, so both left releases are recorded at 110, 210. The
  // first ends the press already read above, the second belongs to a whole new click, and the
  // right button's click goes into its own count.
  display.PushMouseMove(110, 210);
  display.PushMouseButton(0, false);
  display.PushMouseButton(1, true);
  display.PushMouseButton(1, false);
  display.PushMouseButton(0, true);
  display.PushMouseButton(0, false);
  MouseReleaseInfo left = display.Mouse().Releases(0);
  EXPECT_EQ(left.count, 2);
  EXPECT_EQ(left.x, 110);
  EXPECT_EQ(left.y, 210);
  EXPECT_EQ(display.Mouse().Releases(0).count, 0) << "counted since the last ask";
  EXPECT_EQ(display.Mouse().Releases(1).count, 1);
  // There is no button 7, so the answer is an empty MouseReleaseInfo rather than an access past
  // the three entries.
  EXPECT_EQ(display.Mouse().Releases(7).count, 0);

  display.Mouse().SetRange(300, 50, 200, 100);  // corners in any order
  // The range has become x 200..300 and y 50..100, so 0, 479 is pulled to the corner 200, 100.
  display.PushMouseMove(0, 479);
  state = display.Mouse().State();
  EXPECT_EQ(state.x, 200);
  EXPECT_EQ(state.y, 100);
  display.Mouse().SetPosition(250, 60);
  // Saved while hidden, at 250, 60 and with the narrow range; the wider range and the new position
  // set below must both give way to it.
  MouseDriverState saved = display.Mouse().SaveState();
  display.Mouse().Show();
  display.Mouse().Show();
  display.Mouse().Hide();
  EXPECT_FALSE(display.Mouse().Visible()) << "show and hide do not nest";
  display.Mouse().SetRange(0, 0, 639, 479);
  display.Mouse().SetPosition(5, 5);
  display.Mouse().RestoreState(saved);
  state = display.Mouse().State();
  EXPECT_EQ(state.x, 250);
  EXPECT_EQ(state.y, 60);
  // Without the restored range the host's 0, 0 would be accepted as it is; with it, x stops at
  // 200.
  display.PushMouseMove(0, 0);
  EXPECT_EQ(display.Mouse().State().x, 200) << "the saved range came back too";
}

TEST(Mouse, AQuickClickBetweenTwoReadingsIsReadAsHeldOnce) {
  HeadlessDisplay display;
  ASSERT_TRUE(display.SetMode(kModeVga));
  ASSERT_EQ(display.Mouse().Reset(), 2);
  display.PushMouseMove(30, 40);
  display.PushMouseButton(0, true);
  display.PushMouseButton(0, false);
  // This reading uses up the carried-over press, which is why the same call on the next line
  // answers 0.
  EXPECT_EQ(display.Mouse().State().buttons, kMouseLeft) << "the press is not lost";
  EXPECT_EQ(display.Mouse().State().buttons, 0) << "then it is released";
  EXPECT_EQ(display.Mouse().Releases(0).count, 1);
  // A press that was read is released at once.
  display.PushMouseButton(1, true);
  // Reading clears the unread press, so the release that follows has nothing to carry over and
  // shows at once.
  EXPECT_EQ(display.Mouse().State().buttons, kMouseRight);
  display.PushMouseButton(1, false);
  EXPECT_EQ(display.Mouse().State().buttons, 0);
}

TEST(Mouse, WithoutAMouseEverythingDoesNothing) {
  HeadlessDisplay display;
  // A count of 0 makes the driver return early everywhere, so the events and calls below must
  // leave no trace in position, buttons, releases or visibility.
  display.SetMouseButtons(0);
  EXPECT_EQ(display.Mouse().Reset(), 0);
  display.Mouse().Show();
  display.PushMouseMove(100, 100);
  display.PushMouseButton(0, true);
  display.PushMouseButton(0, false);
  display.Mouse().SetPosition(30, 30);
  MouseStatus state = display.Mouse().State();
  EXPECT_EQ(state.x, 0);
  EXPECT_EQ(state.y, 0);
  EXPECT_EQ(state.buttons, 0);
  EXPECT_EQ(display.Mouse().Releases(0).count, 0);
  EXPECT_FALSE(display.Mouse().Visible());
}

TEST(Mouse, PointerIsDrawnFromItsMasksOnlyInTheFrame) {
  HeadlessDisplay display;
  ASSERT_TRUE(display.SetMode(kModeVga));
  display.Mouse().Reset();
  display.Graphics().Clear(2);
  PointerShape shape;
  // This fills the cursor half too, so rows 2 to 15 invert every pixel; the checks look only at
  // rows 0 and 1, whose cursor masks are set below.
  shape.masks.fill(0xFFFF);
  shape.masks[0] = 0x3FFF;       // row 0: first two pixels black ...
  shape.masks[16] = 0x4000;      // ... the second of them then inverted: white
  shape.masks[1 + 16] = 0x8000;  // row 1: first pixel inverted (2 ^ 15 = 13)
  shape.hot_x = 1;
  shape.hot_y = 0;
  display.Mouse().SetShape(shape);
  // With hot_x 1 the shape's column 0 lands at x 100 and its row 0 at y 50.
  display.Mouse().SetPosition(101, 50);
  display.Mouse().Show();
  auto rgb = display.Frame().Compose();
  // Offset 2 picks the blue byte of a pixel. The capture by reference lets the same lambda read
  // the second frame once rgb has been assigned again.
  auto at = [&](int x, int y) { return rgb[(static_cast<std::size_t>(y) * 640 + x) * 3 + 2]; };
  Palette p = StandardVgaPalette();
  EXPECT_EQ(at(100, 50), EightBitFromSixBit(p[0].blue));
  EXPECT_EQ(at(101, 50), EightBitFromSixBit(p[15].blue));
  EXPECT_EQ(at(100, 51), EightBitFromSixBit(p[13].blue));
  EXPECT_EQ(at(102, 50), EightBitFromSixBit(p[2].blue));
  EXPECT_EQ(display.Graphics().GetPixel(100, 50), 2) << "the framebuffer itself is untouched";
  display.Mouse().Hide();
  rgb = display.Frame().Compose();
  EXPECT_EQ(at(100, 50), EightBitFromSixBit(p[2].blue));
}

}  // namespace
}  // namespace cardora::platform
