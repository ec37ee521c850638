// Windows: opening, stacking, closing, title bars, borders and moves.
#include "ui/kernel/windows.h"

#include <gtest/gtest.h>

#include "ui/kernel/hot_areas.h"
#include "ui/kernel/kernel_test_support.h"

namespace cardora::ui::kernel {
namespace {

// Shared base of the window tests. Its helpers find the title bar's pixels from the table entry,
// so tests can count colours there without fixed coordinates.
class Windows : public testing::KernelTest {
 protected:
  // The coloured part of a title bar (inside its outline).
  struct TitleBar {
    int left, top, right, bottom;
  };
  // Repeats the arithmetic of WinTitleBar: the bar starts 20 columns into the title area with a
  // close box and 2 without. A change to the offsets there has to be made here too.
  TitleBar ColouredPart(const WinTableEntry& entry) const {
    const WindowGeometry g = WindowGeometryOf(entry);
    const int start = g.title_left + (entry.NoCloseBox == 0 ? 19 : 1);
    return {start + 1, g.title_top + 2, g.title_right - 2, g.title_bottom - 2};
  }
  int CountIn(const TitleBar& bar, int colour) const {
    return CountColour(bar.left, bar.top, bar.right, bar.bottom, colour);
  }
};

// Works as a round trip: before[i] is the screen with i windows open, taken while window i was on
// top and active. Closing has to bring back that exact frame, title and border colours included.
TEST_F(Windows, SevenOpenTheEighthReturnsSixAndClosingGivesBackEachScreen) {
  FillPattern();
  std::vector<std::vector<uint8_t>> before;
  for (int i = 0; i < kMaxWindows; ++i) {
    before.push_back(Frame());
    ASSERT_EQ(OpenWindow(20 + 30 * i, 20 + 25 * i, 300 + 30 * i, 220 + 25 * i,
                         "Window " + std::to_string(i + 1)),
              kWinOpened);
    EXPECT_EQ(Block().WinCount, i + 1);
  }
  const std::vector<uint8_t> seven = Frame();
  // Without the controls layer's box the eighth call shows nothing.
  EXPECT_EQ(OpenWindow(10, 10, 100, 100, "Eighth"), kWinOverflow);
  EXPECT_EQ(Block().WinCount, kMaxWindows);
  EXPECT_EQ(Frame(), seven);
  // The refused call must not leave a saved screen behind, or the pops below would restore the
  // wrong ones.
  EXPECT_EQ(screen::SaveLevel(), kMaxWindows);

  for (int i = kMaxWindows - 1; i >= 0; --i) {
    ASSERT_EQ(WinClose(), 0);
    EXPECT_EQ(Block().WinCount, i);
    EXPECT_EQ(Frame(), before[static_cast<std::size_t>(i)]) << "after closing window " << i + 1;
  }
  // Entry 0 is used for this pop, and WinCount is held at 0 instead of going negative.
  EXPECT_EQ(WinClose(), 0) << "closing with none open changes nothing";
  EXPECT_EQ(Block().WinCount, 0);
  EXPECT_EQ(Frame(), before[0]);
}

// Checks both overflow limits: the hook runs for the eighth window, may open a window itself, and
// is not entered again when that window is followed by a ninth.
TEST_F(Windows, TheOverflowBoxIsShownOnceAsLevelEight) {
  for (int i = 0; i < kMaxWindows; ++i)
    ASSERT_EQ(OpenWindow(20 + 10 * i, 20 + 10 * i, 300, 300, "W"), kWinOpened);
  int shown = 0;
  OverflowBoxText seen;
  int16_t level_of_box = 0;
  SetOverflowBoxHook([&](const OverflowBoxText& text) {
    ++shown;
    seen = text;
    // The box opens its own window (level 8) while the mark is set.
    EXPECT_EQ(OpenWindow(150, 150, 500, 260, text.Title), kWinOpened);
    level_of_box = Block().WinCount;
    // OverflowBoxShown is set here, so the refusal comes from the level limit alone and the hook
    // is not called a second time.
    EXPECT_EQ(OpenWindow(160, 160, 400, 250, "Ninth"), kWinOverflow);
    // The hook has to close its own window; otherwise the level count and the frame compared below
    // would not match.
    WinClose();
  });
  const std::vector<uint8_t> seven = Frame();
  EXPECT_EQ(OpenWindow(10, 10, 100, 100, "Eighth"), kWinOverflow);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(level_of_box, kOverflowLevel);
  EXPECT_EQ(seen.Title, "Screen Overflow ERROR!");
  ASSERT_EQ(seen.Lines.size(), 3u);
  EXPECT_EQ(seen.Lines[0], "There are to many Windows Open. The MAXIMUM");
  EXPECT_EQ(seen.Lines[1], "number of Windows which may be open at one");
  EXPECT_EQ(seen.Lines[2], "time are:  7");
  EXPECT_EQ(Block().WinCount, kMaxWindows);
  EXPECT_EQ(Frame(), seven);
  EXPECT_FALSE(Kernel().OverflowBoxShown);
}

// Follows the lower window's colours and focus through a push and a pop. The second window starts
// at row 150, well below the first one's title bar, so the bar stays visible for counting.
TEST_F(Windows, TheWindowBelowGoesInactiveAndComesBackActiveWithItsFocus) {
  ASSERT_EQ(OpenWindow(20, 20, 320, 240, "Cards"), kWinOpened);
  const WinTableEntry first = Kernel().win_table[1];
  const TitleBar bar = ColouredPart(first);
  const std::vector<uint8_t> active = Frame();
  // Column 21 is Left + 1, the first column of the border strip inside the outer outline.
  EXPECT_EQ(Pixel(21, 100), screen::Screen().colour_scheme.Bordercolr);
  EXPECT_GT(CountIn(bar, screen::Screen().colour_scheme.Titlebarcolr), 0);
  EXPECT_GT(CountIn(bar, screen::Screen().colour_scheme.Titlebartextcolr), 0) << "the title's text";
  Block().Focus = 3;

  ASSERT_EQ(OpenWindow(200, 150, 500, 400, "Over"), kWinOpened);
  EXPECT_EQ(Pixel(21, 100), screen::Screen().colour_scheme.InActBordercolr);
  EXPECT_EQ(CountIn(bar, screen::Screen().colour_scheme.Titlebarcolr), 0);
  EXPECT_GT(CountIn(bar, screen::Screen().colour_scheme.InActTitlebarcolr), 0);
  EXPECT_GT(CountIn(bar, screen::Screen().colour_scheme.InActTitlebartextcolr), 0)
      << "the title's text";
  EXPECT_EQ(Kernel().win_table[1].SavedFocus, 3);
  // Gives the upper window a focus of its own, so the 3 expected after closing can come only from
  // SavedFocus.
  Block().Focus = 1;

  WinClose();
  EXPECT_EQ(Block().Focus, 3);
  EXPECT_EQ(Frame(), active);
}

// Three blanks trim to an empty title. The replacement text is drawn but not stored, which is why
// it is missing once the window is redrawn from its entry.
TEST_F(Windows, AnEmptyTitleShowsNoTitleAndNothingOnceInactive) {
  ASSERT_EQ(OpenWindow(20, 20, 320, 240, "   "), kWinOpened);
  const TitleBar bar = ColouredPart(Kernel().win_table[1]);
  EXPECT_EQ(Kernel().win_table[1].Title, "");
  // "NO Title" in white on the bar: a text is there.
  EXPECT_GT(CountIn(bar, screen::Screen().colour_scheme.Titlebartextcolr), 0);

  // The same bar drawn with the text "NO Title" is what the window shows.
  const std::vector<uint8_t> shown = Frame();
  // An active redraw does not store its text, so the entry's title is still empty for the inactive
  // check that follows.
  WinTitleBar(20, 20, 320, 240, kTitleActive, kNoTitle);
  EXPECT_EQ(Frame(), shown);

  ASSERT_EQ(OpenWindow(300, 300, 600, 460, "Over"), kWinOpened);
  EXPECT_GT(CountIn(bar, screen::Screen().colour_scheme.InActTitlebarcolr), 0);
  EXPECT_EQ(CountIn(bar, screen::Screen().colour_scheme.InActTitlebartextcolr), 0)
      << "no text on the bar";
}

// Covers drawing and input: the strip where the bar would be takes the client colour, and a press
// there reaches a registered hot area instead of starting a drag.
TEST_F(Windows, WithoutATitleBarNothingIsDrawnThereAndTheTopEdgeIsAnOrdinaryClick) {
  ASSERT_EQ(OpenWindow(100, 100, 400, 300, "Hidden",
                       [](WinParams& p) {
                         p.NoTitleBar = kTrue;
                         p.BackColour = 3;
                       }),
            kWinOpened);
  EXPECT_EQ(CountColour(100, 100, 400, 300, screen::Screen().colour_scheme.Titlebarcolr),
            CountColour(100, 100, 400, 300, screen::Screen().colour_scheme.Bordercolr))
      << "only the border has the title bar's colour (both are 12)";
  // Rows 104 to 122 are the title area for a border of 3, and 123 is the row of the title line.
  // Counting it in shows that the line is missing as well.
  EXPECT_EQ(CountColour(104, 104, 396, 123, 3), (396 - 104 + 1) * (123 - 104 + 1))
      << "the strip of the title bar has the client colour";
  EXPECT_EQ(CountColour(104, 124, 396, 124, screen::Screen().colour_scheme.Outlinecolr), 0)
      << "no line under a title bar";

  HotAreaRegister(104, 104, 396, 140);
  HotAreasCommand(kHotFindRun);
  Block().Focus = 0;
  // Press, move and release would be a drag on a window with a title bar.
  Script("move 200 108\ndown\nmove 260 160\nup\n");
  WaitForPress();
  EXPECT_EQ(HotAreasCommand(kHotHitTest), kHotHit);
  EXPECT_EQ(Block().Focus, 1);
  EXPECT_EQ(Kernel().SkipActivation, 0) << "no drag took place";
}

// One border style with the width expected for it; the style decides both the geometry and what is
// drawn at the edge.
struct GeometryCase {
  const char* name;
  int16_t border_style;
  int b;  // border width the geometry uses
};

class WindowGeometryTest : public Windows, public ::testing::WithParamInterface<GeometryCase> {};

// Compares the computed geometry with the pixels of a real window. The expected values are written
// out from the rectangle and b, so an error in WindowGeometryOf cannot confirm itself.
TEST_P(WindowGeometryTest, TitleAreaLineClientAreaAndCloseBox) {
  const GeometryCase& c = GetParam();
  const int left = 100, top = 80, right = 420, bottom = 330;
  ASSERT_EQ(OpenWindow(left, top, right, bottom, "Geometry",
                       [&](WinParams& p) {
                         p.BorderStyle = c.border_style;
                         p.BackColour = 3;
                       }),
            kWinOpened);
  const int b = c.b;
  const WindowGeometry g = WindowGeometryOf(Kernel().win_table[1]);
  EXPECT_EQ(g.border, b);
  EXPECT_EQ(g.title_left, left + b + 1);
  EXPECT_EQ(g.title_bottom, top + b + 19);
  EXPECT_EQ(g.title_line_y, top + b + 20);
  EXPECT_EQ(g.client_right, right - b - 1);
  EXPECT_EQ(g.close_box_x, left + b + 2);

  // Title area: ActDialogBoxcolr at its corners, the close box inside it.
  EXPECT_EQ(Pixel(left + b + 1, top + b + 1), screen::Screen().colour_scheme.ActDialogBoxcolr);
  EXPECT_EQ(Pixel(right - b - 1, top + b + 19), screen::Screen().colour_scheme.ActDialogBoxcolr);
  EXPECT_EQ(Pixel(left + b + 2, top + b + 2), screen::Screen().colour_scheme.Outlinecolr)
      << "close box outline";
  // The shadow line of the close box lies at y + 9 and runs from x + 4 to x + 12; offset 8 is
  // inside it.
  EXPECT_EQ(Pixel(left + b + 2 + 8, top + b + 2 + 9), screen::Screen().colour_scheme.ButtonShadow)
      << "close box bar";
  // The box covers offsets 0 to 15. Offset 17 is the second gap column before the bar's outline,
  // still in the title area's fill colour.
  EXPECT_EQ(Pixel(left + b + 2 + 17, top + b + 2 + 8),
            screen::Screen().colour_scheme.ActDialogBoxcolr)
      << "the close box is 16 wide";
  // The line under the title bar and the client area below it.
  EXPECT_EQ(CountColour(left + b + 1, top + b + 20, right - b - 1, top + b + 20,
                        screen::Screen().colour_scheme.Outlinecolr),
            right - left - 2 * b - 1);
  // Starts one row below the title line. With b = 3 this is 313 columns by 223 rows, both ends
  // included.
  EXPECT_EQ(CountColour(left + b + 1, top + b + 21, right - b - 1, bottom - b - 1, 3),
            (right - left - 2 * b - 1) * (bottom - top - 2 * b - 21));
  // What lies outside the client area is not the client colour.
  EXPECT_NE(Pixel(left + b, top + 100), 3);
  EXPECT_NE(Pixel(right - b, bottom - b), 3);
  if (c.border_style == 0) {
    EXPECT_EQ(Pixel(left, top + 100), screen::Screen().colour_scheme.Outlinecolr);
    EXPECT_EQ(Pixel(left + 1, top + 100), screen::Screen().colour_scheme.Bordercolr);
    EXPECT_EQ(Pixel(left + b, top + 100), screen::Screen().colour_scheme.Outlinecolr)
        << "inner outline";
    // The mark sits at border width + 20 from the top, so it continues the title line across the
    // left strip.
    EXPECT_EQ(Pixel(left + 1, top + b + 20), screen::Screen().colour_scheme.Outlinecolr)
        << "corner mark";
  } else if (c.border_style == -1) {
    EXPECT_EQ(Pixel(left, top + 100), screen::Screen().colour_scheme.Outlinecolr);
  } else {
    EXPECT_EQ(Pixel(left, top + 100), 6) << "no border: the desktop shows";
  }
}

// The width 3 has to agree with the Borderwid of the test's colour scheme; the other two styles
// count as 0 whatever the scheme says.
INSTANTIATE_TEST_SUITE_P(BorderStyles, WindowGeometryTest,
                         ::testing::Values(GeometryCase{"Border", 0, 3},
                                           GeometryCase{"Outline", -1, 0},
                                           GeometryCase{"None", 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Opens twice from one setup: the first open keeps the block and clears KeepParams, so the second
// resets it.
TEST_F(Windows, KeepParamsKeepsTheBlockForExactlyOneOpen) {
  auto setup = [](WinParams& p) {
    p.BackColour = 3;
    p.TitleAlign = -1;
    p.Kind = -1;
    // A field with no part in the drawing shows that the whole block is kept and later reset.
    p.Reserved[2] = 9;
    p.KeepParams = kTrue;
  };
  ASSERT_EQ(OpenWindow(20, 20, 220, 200, "Kept", setup), kWinOpened);
  // A reference to the live block, so the checks after the second open see its new contents.
  const WinParams& p = Kernel().win_params;
  EXPECT_EQ(p.KeepParams, 0);
  EXPECT_EQ(p.BackColour, 3);
  EXPECT_EQ(p.TitleAlign, -1);
  EXPECT_EQ(p.Kind, -1);
  EXPECT_EQ(p.Title, "Kept");
  EXPECT_EQ(p.Reserved[2], 9);

  ASSERT_EQ(WinOpen(), kWinOpened);
  EXPECT_EQ(p.BackColour, 0);
  EXPECT_EQ(p.TitleAlign, 0);
  EXPECT_EQ(p.Kind, 0);
  EXPECT_EQ(p.Title, "");
  EXPECT_EQ(p.Reserved[2], 0);
  EXPECT_EQ(p.Left, 20) << "the rectangle stays";
  EXPECT_EQ(p.Bottom, 200);
}

// With width 4 and left edge 100 the outline is column 100, the strip 101 to 103 and the inner
// outline 104. Marks lie 4 + 20 = 24 pixels from the corners, hence 124 and 250 - 24 = 226.
TEST_F(Windows, FrameStripsOutlinesAndCornerMarks) {
  int16_t width = 4;
  WinFrame(100, 100, 300, 250, width, 2);
  EXPECT_EQ(Pixel(100, 150), 0) << "outline";
  EXPECT_EQ(Pixel(101, 150), 2);
  EXPECT_EQ(Pixel(103, 150), 2);
  EXPECT_EQ(Pixel(104, 150), 0) << "inner outline";
  EXPECT_EQ(Pixel(105, 150), 6) << "inside stays";
  EXPECT_EQ(Pixel(102, 124), 0) << "mark on the left strip at width + 20";
  EXPECT_EQ(Pixel(124, 102), 0) << "mark on the top strip";
  EXPECT_EQ(Pixel(298, 226), 0) << "mark on the right strip near the bottom";

  // The marks of the first frame would otherwise still be on the screen and spoil the check for
  // their absence.
  display().Graphics().Clear(6);
  int16_t negative = -4;
  WinFrame(100, 100, 300, 250, negative, 2);
  EXPECT_EQ(negative, 4);
  EXPECT_EQ(Pixel(102, 124), 2) << "no corner marks";
  EXPECT_EQ(Pixel(104, 150), 0);
}

TEST_F(Windows, ClearClientFillsWithTheWorkspaceColour) {
  int32_t colour = 0;
  screen::Screen().colour_scheme.Workspacecolr = 9;
  WinClearClient(100, 100, 300, 250, colour);
  EXPECT_EQ(colour, 9);
  // Columns 101 to 299 and rows 120 to 249 are 199 by 130 pixels. The two pixels checked next lie
  // just outside and keep the desktop colour.
  EXPECT_EQ(CountColour(101, 120, 299, 249, 9), 199 * 130);
  EXPECT_EQ(Pixel(101, 119), 6);
  EXPECT_EQ(Pixel(300, 200), 6);
}

TEST_F(Windows, TitleTextOnlyStoresTheNewTitle) {
  ASSERT_EQ(OpenWindow(20, 20, 320, 240, "Old"), kWinOpened);
  WinTitleBar(20, 20, 320, 240, kTitleTextOnly, "  New  ");
  EXPECT_EQ(Kernel().win_table[1].Title, "New");
  // The bar looks as if opened with the new title.
  const std::vector<uint8_t> changed = Frame();
  // Redraws the whole bar with the stored text. Leftovers of the old title or a different colour
  // would change the frame.
  WinTitleBar(20, 20, 320, 240, kTitleActive, "New");
  EXPECT_EQ(Frame(), changed);
}

// --- moves ----------------------------------------------------------------

struct DragCase {
  const char* name;
  int16_t move_size_check;
  int to_left;  // where the outline's left edge is let go
  int expect_left;
};

class WindowDrag : public Windows, public ::testing::WithParamInterface<DragCase> {};

// A window at (40, 40)-(240, 200), grabbed 100 pixels right of its left edge.
TEST_P(WindowDrag, EndsSnappedWithTheSizeKeptAndFocusZero) {
  const DragCase& c = GetParam();
  screen::Screen().colour_scheme.MoveSizeCheck = c.move_size_check;
  FillPattern(7);
  ASSERT_EQ(OpenWindow(40, 40, 240, 200, "Drag"), kWinOpened);
  // A value other than 0, so the Focus 0 expected later must have been written by the drag.
  Block().Focus = 2;
  const std::vector<uint8_t> before = Frame();
  // The press at x = 140 is 100 pixels right of the window's edge, and the outline keeps that
  // distance from the pointer.
  const int to_x = c.to_left + 100;
  if (c.move_size_check == 0) {
    // With MoveSizeCheck 0 the button stays down until the last position. In the other mode it
    // comes up at once and a separate click ends the drag.
    Script("move 140 50\ndown\nmove 170 70\nmove " + std::to_string(to_x) + " 90\nup\n");
  } else {
    Script("move 140 50\ndown\nup\nmove 170 70\nmove " + std::to_string(to_x) + " 90\nclick " +
           std::to_string(to_x) + " 90\n");
  }
  WaitForPress();
  EXPECT_EQ(HotAreasCommand(kHotHitTest), kHotHit);
  const HotAreaBlock& block = Block();
  EXPECT_EQ(block.Focus, 0);
  EXPECT_EQ(block.MovedLeft, c.expect_left);
  // The pointer goes from row 50 to row 90, so Top goes from 40 to 80. It is not snapped.
  EXPECT_EQ(block.MovedTop, 80);
  EXPECT_EQ(block.MovedRight, c.expect_left + 200);
  EXPECT_EQ(block.MovedBottom, 240);
  EXPECT_EQ(Kernel().SkipActivation, kTrue);
  EXPECT_EQ(Frame(), before) << "the outline leaves no trace";
  const platform::MouseDriverState mouse = display().Mouse().SaveState();
  EXPECT_EQ(mouse.min_x, 0);
  EXPECT_EQ(mouse.max_x, 639);
  EXPECT_EQ(mouse.max_y, 479);
}

// 101 has remainder 5 and goes up to 104; 99 and 100 have remainders 3 and 4 and go down to 96.
// 437 would go to 440 and end at 640, so it becomes 432.
INSTANTIATE_TEST_SUITE_P(
    Snap, WindowDrag,
    ::testing::Values(DragCase{"Follow101", 0, 101, 104}, DragCase{"Follow99", 0, 99, 96},
                      DragCase{"Follow100", 0, 100, 96}, DragCase{"Click101", -1, 101, 104},
                      DragCase{"Click99", -1, 99, 96}, DragCase{"Click100", -1, 100, 96},
                      // Snapping up would end past x = 639: the last multiple of 8
                      // that fits.
                      DragCase{"RightEdge", 0, 437, 432}),
    [](const auto& info) { return std::string(info.param.name); });

// Plays the caller's part of a move with a second window below. SkipActivation set by the drag has
// to survive the pop and be cleared by the reopening.
TEST_F(Windows, TheMoveProtocolReopensTheWindowAtItsNewPlace) {
  FillPattern(3);
  const std::vector<uint8_t> desktop = Frame();
  ASSERT_EQ(OpenWindow(40, 40, 240, 200, "Below"), kWinOpened);
  ASSERT_EQ(OpenWindow(300, 100, 500, 300, "Moving"), kWinOpened);
  Script("move 400 110\ndown\nmove 380 130\nup\n");
  WaitForPress();
  ASSERT_EQ(HotAreasCommand(kHotHitTest), kHotHit);
  // A copy, because popping and reopening work on the live block.
  const HotAreaBlock moved = Block();
  // The pointer moves 20 pixels left, from 300 to 280, which is already a multiple of 8.
  EXPECT_EQ(moved.MovedLeft, 280);
  // The caller's part: pop the level, open again at the new place.
  const WinTableEntry entry = Kernel().win_table[2];
  WinStack(entry.Left, entry.Top, entry.Right, entry.Bottom, int16_t{kWinPop});
  EXPECT_EQ(Block().WinCount, 1);
  // The frame is indexed as row * 640 + column. The point lies in the old rectangle but outside
  // the window below, so the desktop has to show.
  EXPECT_EQ(Pixel(490, 110), desktop[110 * 640 + 490]) << "the old place shows what was under it";
  EXPECT_EQ(Pixel(41, 100), screen::Screen().colour_scheme.InActBordercolr)
      << "the window below is not drawn active in between";
  WinParams& p = Kernel().win_params;
  p.Left = moved.MovedLeft;
  p.Top = moved.MovedTop;
  p.Right = moved.MovedRight;
  p.Bottom = moved.MovedBottom;
  // The earlier open reset the parameters, so the title has to be given again.
  p.Title = "Moving";
  ASSERT_EQ(WinOpen(), kWinOpened);
  EXPECT_EQ(Kernel().SkipActivation, 0);
  EXPECT_EQ(Kernel().win_table[2].Left, 280);
  EXPECT_EQ(Pixel(41, 100), screen::Screen().colour_scheme.InActBordercolr)
      << "the window below stayed as it was";
  WinClose();
  WinClose();
  EXPECT_EQ(Frame(), desktop);
}

// The ending is the script text that cancels the drag, added after the pointer has already moved.
struct CancelCase {
  const char* name;
  const char* ending;
};

class WindowDragCancel : public Windows, public ::testing::WithParamInterface<CancelCase> {};

// The move to (190, 90) shifts the outline first, so the equal frame shows that a moved outline is
// erased on cancel too. The hit test reports no hit, and focus and moved rectangle keep their
// values.
TEST_P(WindowDragCancel, InClickModeChangesNothing) {
  screen::Screen().colour_scheme.MoveSizeCheck = -1;
  ASSERT_EQ(OpenWindow(40, 40, 240, 200, "Drag"), kWinOpened);
  Block().Focus = 2;
  const std::vector<uint8_t> before = Frame();
  Script(std::string("move 140 50\ndown\nup\nmove 190 90\n") + GetParam().ending);
  WaitForPress();
  EXPECT_EQ(HotAreasCommand(kHotHitTest), kHotNoHit);
  EXPECT_EQ(Block().Focus, 2);
  EXPECT_EQ(Block().MovedLeft, 0);
  EXPECT_EQ(Kernel().SkipActivation, 0);
  EXPECT_EQ(Frame(), before);
  EXPECT_EQ(display().Mouse().SaveState().max_x, 639);
}

INSTANTIATE_TEST_SUITE_P(Endings, WindowDragCancel,
                         ::testing::Values(CancelCase{"Esc", "key Esc\n"},
                                           CancelCase{"RightClick", "click 190 90 right\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Calls the drag directly, with no window open: it needs just a rectangle and the press last seen
// by the kernel. The arguments are written on accept alone, so they keep their values here.
TEST_F(Windows, DragOutlineReportsACancelAs27) {
  screen::Screen().colour_scheme.MoveSizeCheck = -1;
  Script("move 140 50\ndown\nup\nmove 150 60\nkey Esc\n");
  WaitForPress();
  int16_t left = 40, top = 40, right = 240, bottom = 200;
  EXPECT_EQ(WinDragOutline(left, top, right, bottom), kDragCancelled);
  EXPECT_EQ(left, 40);
  EXPECT_EQ(top, 40);
}

TEST_F(Windows, TitleStyleMinusOneRefusesTheDrag) {
  ASSERT_EQ(OpenWindow(40, 40, 240, 200, "Fixed", [](WinParams& p) { p.TitleStyle = -1; }),
            kWinOpened);
  const std::vector<uint8_t> before = Frame();
  // The same gesture would move a window with the default title style; here the hit test turns it
  // down before the screen changes.
  Script("move 140 50\ndown\nmove 200 90\nup\n");
  WaitForPress();
  EXPECT_EQ(HotAreasCommand(kHotHitTest), kHotNoHit);
  EXPECT_EQ(TonesPlayed(), 2) << "the refusal tune";
  EXPECT_EQ(Kernel().SkipActivation, 0);
  EXPECT_EQ(Frame(), before);
}

}  // namespace
}  // namespace cardora::ui::kernel
