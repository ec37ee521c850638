// The 80x25 text screen, in text mode and drawn on a graphics mode.
#include "platform/text_screen.h"

#include <gtest/gtest.h>

#include "platform/headless_display.h"

namespace cardora::platform {
namespace {

// Drives the text screen through a headless display, first in text mode and then in a graphics
// mode. The steps build on each other: the characters printed early are looked up again after the
// scroll, and the transcript is read before and after Clear.
TEST(TextScreen, PrintsScrollsAndLeavesATranscript) {
  HeadlessDisplay display;
  ASSERT_TRUE(display.SetMode(kModeText));
  display.Text().SetColour(14, 1);
  display.Text().Locate(3, 5);
  ::testing::internal::CaptureStdout();
  display.Text().Print("Error  5 Occured   ");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "text mode leaves it to the end";
  display.Text().Locate(5, 1);
  display.Text().Print("\xC9\xCD\xBB");
  EXPECT_EQ(display.Text().CharAt(3, 5), 'E');
  EXPECT_EQ(display.Text().AttributeAt(3, 5), 14 + 16);
  EXPECT_EQ(display.Text().Transcript(), "    Error  5 Occured\n╔═╗\n");
  display.Text().Locate(25, 80);
  // Writing x in the last cell wraps the cursor and scrolls before y is written, so everything
  // above also moves up one row.
  display.Text().Print("xy");
  EXPECT_EQ(display.Text().CharAt(24, 80), 'x') << "scrolled up one row";
  EXPECT_EQ(display.Text().CharAt(25, 1), 'y');
  EXPECT_EQ(display.Text().CharAt(2, 5), 'E');
  display.Text().Clear();
  EXPECT_EQ(display.Text().Transcript(), "");
  EXPECT_EQ(display.Frame().Height(), 400);
  // In a graphics mode the text is drawn in 8x16 cells.
  ASSERT_TRUE(display.SetMode(kModeVga));
  display.Text().SetColour(15, 0);
  display.Text().Locate(2, 3);
  ::testing::internal::CaptureStdout();
  display.Text().Print("\xDB");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "█")
      << "what is printed in a graphics mode reaches the terminal at once";
  // Row 2, column 3 covers x 16-23 and y 16-31: two opposite corners of the solid block, then the
  // first pixel to its right.
  EXPECT_EQ(display.Graphics().GetPixel(16, 16), 15);
  EXPECT_EQ(display.Graphics().GetPixel(23, 31), 15);
  EXPECT_EQ(display.Graphics().GetPixel(24, 16), 0);
}

}  // namespace
}  // namespace cardora::platform
