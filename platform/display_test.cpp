// The display as a whole: modes and the adapter, what a mode set resets, and
// close requests.
#include "platform/display.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/headless_display.h"

namespace cardora::platform {
namespace {

// The display is checked as a whole through its devices: which modes each adapter accepts, what a
// mode set resets, and how close requests arise. Modes are set on a HeadlessDisplay and the effect
// is read back from the graphics, text and mouse objects. The signal test works in child
// processes, because the flag it sets lasts as long as the process.
TEST(Display, ModesAndTheAdapter) {
  HeadlessDisplay display;
  GraphicsScreen& screen = display.Graphics();
  ASSERT_TRUE(display.SetMode(kModeVga));
  EXPECT_EQ(screen.Height(), 480);
  EXPECT_TRUE(display.SetMode(kModeEga));
  EXPECT_EQ(screen.Height(), 350);
  screen.SetPixel(0, 349, 5);
  EXPECT_EQ(screen.GetPixel(0, 349), 5);
  // Row 349 is the last of 350; reading outside the screen gives -1, not a colour.
  EXPECT_EQ(screen.GetPixel(0, 350), -1);
  // An unknown mode is refused before any device is touched, so the EGA mode stays.
  EXPECT_FALSE(display.SetMode(13));
  EXPECT_EQ(screen.Mode(), kModeEga);
  display.SetAdapter(kAdapterEgaColour);
  EXPECT_EQ(display.AdapterClass(), 8);
  EXPECT_FALSE(display.SetMode(kModeVga)) << "an EGA cannot show 640x480";
  EXPECT_TRUE(display.SetMode(kModeEga));
}

TEST(Display, AModeSetResetsTheScreenTheTextAndTheMouseRange) {
  HeadlessDisplay display;
  ASSERT_TRUE(display.SetMode(kModeVga));
  display.Graphics().SetPaletteEntry(2, 1, 2, 3);
  display.Graphics().SetPlaneOp(PlaneOp::kXor);
  display.Graphics().FilledBox(0, 0, 9, 9, 4);
  display.Text().SetColour(14, 1);
  display.Text().Locate(5, 5);
  display.Text().Print("x");
  display.Mouse().Reset();
  // The point lies inside 640x480 but below 640x350, so the next mode set must pull y from 470 to
  // 349 and leave x alone.
  display.Mouse().SetPosition(600, 470);

  ASSERT_TRUE(display.SetMode(kModeEga));
  EXPECT_EQ(display.Graphics().CurrentPalette(), StandardVgaPalette());
  EXPECT_EQ(display.Graphics().CurrentPlaneOp(), PlaneOp::kReplace);
  EXPECT_EQ(display.Graphics().GetPixel(5, 5), 0);
  EXPECT_EQ(display.Text().CharAt(5, 5), ' ');
  EXPECT_EQ(display.Text().Row(), 1);
  EXPECT_EQ(display.Text().Column(), 1);
  // The earlier colour 14 on 1 would give 30 here if the reset had missed the attribute.
  display.Text().Print("y");
  EXPECT_EQ(display.Text().AttributeAt(1, 1), 7) << "the attribute is back to 7";
  MouseStatus state = display.Mouse().State();
  EXPECT_EQ(state.x, 600);
  EXPECT_EQ(state.y, 349) << "the pointer stays on the smaller screen";
  display.PushMouseMove(639, 479);
  EXPECT_EQ(display.Mouse().State().y, 349) << "the range is the new screen";
}

TEST(CloseRequests, SignalsBecomeCloseRequests) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      HeadlessDisplay display;
      InstallCloseSignalHandlers();
      bool before = display.CloseRequested();
      raise(signal_number);
      // The child reports success only if the request was absent before the signal and present
      // after it.
      _exit(!before && display.CloseRequested() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "signal " << signal_number;
  }
  HeadlessDisplay display;
  EXPECT_FALSE(display.CloseRequested());
  // This request is kept in the display itself, unlike the signal's.
  display.RequestClose();
  EXPECT_TRUE(display.CloseRequested());
}

}  // namespace
}  // namespace cardora::platform
