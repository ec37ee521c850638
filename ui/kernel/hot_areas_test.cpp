// The hot-area table: registration, focus moves, the hit test and the
// close box.
#include "ui/kernel/hot_areas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/kernel/kernel_test_support.h"

namespace cardora::ui::kernel {
namespace {

// Opens windows, fills the hot-area table through HotAreaRegister and reads the outcome back from
// the block and the slots. Areas are numbered in two ways: by slot in the table, and by Focus,
// which counts from 1 within the top window's run.
class HotAreas : public testing::KernelTest {
 protected:
  // The index is the slot number itself, from 1, since entry 0 of the table is unused. The
  // reference is to the live table, so it shows later changes.
  const HotAreaSlot& Slot(int s) { return Kernel().hot_area_table.Slots[s]; }

  // Areas drawn as a picture: one letter each, in slot order, 40 pixels
  // apart inside the window (100, 100)-(500, 400): "E" enabled tab stop,
  // "D" disabled, "N" enabled without a tab stop, "C" clickable only.
  void RegisterRow(const std::string& picture) {
    for (std::size_t i = 0; i < picture.size(); ++i) {
      // "EDN" gives the left edges 110, 150 and 190; each area is 30 wide, so a gap of 10 pixels
      // keeps neighbours from sharing an edge.
      const int left = 110 + 40 * static_cast<int>(i);
      int16_t state = kAreaEnabled;
      int16_t tab_stop = kTrue;
      switch (picture[i]) {
        case 'D':
          state = kAreaDisabled;
          break;
        case 'N':
          tab_stop = 0;
          break;
        case 'C':
          // The tab stop stays on here, so a Tab move that skips this area does so because of its
          // state alone.
          state = kAreaClickOnly;
          break;
        default:
          break;
      }
      HotAreaRegister(left, 150, left + 30, 180, state, tab_stop);
    }
    // Sets RunFirst and RunLast to the top window's slots; the focus moves count within that run.
    HotAreasCommand(kHotFindRun);
  }

  // Focus after each of the moves ("+" Tab, "-" Shift+Tab) from `start`.
  std::vector<int> FocusAfter(int start, const std::string& moves) {
    Block().Focus = static_cast<int16_t>(start);
    std::vector<int> seen;
    for (char move : moves) {
      if (move == '+') {
        FocusNext();
      } else {
        FocusPrevious();
      }
      // Focus is noted after each move, not just at the end, so a wrong stop on the way shows up
      // too.
      seen.push_back(Block().Focus);
    }
    return seen;
  }

  // A click at x, y as a control sees it (the press read, the release
  // already under way), then the hit test.
  int16_t ClickAndHitTest(int x, int y) {
    PushPress(x, y);
    (void)MouseRead();
    // MouseRead has already copied the press into the block, and the block keeps it until the next
    // read. The release must be pushed before the hit test, because a refused click waits until no
    // button is down.
    PushRelease();
    return HotAreasCommand(kHotHitTest);
  }
};

TEST_F(HotAreas, OneSlotPerRectangleAndFreedSlotsAreReusedFirst) {
  ASSERT_EQ(OpenWindow(100, 100, 500, 400, "Areas"), kWinOpened);
  Block().Focus = 0;
  EXPECT_EQ(HotAreaRegister(110, 150, 140, 180), 1);
  EXPECT_EQ(Block().Focus, 1) << "the first registration of all";
  EXPECT_EQ(HotAreaRegister(150, 150, 180, 180), 2);
  EXPECT_EQ(HotAreaRegister(190, 150, 220, 180), 3);
  // Any value but 1 will do: a repeated registration must not move the focus to 1 as the first one
  // did.
  Block().Focus = 2;
  EXPECT_EQ(HotAreaRegister(150, 150, 180, 180), 2) << "the same rectangle again";
  EXPECT_EQ(Block().Focus, 2);
  // Three different rectangles fill slots 1 to 3; the repeated one must not have taken a fourth.
  EXPECT_EQ(Slot(4).IsFree(), true);
  // After a registration the block's tags are back at their defaults and Command is 0, so nothing
  // carries over to the next call.
  EXPECT_EQ(Block().Tag1, kTrue);
  EXPECT_EQ(Block().Tag2, kTrue);
  EXPECT_EQ(Block().Command, 0);

  // Slot 2 freed by a change to the empty rectangle.
  HotAreaBlock& block = Block();
  // Left to Bottom name the area to change and the New fields give its new rectangle. A slot
  // counts as free when Left and Right are both 0, so an all-zero rectangle releases it.
  block.Left = 150, block.Top = 150, block.Right = 180, block.Bottom = 180;
  block.NewLeft = block.NewTop = block.NewRight = block.NewBottom = 0;
  HotAreasCommand(kHotChange);
  EXPECT_TRUE(Slot(2).IsFree());
  EXPECT_EQ(HotAreaRegister(300, 150, 330, 180), 2) << "the freed slot below is reused";
  EXPECT_EQ(HotAreaRegister(190, 150, 220, 180), 3)
      << "an area of the window found above a free slot keeps its slot";
  // Slots 1 to 3 are all taken again, so a new rectangle goes to slot 4.
  EXPECT_EQ(HotAreaRegister(340, 150, 370, 180), 4);
}

TEST_F(HotAreas, TheSameRectangleInAnotherWindowIsAnotherArea) {
  ASSERT_EQ(OpenWindow(100, 100, 500, 400, "One"), kWinOpened);
  EXPECT_EQ(HotAreaRegister(110, 150, 140, 180), 1);
  ASSERT_EQ(OpenWindow(120, 120, 520, 420, "Two"), kWinOpened);
  // The rectangle equals that of slot 1, but the window level is part of an area's identity, so a
  // second slot is used.
  EXPECT_EQ(HotAreaRegister(110, 150, 140, 180), 2);
  EXPECT_EQ(Slot(2).Level, 2);
  WinClose();
  EXPECT_TRUE(Slot(2).IsFree()) << "closing drops the window's areas";
  // Closing also brings the run back to the window below, whose only area is in slot 1.
  EXPECT_EQ(Kernel().hot_area_table.RunFirst, 1);
  EXPECT_EQ(Kernel().hot_area_table.RunLast, 1);
}

// `areas` is a picture for RegisterRow and `moves` a string for FocusAfter; `expected` holds one
// Focus value per move. The name becomes part of the test's name, so it may hold only characters
// that GoogleTest accepts there.
struct FocusCase {
  const char* name;
  const char* areas;
  int start;
  const char* moves;
  std::vector<int> expected;
};

class FocusMoves : public HotAreas, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(FocusMoves, SkipDisabledAndUntabbedAreasAndWrap) {
  const FocusCase& c = GetParam();
  ASSERT_EQ(OpenWindow(100, 100, 500, 400, "Focus"), kWinOpened);
  RegisterRow(c.areas);
  EXPECT_EQ(FocusAfter(c.start, c.moves), c.expected);
}

// In "EDNCE" positions 2, 3 and 4 are disabled, without a tab stop and click only, so Tab from 1
// lands on 5 and the next Tab wraps to 1. From Focus 0, which is no area, Tab goes to the first
// area and Shift+Tab to the last.
INSTANTIATE_TEST_SUITE_P(
    Table, FocusMoves,
    ::testing::Values(FocusCase{"TabFromLastToFirst", "EEE", 3, "+", {1}},
                      FocusCase{"ShiftTabFromFirstToLast", "EEE", 1, "-", {3}},
                      FocusCase{"TabSkipsDisabledAndUntabbed", "EDNCE", 1, "++", {5, 1}},
                      FocusCase{"ShiftTabSkipsThem", "EDNCE", 5, "--", {1, 5}},
                      FocusCase{"LastFocusableIsNotTheLastSlot", "EEDN", 2, "+", {1}},
                      FocusCase{"FirstFocusableIsNotTheFirstSlot", "DNEE", 3, "-", {4}},
                      // Nothing takes the focus: one full cycle, Focus as it was.
                      FocusCase{"NothingFocusable", "DNCD", 2, "+-", {2, 2}},
                      FocusCase{"FromNoFocus", "EEE", 0, "+", {1}},
                      FocusCase{"BackFromAWindowMove", "EEE", 0, "-", {3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HotAreas, ARunThatReachesTheLastSlotWrapsAtIt) {
  ASSERT_EQ(OpenWindow(100, 100, 500, 400, "One"), kWinOpened);
  // Each rectangle is one pixel further right, because an equal one would get its old slot back
  // and leave the table emptier. Slots 1 to 250 end up taken.
  for (int i = 0; i < 250; ++i)
    HotAreaRegister(1 + i, 1, 2 + i, 2);
  ASSERT_EQ(OpenWindow(120, 120, 520, 420, "Two"), kWinOpened);
  // Only slots 251 to 255 are left, so the first five registrations succeed and the last five find
  // the table full.
  for (int i = 0; i < 10; ++i)
    HotAreaRegister(130 + 20 * i, 150, 145 + 20 * i, 165);
  HotAreasCommand(kHotFindRun);
  EXPECT_EQ(Kernel().hot_area_table.RunFirst, 251);
  EXPECT_EQ(Kernel().hot_area_table.RunLast, 255);
  EXPECT_EQ(Block().AreaId, 0) << "a full table registers nothing";
  // Focus 5 is slot 255. Tab wraps to position 1, which is slot 251 and not slot 1 of the window
  // below; then come position 2 and back to 1.
  EXPECT_EQ(FocusAfter(5, "++-"), (std::vector<int>{1, 2, 1}));
}

TEST_F(HotAreas, AClickOnAnEdgeIsNoHit) {
  ASSERT_EQ(OpenWindow(50, 50, 400, 300, "Edges"), kWinOpened);
  HotAreaRegister(100, 100, 200, 150);
  HotAreaRegister(250, 100, 350, 150, kAreaClickOnly, 0);
  HotAreaRegister(100, 200, 200, 250, kAreaDisabled);
  HotAreasCommand(kHotFindRun);
  struct Click {
    int x, y;
    int16_t result;
    int16_t focus;
  };
  // The first four clicks lie on the left, right, top and bottom edge of area 1; (101, 101) and
  // (199, 149) are the outermost points that still count. Area 2 takes a click although Tab skips
  // it, and area 3 refuses one because it is disabled.
  for (const Click& c :
       {Click{100, 120, kHotNoHit, 7}, Click{200, 120, kHotNoHit, 7}, Click{150, 100, kHotNoHit, 7},
        Click{150, 150, kHotNoHit, 7}, Click{101, 101, kHotHit, 1}, Click{199, 149, kHotHit, 1},
        Click{300, 120, kHotHit, 2}, Click{150, 220, kHotNoHit, 7}}) {
    // No area has position 7, so a Focus still at 7 proves that a miss left it alone.
    Block().Focus = 7;
    EXPECT_EQ(ClickAndHitTest(c.x, c.y), c.result) << c.x << ", " << c.y;
    EXPECT_EQ(Block().Focus, c.focus) << c.x << ", " << c.y;
  }
  EXPECT_EQ(TonesPlayed(), 0);
}

TEST_F(HotAreas, AClickOutsideTheTopWindowIsRefusedOnlyWithAWindowBelow) {
  ASSERT_EQ(OpenWindow(50, 50, 300, 250, "One"), kWinOpened);
  HotAreaRegister(60, 100, 200, 150);
  HotAreasCommand(kHotFindRun);
  Block().Focus = 1;
  EXPECT_EQ(ClickAndHitTest(500, 400), kHotNoHit);
  EXPECT_EQ(TonesPlayed(), 0) << "one window: ignored silently";

  ASSERT_EQ(OpenWindow(200, 200, 500, 400, "Two"), kWinOpened);
  HotAreaRegister(220, 250, 400, 300);
  HotAreasCommand(kHotFindRun);
  Block().Focus = 1;
  const std::vector<uint8_t> before = Frame();
  // (100, 120) lies in the first window's area but left of and above the second window, which
  // starts at (200, 200).
  EXPECT_EQ(ClickAndHitTest(100, 120), kHotNoHit) << "on an area of the window below";
  // The refusal tune has two notes, so a count of 2 means that it was played once.
  EXPECT_EQ(TonesPlayed(), 2);
  const std::vector<platform::ToneEvent>& tones = display().Sound().Tones();
  ASSERT_EQ(tones.front().kind, platform::ToneEvent::Kind::kTone);
  EXPECT_NEAR(tones.front().frequency, 1109, 2);
  int last = 0;
  // The list may hold events other than tones, so the last note is searched for by kind.
  for (const platform::ToneEvent& tone : tones) {
    if (tone.kind == platform::ToneEvent::Kind::kTone) last = tone.frequency;
  }
  EXPECT_NEAR(last, 622, 2);
  EXPECT_EQ(Block().Focus, 1);
  EXPECT_EQ(Frame(), before);
  EXPECT_EQ(display().Mouse().State().buttons, 0) << "the refusal waits for the release";

  // Without this the two notes of the refusal above would be counted again below.
  display().Sound().Clear();
  EXPECT_EQ(ClickAndHitTest(450, 350), kHotNoHit) << "inside the top window, on no area";
  EXPECT_EQ(TonesPlayed(), 0);
}

TEST_F(HotAreas, TheCloseBoxCountsOnlyWhenReleasedInside) {
  ASSERT_EQ(OpenWindow(100, 100, 400, 300, "Close"), kWinOpened);
  Block().Focus = 2;
  // The close box is at (105, 105) to (120, 120).
  const std::vector<uint8_t> before = Frame();
  // The press starts in the box, but the button comes up at (160, 200), outside it, so the click
  // is dropped.
  Script("move 110 110\ndown\nmove 112 112\nmove 160 200\nup\n");
  WaitForPress();
  EXPECT_EQ(HotAreasCommand(kHotHitTest), kHotNoHit);
  EXPECT_EQ(Block().Focus, 2);
  EXPECT_EQ(Frame(), before) << "the box is drawn normal again";

  // The same press, now released at (112, 112), still inside the box: the hit is reported with
  // Focus -1 instead of an area's position.
  Script("move 110 110\ndown\nmove 112 112\nup\n");
  WaitForPress();
  EXPECT_EQ(HotAreasCommand(kHotHitTest), kHotHit);
  EXPECT_EQ(Block().Focus, -1);
  EXPECT_EQ(Frame(), before);

  // A quick click: the button is up again when the box is first looked at,
  // and the pointer goes away at once.
  Block().Focus = 2;
  Script("move 110 110\ndown\nup\nmove 300 250\n");
  WaitForPress();
  EXPECT_EQ(HotAreasCommand(kHotHitTest), kHotHit);
  EXPECT_EQ(Block().Focus, -1);
  EXPECT_EQ(Frame(), before);
}

TEST_F(HotAreas, WithoutACloseBoxItsPlaceRefuses) {
  ASSERT_EQ(OpenWindow(100, 100, 400, 300, "NoBox", [](WinParams& p) { p.NoCloseBox = kTrue; }),
            kWinOpened);
  Block().Focus = 2;
  // Only one window is open and the point lies inside it, yet the click is refused with the tune,
  // unlike a plain miss in the client area.
  EXPECT_EQ(ClickAndHitTest(105, 110), kHotNoHit);
  EXPECT_EQ(TonesPlayed(), 2);
  EXPECT_EQ(Block().Focus, 2);
}

TEST_F(HotAreas, HitTestOffDoesNothing) {
  ASSERT_EQ(OpenWindow(50, 50, 400, 300, "Off"), kWinOpened);
  HotAreaRegister(100, 100, 200, 150);
  HotAreasCommand(kHotFindRun);
  // The click below lies inside area 1, so with the hit test working Focus would change from 3 to
  // 1.
  Block().Focus = 3;
  Kernel().HitTestOff = kTrue;
  EXPECT_EQ(ClickAndHitTest(150, 120), kHotNoHit);
  EXPECT_EQ(Block().Focus, 3);
}

TEST_F(HotAreas, EnableDisableFetchAndSetFocus) {
  ASSERT_EQ(OpenWindow(50, 50, 400, 300, "Commands"), kWinOpened);
  HotAreaRegister(100, 100, 200, 150);
  HotAreaRegister(100, 160, 200, 190, kAreaEnabled, 0);
  HotAreaBlock& block = Block();
  // Enable and disable find their area by its rectangle, here that of slot 2, and not by AreaId.
  block.Left = 100, block.Top = 160, block.Right = 200, block.Bottom = 190;
  EXPECT_EQ(HotAreasCommand(kHotDisable), kHotHit);
  EXPECT_EQ(Slot(2).State, kAreaDisabled);
  EXPECT_EQ(HotAreasCommand(kHotEnable), kHotHit);
  EXPECT_EQ(Slot(2).State, kAreaEnabled);
  block.Left = 1;
  EXPECT_EQ(HotAreasCommand(kHotDisable), kHotNoHit) << "no such area";

  // Fetch goes by slot number instead and fills the rectangle in, so the Left of 1 set above is
  // overwritten. NewLeft is set to 5 to show that fetch clears it.
  block.AreaId = 2;
  block.NewLeft = 5;
  EXPECT_EQ(HotAreasCommand(kHotFetch), kHotHit);
  EXPECT_EQ(block.Left, 100);
  EXPECT_EQ(block.Top, 160);
  EXPECT_EQ(block.Command, 1) << "the area's window level";
  EXPECT_EQ(block.Tag1, kAreaEnabled);
  EXPECT_EQ(block.Tag2, 0);
  EXPECT_EQ(block.NewLeft, 0);
  // 256 is one past the last slot; the failed fetch must leave the block's rectangle as it was.
  block.AreaId = 256;
  block.Left = 7;
  EXPECT_EQ(HotAreasCommand(kHotFetch), kHotNoHit);
  EXPECT_EQ(block.Left, 7);

  // With a NextFocus that is not positive the focus goes to position 1, and the old value 5 moves
  // to PrevFocus.
  Kernel().button_params.NextFocus = -3;
  block.Focus = 5;
  HotAreasCommand(kHotSetFocus);
  EXPECT_EQ(block.Focus, 1);
  EXPECT_EQ(block.PrevFocus, 5);
  EXPECT_EQ(block.Command, 0);
}

}  // namespace
}  // namespace cardora::ui::kernel
