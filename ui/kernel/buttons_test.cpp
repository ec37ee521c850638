// Push buttons, latching and icon buttons, the arrow buttons, and a window
// of buttons run by a focus loop.
#include "ui/kernel/buttons.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ui/kernel/hot_areas.h"
#include "ui/kernel/kernel_test_support.h"

namespace cardora::ui::kernel {
namespace {

// Gives each test an open window from (50, 50) to (450, 350), whose background of colour 15 the
// pixel checks rely on. Tests fill Kernel().button_params through P() and then call Button, which
// resets that block as it returns unless KeepParams is set. A flag needed by the next call must
// therefore be set again, while X and FontNo, for instance, survive.
class Buttons : public testing::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    // A fatal failure in SetUp makes googletest skip the test body, so no pixel is checked without
    // the window.
    ASSERT_EQ(OpenWindow(50, 50, 450, 350, "Buttons"), kWinOpened);
  }

  ButtonParams& P() { return Kernel().button_params; }

  // Draws and registers a button of the 8x14 font at x, y.
  void PlaceButton(int x, int y, const std::string& text, int16_t enabled = kTrue) {
    P().FontNo = 1;
    P().X = static_cast<int16_t>(x);
    P().Y = static_cast<int16_t>(y);
    P().DrawButton = kTrue;
    EXPECT_EQ(Button(text), 0);
    // The call above has reset DrawButton but kept the position and the font, so only the flags of
    // the registering call are set here. Enabled belongs to this call because it sets the state of
    // the registered area.
    P().RegisterArea = kTrue;
    P().Enabled = enabled;
    EXPECT_EQ(Button(text), 0);
    HotAreasCommand(kHotFindRun);
  }

  // Runs the button at x, y (its face 33 x 25 for "OK").
  int16_t Run(int x, int y, const std::string& text = "OK") {
    // The font is the one PlaceButton left in the block. Width and Height are normally 0 after the
    // reset, so they are worked out again from the text.
    P().X = static_cast<int16_t>(x);
    P().Y = static_cast<int16_t>(y);
    return Button(text);
  }
};

TEST_F(Buttons, OkInTheEightByFourteenFontIs32By24) {
  P().FontNo = 1;
  P().X = 100;
  P().Y = 100;
  P().DrawButton = kTrue;
  // Without KeepParams the reset at the end of the call would clear the sizes that Button writes
  // back, and the two checks below would read 0.
  P().KeepParams = kTrue;
  EXPECT_EQ(Button("OK"), 0);
  EXPECT_EQ(P().Width, 32);
  EXPECT_EQ(P().Height, 24);
  EXPECT_EQ(P().KeepParams, 0);
  // The corners are inclusive, so 100 to 132 by 100 to 124 is 33 x 25 = 825 pixels. The four
  // counts add up to that only when no pixel of the face has a colour other than 15, 7, 8 or 0.
  EXPECT_EQ(CountColour(100, 100, 132, 124, 15) + CountColour(100, 100, 132, 124, 7) +
                CountColour(100, 100, 132, 124, 8) + CountColour(100, 100, 132, 124, 0),
            33 * 25)
      << "the face, edges included";
  EXPECT_EQ(Pixel(133, 110), 15) << "the window's background beside it";
  EXPECT_EQ(Pixel(110, 125), 15);
  EXPECT_EQ(Pixel(101, 101), 15) << "white top-left edge";
  EXPECT_EQ(Pixel(131, 123), screen::Screen().colour_scheme.ButtonShadow)
      << "shadow bottom-right edge";
  EXPECT_EQ(Pixel(132, 124), screen::Screen().colour_scheme.ButtonFace);
  // The box is 16 x 14 pixels, the size of two characters of the 8x14 font, roughly where the
  // centred text lies.
  EXPECT_GT(CountColour(108, 106, 123, 119, 0), 20) << "the text, black";

  // DrawButton is still set from the kept block, so this call draws again instead of waiting for
  // input. KeepParams is now 0, so this time the block is reset.
  EXPECT_EQ(Button("OK"), 0);
  EXPECT_EQ(P().Width, 0) << "reset after the next call";
  EXPECT_EQ(P().DrawButton, 0);
  EXPECT_EQ(P().X, 100) << "kept";
  EXPECT_EQ(P().FontNo, 1);
}

// One way of ending the wait: the input script and what must hold afterwards. Keys without a
// character code show up in last_key as negative numbers, such as -59 for F1 and -75 for Left; a
// mouse click leaves 0.
struct RunCase {
  const char* name;
  const char* script;
  int16_t result;
  int16_t last_key;
  int16_t focus;  // Focus afterwards (three areas, the button the second)
};

// WithParamInterface only adds GetParam. TestWithParam would bring in a second googletest Test
// base beside the one the fixture already has.
class ButtonRun : public Buttons, public ::testing::WithParamInterface<RunCase> {};

TEST_P(ButtonRun, ExitCodesLastKeyAndTheFaceAsItWas) {
  const RunCase& c = GetParam();
  PlaceButton(60, 100, "A");
  PlaceButton(100, 100, "OK");
  PlaceButton(140, 100, "C");
  // The button under test sits between two neighbours, so that moving on (Focus 3) and moving back
  // (Focus 1) can be told apart from staying (Focus 2).
  Block().Focus = 2;
  // Taken before the run, when no focus rectangle is on the screen. Comparing with it afterwards
  // shows that whatever the wait drew has been taken away.
  const std::vector<uint8_t> before = Frame();
  Script(c.script);
  EXPECT_EQ(Run(100, 100), c.result);
  EXPECT_EQ(Kernel().LastKey, c.last_key);
  EXPECT_EQ(Block().Focus, c.focus);
  EXPECT_EQ(Frame(), before) << "press look, focus rectangle and all are gone";
  EXPECT_EQ(display().Keyboard().Count(), 0);
}

// The lambda at the end turns the name field into the test's name, so names must be unique and
// free of blanks and punctuation. ClickOnTheEdge uses the last pixel of the face, 100 + 32 and 100
// + 24, to pin down that edges count as inside.
INSTANTIATE_TEST_SUITE_P(
    Table, ButtonRun,
    ::testing::Values(
        RunCase{"Space", "key Space\n", kExitPressed, 32, 2},
        RunCase{"Enter", "key Enter\n", kExitPressed, 13, 2},
        RunCase{"Click", "click 110 110\n", kExitPressed, 0, 2},
        RunCase{"ClickOnTheEdge", "click 132 124\n", kExitPressed, 0, 2},
        RunCase{"Esc", "key Esc\n", kExitKey, 27, 2}, RunCase{"F1", "key F1\n", kExitKey, -59, 2},
        RunCase{"Left", "key Left\n", kExitKey, -75, 2},
        RunCase{"AltAlone", "key Alt\n", kExitKey, -1, 2},
        RunCase{"Tab", "key Tab\n", kExitTab, 9, 3},
        RunCase{"ShiftTab", "key ShiftTab\n", kExitShiftTab, -15, 1},
        RunCase{"OtherCharactersDropped", "type xy\nkey Enter\n", kExitPressed, 13, 2},
        RunCase{"ClickOnAnotherButton", "click 65 110\n", kExitNone, 0, 1},
        // Pressed, dragged off and let go elsewhere: nothing; the
        // button goes on waiting for the Enter.
        RunCase{"DraggedOff", "move 110 110\ndown\nmove 120 112\nmove 300 300\nup\nkey Enter\n",
                kExitPressed, 13, 2},
        // The end of the input (a close request) is taken as Esc.
        RunCase{"InputEnds", "wait 1\n", kExitKey, 27, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Buttons, ARightClickEndsItOnlyWithRightButtonExit) {
  PlaceButton(100, 100, "OK");
  Kernel().RightButtonExit = kTrue;
  Script("click 300 300 right\n");
  EXPECT_EQ(Run(100, 100), kExitRightClick);
  EXPECT_EQ(Kernel().RightButtonExit, 0);
  EXPECT_EQ(Block().MouseButtons, 0);
  // The first run has set RightButtonExit back to 0. The Enter ends this second wait, and its
  // different exit code shows that the right click did not.
  Script("click 300 300 right\nkey Enter\n");
  EXPECT_EQ(Run(100, 100), kExitPressed) << "without the switch a right click is ignored";
}

TEST_F(Buttons, WithReturnWhileHeldAHeldPressReturnsAtOnceUntilTheRelease) {
  PlaceButton(100, 100, "OK");
  const std::vector<uint8_t> before = Frame();
  // Only the press is queued; the button stays down until PushRelease, so each call in the loop
  // finds it held.
  PushPress(110, 110);
  for (int call = 0; call < 3; ++call) {
    // Set again for each call because the block is reset on return. What carries the press from
    // one call to the next is Kernel().ButtonPressed, not this flag.
    P().ReturnWhileHeld = kTrue;
    EXPECT_EQ(Run(100, 100), kExitNone) << "call " << call;
    EXPECT_EQ(Kernel().ButtonPressed, kTrue);
    EXPECT_EQ(Pixel(101, 101), screen::Screen().colour_scheme.Outlinecolr)
        << "the press look stays";
  }
  PushRelease();
  P().ReturnWhileHeld = kTrue;
  EXPECT_EQ(Run(100, 100), kExitPressed);
  EXPECT_EQ(Kernel().ButtonPressed, 0);
  EXPECT_EQ(Frame(), before);
}

// ButtonDraw draws the face Button draws, and carries on a press that
// Button began: while held it returns at once with the press look, and the
// release on the face is -2, the face as before.
TEST_F(Buttons, ButtonDrawDrawsTheFaceAndFinishesAPressButtonBegan) {
  // Sets the whole request anew for both routines, since Button resets the block and ButtonDraw
  // does not.
  const auto draw_at = [&](int x, int16_t (*call)(std::string_view)) {
    P().FontNo = 1;
    P().X = static_cast<int16_t>(x);
    P().Y = 100;
    P().DrawButton = kTrue;
    return call("OK");
  };
  EXPECT_EQ(draw_at(100, Button), 0);
  EXPECT_EQ(draw_at(200, ButtonDraw), 0);
  const std::vector<uint8_t> drawn = Frame();
  // A frame holds 640 bytes to a row, so pixel (x, y) is at y * 640 + x, and adding 100 reaches
  // the same point of the second face.
  for (int y = 100; y <= 124; ++y) {
    for (int x = 100; x <= 132; ++x)
      ASSERT_EQ(drawn[y * 640 + x + 100], drawn[y * 640 + x]) << x << "," << y;
  }
  // Two untouched areas would also compare equal, so this makes sure that a face was drawn at all.
  EXPECT_GT(CountColour(200, 100, 232, 124, screen::Screen().colour_scheme.ButtonFace), 0);

  PlaceButton(100, 100, "OK");
  const std::vector<uint8_t> before = Frame();
  PushPress(110, 110);
  P().ReturnWhileHeld = kTrue;
  ASSERT_EQ(Run(100, 100), kExitNone);
  ASSERT_EQ(Kernel().ButtonPressed, kTrue);
  P().FontNo = 1;
  P().X = P().Y = 100;
  P().ReturnWhileHeld = kTrue;
  EXPECT_EQ(ButtonDraw("OK"), 0) << "held";
  EXPECT_EQ(Pixel(101, 101), screen::Screen().colour_scheme.Outlinecolr);
  PushRelease();
  P().FontNo = 1;
  P().X = P().Y = 100;
  P().ReturnWhileHeld = kTrue;
  EXPECT_EQ(ButtonDraw("OK"), kExitPressed);
  EXPECT_EQ(Kernel().ButtonPressed, 0);
  EXPECT_EQ(Frame(), before);
  // ButtonPressed is 0 by now, so there is nothing to track, and ButtonDraw returns at once
  // instead of waiting as Button would.
  P().FontNo = 1;
  P().X = P().Y = 100;
  EXPECT_EQ(ButtonDraw("OK"), 0) << "no press under way";
}

TEST_F(Buttons, ThePressLookAndTheNormalLookGiveBackTheFace) {
  P().FontNo = 1;
  P().X = 100;
  P().Y = 100;
  P().Outline = kTrue;
  P().HotKey = 1;
  P().DrawButton = kTrue;
  Button("Delete");
  const std::vector<uint8_t> face = Frame();
  // The face as its tracker needs it, edges included. The width of 64 is six characters of 8
  // pixels plus 16, just as "OK" gets 2 x 8 + 16 = 32.
  const ButtonFace where{100, 100, 164, 124, screen::Screen().colour_scheme.ButtonFace, 0};
  PushPress(120, 110);
  ButtonParams& params = P();
  // Calls the tracker directly, with no registered area and no wait loop around it. The last
  // argument makes it return after one look at the mouse, so the press look can be examined while
  // the button is down.
  ASSERT_EQ(ButtonTrackPress(params, where, "Delete", true), PressOutcome::kHeld);
  EXPECT_NE(Frame(), face);
  EXPECT_EQ(Pixel(101, 101), screen::Screen().colour_scheme.Outlinecolr);
  EXPECT_EQ(Pixel(163, 110), screen::Screen().colour_scheme.ButtonFace)
      << "the right inner edge in the face colour";
  // The interior moved one pixel right and down.
  EXPECT_EQ(Pixel(121, 111), face[110 * 640 + 120]);
  PushRelease();
  EXPECT_EQ(ButtonTrackPress(params, where, "Delete", true), PressOutcome::kReleasedOnFace);
  EXPECT_EQ(Frame(), face);
}

TEST_F(Buttons, ALatchingButtonSwitchesOnEachCompletedPress) {
  PlaceButton(100, 100, "OK");
  // Latch survives the reset after each call, which lets the runs below switch it from -2 to -1
  // and back without setting it again.
  P().Latch = -2;
  P().DrawButton = kTrue;
  Run(100, 100);
  const std::vector<uint8_t> up = Frame();
  Script("key Enter\n");
  EXPECT_EQ(Run(100, 100), kExitPressed);
  // The inverse of a colour is 15 minus its number: black 0 turns into 15 and grey 7 into 8. The
  // edge at (101, 101) is only 1 pixel in, outside the inverted interior.
  EXPECT_EQ(P().Latch, -1);
  // State -1: the interior (2 pixels in) in inverted colours.
  for (auto [x, y] : {std::pair{103, 103}, std::pair{110, 112}, std::pair{130, 122}})
    EXPECT_EQ(Pixel(x, y), 15 - up[y * 640 + x]) << x << ", " << y;
  EXPECT_EQ(Pixel(101, 101), up[101 * 640 + 101]) << "the edges stay";
  Script("click 110 110\n");
  EXPECT_EQ(Run(100, 100), kExitPressed);
  EXPECT_EQ(P().Latch, -2);
  EXPECT_EQ(Frame(), up);
}

TEST_F(Buttons, AnIconButtonShowsItsIcon) {
  P().X = 100;
  P().Y = 100;
  P().Width = 60;
  P().Height = 40;
  P().Icon = kTrue;
  P().IconFile = "arw01lt.icn";
  P().IconDX = 5;
  P().IconDY = 5;
  P().DrawButton = kTrue;
  Button("");
  int16_t width = 0, height = 0, kind = 0;
  // Must be read before the icon is shown again below, as it reports on the last icon shown. A
  // width of 0 stands for an icon that was not found.
  screen::IconLastSize(width, height, kind);
  ASSERT_GT(width, 0) << "the icon was found (icon path, then the data directory)";
  std::vector<uint8_t> on_button;
  screen::ScreenGet(105, 105, 105 + width - 1, 105 + height - 1, on_button);
  // A second copy on the bare window serves as the reference. It matches the one on the button
  // only when IconDX and IconDY put that one exactly at 100 + 5.
  screen::IconShow("arw01lt.icn", 300, 200, int16_t{0});
  std::vector<uint8_t> alone;
  screen::ScreenGet(300, 200, 300 + width - 1, 200 + height - 1, alone);
  EXPECT_EQ(on_button, alone);
  EXPECT_EQ(P().IconFile, "") << "reset to blank";
  EXPECT_EQ(P().Icon, 0);
}

TEST_F(Buttons, NextFocusMovesTheFocusAfterAPress) {
  PlaceButton(60, 100, "A");
  PlaceButton(100, 100, "OK");
  PlaceButton(140, 100, "C");
  Block().Focus = 2;
  P().NextFocus = 3;
  Script("key Enter\n");
  EXPECT_EQ(Run(100, 100), kExitPressed);
  EXPECT_EQ(Block().Focus, 3);
  EXPECT_EQ(P().NextFocus, 0);
  Block().Focus = 2;
  P().NextFocus = 1;
  // The point (300, 300) is on no button, so the new Focus can only come from NextFocus. That
  // field was cleared by the first run and is set again above.
  Script("click 300 300\n");
  EXPECT_EQ(Run(100, 100), kExitNone) << "a click off the face";
  EXPECT_EQ(Block().Focus, 1);
}

TEST_F(Buttons, ADisabledButtonIsSkippedByTab) {
  PlaceButton(60, 100, "A");
  PlaceButton(100, 100, "OK", 0);
  PlaceButton(140, 100, "C");
  // Slots is indexed by area number, so the second button placed is Slots[2].
  EXPECT_EQ(Kernel().hot_area_table.Slots[2].State, kAreaDisabled);
  Block().Focus = 1;
  FocusNext();
  EXPECT_EQ(Block().Focus, 3);
}

TEST_F(Buttons, AFocusFrameIsDrawnWhileWaitingAndGoneAfterwards) {
  PlaceButton(100, 100, "OK");
  const std::vector<uint8_t> before = Frame();
  // The frame makes Button draw the face 1 pixel smaller while it waits, so an unchanged screen
  // afterwards means that the face was drawn again at full size.
  P().FocusFrame = kTrue;
  Script("key Enter\n");
  EXPECT_EQ(Run(100, 100), kExitPressed);
  EXPECT_EQ(P().FocusFrame, 0);
  EXPECT_EQ(Frame(), before);
}

TEST_F(Buttons, ArrowButtonsShowTheirIconAndTrackAPress) {
  screen::Screen().colour_scheme.ButtonFace = 7;
  P().X = 11;  // the caller's block is left alone
  struct Arrow {
    int16_t (*routine)(int, int, int16_t);
    const char* icon;
  };
  int y = 100;
  for (const Arrow& arrow :
       {Arrow{ArrowButtonDown, kArrowDownIcon}, Arrow{ArrowButtonLeft, kArrowLeftIcon},
        Arrow{ArrowButtonRight, kArrowRightIcon}, Arrow{ArrowButtonUp, kArrowUpIcon}}) {
    EXPECT_EQ(arrow.routine(100, y, -1), 0);
    EXPECT_EQ(Pixel(100, y), screen::Screen().colour_scheme.Outlinecolr) << arrow.icon;
    // The last pixel of a 19 pixel button is at offset 18, so 118 still carries the outline and
    // 119 must not.
    EXPECT_EQ(Pixel(118, y + 18), screen::Screen().colour_scheme.Outlinecolr) << "19 x 19";
    EXPECT_NE(Pixel(119, y + 18), screen::Screen().colour_scheme.Outlinecolr);
    int16_t width = 0, height = 0, kind = 0;
    screen::IconLastSize(width, height, kind);
    ASSERT_GT(width, 0) << arrow.icon;
    std::vector<uint8_t> on_button, alone;
    screen::ScreenGet(105, y + 5, 105 + width - 1, y + 5 + height - 1, on_button);
    screen::IconShow(arrow.icon, 300, 300, int16_t{0});
    screen::ScreenGet(300, 300, 300 + width - 1, 300 + height - 1, alone);
    EXPECT_EQ(on_button, alone) << arrow.icon;
    // A step of 30 keeps the buttons, 19 pixels high, from overlapping.
    y += 30;
  }
  EXPECT_EQ(P().X, 11);

  const std::vector<uint8_t> before = Frame();
  // The press lands on the down arrow, the first one drawn, at (100, 100). Mode 0 then tracks it
  // over three calls: held, held, released.
  PushPress(110, 110);
  EXPECT_EQ(ArrowButtonDown(100, 100, 0), 0);
  EXPECT_EQ(Kernel().ButtonPressed, kTrue);
  EXPECT_EQ(ArrowButtonDown(100, 100, 0), 0);
  EXPECT_EQ(Kernel().ButtonPressed, kTrue);
  PushRelease();
  EXPECT_EQ(ArrowButtonDown(100, 100, 0), 0);
  EXPECT_EQ(Kernel().ButtonPressed, 0);
  EXPECT_EQ(Frame(), before);
  EXPECT_EQ(ArrowButtonDown(100, 100, 0), 0) << "no press: nothing to track";
}

// The card screen's way: run the control that Focus names, act on its exit
// code, run the next one.
TEST_F(Buttons, AWindowOfThreeButtonsRunByAFocusLoop) {
  const std::vector<std::pair<int, const char*>> buttons = {{60, "A"}, {100, "OK"}, {140, "C"}};
  for (const auto& [x, text] : buttons)
    PlaceButton(x, 100, text);
  Block().Focus = 1;
  Script(
      "key Tab\n"
      "key Tab\n"
      "key Tab\n"
      "key ShiftTab\n"
      "click 150 110\n"
      "key Enter\n"
      "click 70 110\n"
      "key Space\n"
      "key Esc\n");
  std::vector<std::pair<int, int>> seen;  // exit code, Focus afterwards
  // The limit of 20 rounds ends the test even if the Esc is never reported; ten rounds are
  // expected.
  for (int i = 0; i < 20; ++i) {
    const int16_t focus = Block().Focus;
    // Focus is used as an index below, so a value outside 1 to 3 has to stop the test here.
    ASSERT_GE(focus, 1);
    ASSERT_LE(focus, 3);
    const auto& [x, text] = buttons[static_cast<std::size_t>(focus - 1)];
    const int16_t result = Run(x, 100, text);
    seen.emplace_back(result, Block().Focus);
    if (result == kExitKey) break;
  }
  // Nine lines of input give ten results, because the click at (70, 110) counts twice. It first
  // ends the run of "C" with kExitNone and moves Focus to 1, and then the run of "A" takes the
  // same click as its press. Tab from 3 wraps round to 1 and Shift+Tab from 1 to 3.
  const std::vector<std::pair<int, int>> expected = {
      {kExitTab, 2},     {kExitTab, 3},  {kExitTab, 1},     {kExitShiftTab, 3}, {kExitPressed, 3},
      {kExitPressed, 3}, {kExitNone, 1}, {kExitPressed, 1}, {kExitPressed, 1},  {kExitKey, 1}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(Kernel().LastKey, 27);
}

}  // namespace
}  // namespace cardora::ui::kernel
