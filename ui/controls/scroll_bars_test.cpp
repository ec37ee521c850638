// The scroll bars: the thumb's size and place, the keys, the arrows and the
// track with their repeat, the disabled bar, and the vertical twin.
#include "ui/controls/scroll_bars.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "ui/controls/controls_state.h"
#include "ui/kernel/hot_areas.h"
#include "ui/kernel/kernel_test_support.h"

namespace cardora::ui::controls {
namespace {

namespace keys = platform::keys;
using kernel::Kernel;
using kernel::kTrue;
// The colours the toolkit draws with (the defaults of the settings).
const screen::ColourScheme& colour_scheme = screen::Screen().colour_scheme;

// The bars in a window: the horizontal one at (100, 100), 200 long, the
// vertical one at (400, 100), 200 long. Along its length a bar has an arrow
// at 0-18, the track's outline at 19 and 180, the thumb's 160 pixels at
// 20-179 and the other arrow at 181-199; across it 0-18. Another control
// of the window lies at (200, 250)-(300, 300).
class ScrollBarTest : public kernel::testing::KernelTest {
 protected:
  // The base class comes first because the window is opened on the display it prepares. The
  // settings block is global, so it is reset both here and in TearDown; a switch left on by one
  // test would otherwise reach the next.
  void SetUp() override {
    KernelTest::SetUp();
    ControlsReset();
    ASSERT_EQ(OpenWindow(40, 40, 600, 400, "Scroll bars"), kernel::kWinOpened);
  }
  void TearDown() override {
    ControlsReset();
    KernelTest::TearDown();
  }

  // Both bars work on this one block: what a test writes through P() are the arguments of the next
  // call, and what it reads afterwards is what that call left.
  ScrollParams& P() { return Controls().scroll_params; }

  // Screen pixel of the point `along` pixels down the bar and `across` into it.
  static int X(bool vertical, int along, int across) {
    return vertical ? 400 + across : 100 + along;
  }
  static int Y(bool vertical, int along, int across) {
    return vertical ? 100 + along : 100 + across;
  }

  // Writes the position, the length along the bar and the range, and leaves the switches as the
  // last call left them. With the default range the thumb is 160 / (100 / 10) = 16 pixels long and
  // has 144 pixels to move over, so it starts at 20 + 1.44 x Value; the pixel numbers in the tests
  // rest on that.
  void Setup(bool vertical, float value, float min = 0, float max = 100) {
    P().Left = vertical ? 400 : 100;
    P().Top = 100;
    (vertical ? P().Height : P().Width) = 200;
    P().Value = value;
    P().Min = min;
    P().Max = max;
    P().PageSize = 10;
    P().SmallStep = 1;
    P().LargeStep = 10;
  }
  int16_t Call(bool vertical) { return vertical ? VScrollBar() : HScrollBar(); }

  // Draws and registers the bar, then the other control.
  void Place(bool vertical, float value) {
    // Drawing and registering are two calls. The reset after the first has already cleared
    // DrawBar, so only RegisterArea is on for the second.
    Setup(vertical, value);
    P().DrawBar = kTrue;
    EXPECT_EQ(Call(vertical), 0);
    P().RegisterArea = kTrue;
    EXPECT_EQ(Call(vertical), 0);
    // Registered after the bar, so the bar is area 1 and this control area 2; the tests tell by
    // Focus which of them has the focus.
    kernel::HotAreaRegister(200, 250, 300, 300);
    ASSERT_EQ(kernel::HotAreasCommand(kernel::kHotFindRun), 0);
    Kernel().hot_area_block.Focus = 1;
  }

  // The thumb's first and last pixel along the bar (its outline on the
  // middle line), -1 when none.
  std::pair<int, int> Thumb(bool vertical) {
    // The middle line crosses the thumb's box at its two end edges, so the first and last outline
    // pixels found are its ends. The scan keeps to 20-179 because the track's own outline at 19
    // and 180 has the same colour.
    std::pair<int, int> extent{-1, -1};
    for (int along = 20; along <= 179; ++along) {
      if (Pixel(X(vertical, along, 9), Y(vertical, along, 9)) != colour_scheme.Outlinecolr)
        continue;
      if (extent.first < 0) extent.first = along;
      extent.second = along;
    }
    return extent;
  }
};

class BothBars : public ScrollBarTest, public ::testing::WithParamInterface<bool> {};

std::string Orientation(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "Vertical" : "Horizontal";
}

TEST_P(BothBars, DrawsArrowsTrackAndThumbAndRegistersTheBar) {
  const bool vertical = GetParam();
  Place(vertical, 0);
  const kernel::HotAreaSlot& slot = Kernel().hot_area_table.Slots[1];
  // The vertical bar lies 300 pixels further right than the horizontal one. The far edges are Left
  // + 200 along the bar and Top + 19 across it, or the same turned round.
  EXPECT_EQ(slot.Left, 100 + (vertical ? 300 : 0));
  EXPECT_EQ(slot.Right, vertical ? 419 : 300);
  EXPECT_EQ(slot.Bottom, vertical ? 300 : 119);
  EXPECT_EQ(slot.State, kernel::kAreaEnabled);
  EXPECT_EQ(Pixel(X(vertical, 19, 9), Y(vertical, 19, 9)), colour_scheme.Outlinecolr);
  EXPECT_EQ(Pixel(X(vertical, 100, 9), Y(vertical, 100, 9)), colour_scheme.Scrollbarcolr);
  EXPECT_EQ(Pixel(X(vertical, 2, 2), Y(vertical, 2, 2)), colour_scheme.ButtonFace) << "arrow";
  EXPECT_EQ(Pixel(X(vertical, 197, 2), Y(vertical, 197, 2)), colour_scheme.ButtonFace);
  EXPECT_EQ(Thumb(vertical), std::make_pair(20, 35)) << "160 / (100 / 10) pixels";
  EXPECT_EQ(P().DrawBar, 0) << "reset";
  EXPECT_EQ(P().Value, 0) << "kept";
}

struct ThumbCase {
  const char* name;
  float max;
  float page_size;
  int length;
};

// GoogleTest finds this by argument lookup and prints the case by name in a failure instead of
// dumping the bytes of the struct.
void PrintTo(const ThumbCase& c, std::ostream* os) {
  *os << c.name;
}

class ThumbLength : public ScrollBarTest, public ::testing::WithParamInterface<ThumbCase> {};

TEST_P(ThumbLength, FollowsTheShareOfTheRangeShown) {
  const ThumbCase& c = GetParam();
  // The value stays at Min, so the thumb starts at 20 in each case and its last pixel alone tells
  // the length. For a PageSize of 25 that is 160 / (100 / 25) = 40 pixels, 20 to 59; for 3 it is
  // 4.8, raised to 8.
  Setup(false, 0, 0, c.max);
  P().PageSize = c.page_size;
  P().DrawBar = kTrue;
  EXPECT_EQ(HScrollBar(), 0);
  EXPECT_EQ(Thumb(false), std::make_pair(20, 20 + c.length - 1));
}

INSTANTIATE_TEST_SUITE_P(Table, ThumbLength,
                         ::testing::Values(ThumbCase{"PageSizeZeroIsOneAndEightPixelsAtLeast", 1000,
                                                     0, 8},
                                           ThumbCase{"AQuarter", 100, 25, 40},
                                           ThumbCase{"TooShortBecomesEight", 100, 3, 8},
                                           ThumbCase{"AllShownFillsTheTrack", 100, 100, 160},
                                           ThumbCase{"PageSizeAboveMaxIsMax", 100, 1000, 160},
                                           ThumbCase{"MaxZeroFillsTheTrack", 0, 0, 160}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScrollBarTest, ThumbPlaceFollowsTheValueWithinTheRange) {
  // Values outside the range are taken at its nearer end: 150 gives the same 164 as 100. With Min
  // equal to Max the thumb stays at 20. A range from -100 to 100 puts 0 in the middle: 20 + 100 x
  // 144 / 200 = 92.
  const struct {
    float value, min, max;
    int first;
  } cases[] = {
      {0, 0, 100, 20},   {100, 0, 100, 164}, {50, 0, 100, 92}, {150, 0, 100, 164},
      {-20, 0, 100, 20}, {50, 50, 50, 20},   {7, 50, 50, 20},  {0, -100, 100, 92},
  };
  for (const auto& c : cases) {
    Setup(false, c.value, c.min, c.max);
    P().DrawBar = kTrue;
    EXPECT_EQ(HScrollBar(), 0);
    EXPECT_EQ(Thumb(false).first, c.first) << c.value << " in " << c.min << ".." << c.max;
  }
}

TEST_F(ScrollBarTest, ADisabledBarIsDrawnInTheDialogColourAndIgnoresTheUser) {
  Setup(false, 50);
  P().Enabled = 0;
  P().DrawBar = kTrue;
  // Without this the reset would set Enabled back to -1 and the next call would meet an enabled
  // bar. KeepParams is cleared by the call that honours it, so it has to be set again before the
  // second call.
  P().KeepParams = kTrue;
  EXPECT_EQ(HScrollBar(), 0);
  EXPECT_EQ(CountColour(100, 100, 299, 118, colour_scheme.ActDialogBoxcolr), 200 * 19);
  EXPECT_EQ(P().KeepParams, 0);
  EXPECT_EQ(P().Enabled, 0) << "kept for that one call";
  P().DrawBar = 0;
  P().RegisterArea = kTrue;
  P().KeepParams = kTrue;
  EXPECT_EQ(HScrollBar(), 0);
  EXPECT_EQ(Kernel().hot_area_table.Slots[1].State, kernel::kAreaDisabled);

  // The kept block still has RegisterArea on; it is cleared so that the next call would go on to
  // wait for the user if the bar were enabled. A key and a press on the far arrow are ready, and
  // neither may change the value or the picture.
  P().RegisterArea = 0;
  const std::vector<uint8_t> before = Frame();
  display().PushKey(platform::BiosKey::FromCode(keys::kPgDn));
  PushPress(295, 109);
  EXPECT_EQ(HScrollBar(), 0);
  EXPECT_EQ(P().Value, 50);
  EXPECT_EQ(Frame(), before);
  EXPECT_EQ(P().Enabled, kTrue) << "the block reset after the call";
}

struct KeyCase {
  const char* name;
  float value;
  // Keys by what they do on the bar: {less} and {more} are Left and Right on
  // the horizontal bar, Up and Down on the vertical one; {across} the others.
  const char* script;
  int16_t result;
  float after;
  int16_t last_key;  // for results other than -2; {across}: -1
  int16_t focus;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

class ScrollKeys : public ScrollBarTest,
                   public ::testing::WithParamInterface<std::tuple<bool, KeyCase>> {};

// Each round searches from the start again, so the loop ends only if `to` does not contain `from`;
// the key names put in for the braces never do.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from))
    text.replace(at, from.size(), to);
  return text;
}

TEST_P(ScrollKeys, ChangeTheValueWithinTheRangeOrEndTheCall) {
  const auto& [vertical, c] = GetParam();
  Place(vertical, c.value);
  std::string script = Replaced(c.script, "{less}", vertical ? "Up" : "Left");
  script = Replaced(script, "{more}", vertical ? "Down" : "Right");
  script = Replaced(script, "{across}", vertical ? "Right" : "Down");
  const int16_t across_key = vertical ? keys::kRight : keys::kDown;
  // Taken before the call so that a case that leaves the value alone can show that the focus mark
  // was drawn over without a trace.
  const std::vector<uint8_t> before = Frame();
  // Cleared so that a key left by an earlier step cannot pass for the result of this call.
  Kernel().LastKey = 0;
  Script(script);
  EXPECT_EQ(Call(vertical), c.result);
  EXPECT_EQ(P().Value, c.after);
  if (c.result != kernel::kExitPressed) {
    EXPECT_EQ(Kernel().LastKey, c.last_key == -1 ? across_key : c.last_key);
  }
  EXPECT_EQ(Kernel().hot_area_block.Focus, c.focus);
  if (c.after == c.value) {
    EXPECT_EQ(Frame(), before) << "the focus mark is gone";
  }
  // Adding 0.5 before the cut to int rounds to the nearest pixel: for 49 the offset is 70.56,
  // which gives 71 and a thumb from 91 to 106.
  const int first = 20 + static_cast<int>(c.after / 100 * 144 + 0.5f);
  EXPECT_EQ(Thumb(vertical), std::make_pair(first, first + 15));
  EXPECT_EQ(display().Keyboard().Count(), 0);
}

// Each case runs on both bars. In NoChangeAtTheEndWaitsOn the first two keys cannot move a value
// that is already at Max, so the call goes on and only the third key ends it with -2.
INSTANTIATE_TEST_SUITE_P(
    Table, ScrollKeys,
    ::testing::Combine(
        ::testing::Bool(),
        ::testing::Values(KeyCase{"PageDownStopsAtMax", 95, "key PgDn\n", -2, 100, 0, 1},
                          KeyCase{"PageUpStopsAtMin", 5, "key PgUp\n", -2, 0, 0, 1},
                          KeyCase{"Less", 50, "key {less}\n", -2, 49, 0, 1},
                          KeyCase{"More", 50, "key {more}\n", -2, 51, 0, 1},
                          KeyCase{"Home", 50, "key Home\n", -2, 0, 0, 1},
                          KeyCase{"End", 50, "key End\n", -2, 100, 0, 1},
                          KeyCase{"NoChangeAtTheEndWaitsOn", 100, "key PgDn\nkey End\nkey {less}\n",
                                  -2, 99, 0, 1},
                          KeyCase{"TheOtherArrowKeysEnd", 50, "key {across}\n", -3, 50, -1, 1},
                          KeyCase{"Esc", 50, "key Esc\n", -3, 50, 27, 1},
                          KeyCase{"Tab", 50, "key Tab\n", 9, 50, 9, 2},
                          KeyCase{"ShiftTab", 50, "key ShiftTab\n", -15, 50, -15, 2},
                          KeyCase{"TheEndOfTheInputIsEsc", 50, "", -3, 50, 27, 1})),
    [](const auto& info) {
      // The orientation is part of the name because each case appears twice and GoogleTest wants
      // unique names.
      return std::string(std::get<1>(info.param).name) +
             (std::get<0>(info.param) ? "Vertical" : "Horizontal");
    });

TEST_P(BothBars, AnArrowHeldPastMousewaitRepeats) {
  const bool vertical = GetParam();
  Place(vertical, 0);
  const int wait = colour_scheme.Mousewait;
  ASSERT_EQ(wait, 8);
  // The button stays down across the following calls. The ticks are counted from this press, not
  // from the start of each call, and the clock readings below check that.
  PushPress(X(vertical, 190, 9), Y(vertical, 190, 9));  // the "more" arrow
  const int32_t pressed = display().Clock().Peek();
  EXPECT_EQ(Call(vertical), kernel::kExitPressed);
  EXPECT_EQ(P().Value, 1) << "the press itself steps at once";
  EXPECT_LT(display().Clock().Peek() - pressed, wait);

  EXPECT_EQ(Call(vertical), kernel::kExitPressed) << "still held";
  EXPECT_EQ(P().Value, 2);
  const int32_t repeated = display().Clock().Peek();
  EXPECT_GE(repeated - pressed, wait) << "not before Mousewait ticks";
  EXPECT_LE(repeated - pressed, wait + 1);

  EXPECT_EQ(Call(vertical), kernel::kExitPressed);
  EXPECT_EQ(P().Value, 3);
  EXPECT_LE(display().Clock().Peek() - repeated, 1) << "then once a tick";

  PushRelease();
  Script("key Esc\n");
  EXPECT_EQ(Call(vertical), kernel::kExitKey);
  EXPECT_EQ(P().Value, 3);
  const std::vector<uint8_t> after = Frame();
  // Drawing the whole bar afresh must give the same picture, so any trace of a pressed arrow or a
  // focus mark would show up as a difference.
  P().DrawBar = kTrue;
  EXPECT_EQ(Call(vertical), 0);
  EXPECT_EQ(Frame(), after) << "the arrow came up, the focus mark went";
}

TEST_P(BothBars, TheTrackStepsByLargeStepUntilTheThumbReachesThePointer) {
  const bool vertical = GetParam();
  Place(vertical, 0);
  PushPress(X(vertical, 100, 9), Y(vertical, 100, 9));
  float previous = 0;
  // The pointer is at 100. At 40 the thumb covers 78 to 93 and the track still steps; at 50 it
  // covers 92 to 107 and the loop breaks after five calls. The limit of ten only stops a bar that
  // would never get there.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(Call(vertical), kernel::kExitPressed);
    EXPECT_EQ(P().Value, previous + 10);
    previous = P().Value;
    // The thumb now lies under the pointer (at 20 + 1.44 x Value).
    if (Thumb(vertical).second >= 100) break;
  }
  EXPECT_EQ(P().Value, 50);
  // Twenty ticks are more than Mousewait, so a repeat would have come due by now if the thumb
  // under the pointer did not hold it back.
  Script("wait 20\nkey Esc\n");  // still held, the thumb under the pointer
  EXPECT_EQ(Call(vertical), kernel::kExitKey);
  EXPECT_EQ(P().Value, 50);
  PushRelease();

  Script("click " + std::to_string(X(vertical, 30, 9)) + " " + std::to_string(Y(vertical, 30, 9)) +
         "\n");
  EXPECT_EQ(Call(vertical), kernel::kExitPressed);
  EXPECT_EQ(P().Value, 40) << "before the thumb";
  EXPECT_EQ(Call(vertical), kernel::kExitKey) << "the click is over; the input ends";
}

TEST_P(BothBars, MouseOffTheBarGoesToTheHitTest) {
  const bool vertical = GetParam();
  Place(vertical, 50);
  // At 50 the thumb covers 92 to 107, so 96 is a point on it. The first two clicks must leave the
  // call waiting; the third lies in the other control and ends it.
  const std::string thumb = "click " + std::to_string(X(vertical, 96, 9)) + " " +
                            std::to_string(Y(vertical, 96, 9)) + "\n";
  Script(thumb + "click 500 350\nclick 250 270\n");
  EXPECT_EQ(Call(vertical), kernel::kExitNone) << "taken by the other control";
  EXPECT_EQ(Kernel().hot_area_block.Focus, 2);
  EXPECT_EQ(P().Value, 50) << "neither the thumb nor the empty window changes it";

  PushRelease();  // the click's release was still to come
  Kernel().RightButtonExit = kTrue;
  Script("click 250 270 right\n");
  EXPECT_EQ(Call(vertical), kernel::kExitRightClick);
  EXPECT_EQ(Kernel().RightButtonExit, 0);
}

INSTANTIATE_TEST_SUITE_P(Twins, BothBars, ::testing::Bool(), Orientation);

TEST_F(ScrollBarTest, KeepParamsKeepsTheBlockForOneCall) {
  Setup(false, 10);
  P().DrawThumb = kTrue;
  P().FocusMark = 0;
  P().KeepParams = kTrue;
  EXPECT_EQ(HScrollBar(), 0);
  EXPECT_EQ(P().DrawThumb, kTrue);
  EXPECT_EQ(P().FocusMark, 0);
  EXPECT_EQ(P().KeepParams, 0);
  // DrawThumb was kept, so this too is a drawing call and does not wait for input. KeepParams is 0
  // by now, so this call ends with the reset, which clears the switches but leaves the place and
  // the value.
  EXPECT_EQ(HScrollBar(), 0);
  EXPECT_EQ(P().DrawThumb, 0);
  EXPECT_EQ(P().FocusMark, kTrue);
  EXPECT_EQ(P().Left, 100);
  EXPECT_EQ(P().Value, 10);
}

}  // namespace
}  // namespace cardora::ui::controls
