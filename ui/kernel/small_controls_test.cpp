// Check boxes and radio marks, the combo box's drop-down button and the
// progress bar.
#include "ui/kernel/small_controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/kernel/buttons.h"
#include "ui/kernel/hot_areas.h"
#include "ui/kernel/kernel_test_support.h"
#include "ui/screen/picture_show.h"
#include "ui/screen/text_drawing.h"

namespace cardora::ui::kernel {
namespace {

// Both coordinates matter to the expected numbers: 104 is a multiple of 8, so the label's text
// column comes out whole, and every pixel or click below is worked out from this corner.
constexpr int kBoxX = 104;
constexpr int kBoxY = 100;

class SmallControls : public testing::KernelTest {
 protected:
  // Opens the window in which the controls are placed. A fatal assertion here keeps the test body
  // from running, so no test goes on to read pixels of a window that failed to open.
  void SetUp() override {
    KernelTest::SetUp();
    ASSERT_EQ(OpenWindow(40, 40, 520, 400, "Small controls"), kWinOpened);
  }

  // The parameter block shared by the controls: a test writes the position and options into it
  // before a call and reads results such as Marked back from the same fields afterwards. Position
  // and options are written anew for each CheckBox, RadioMark or Button call.
  ButtonParams& P() { return Kernel().button_params; }
  int Face() const { return screen::Screen().colour_scheme.ButtonFace; }
  int Mark() const { return screen::Screen().colour_scheme.ChkBoxcolr; }

  // Three areas in the window: a button left of the box, the box, a button
  // right of it; the box has the focus (2).
  void PlaceBoxBetweenButtons(int16_t marked = 0) {
    // The order of registering gives the area numbers: this button is 1, the box 2 and the button
    // at x = 300 is 3. The focus values in the wait table rest on this order.
    PlaceButton(50, 100);
    P().X = kBoxX;
    P().Y = kBoxY;
    P().Marked = marked;
    P().DrawButton = kTrue;
    P().RegisterArea = kTrue;
    EXPECT_EQ(CheckBox("Option"), kExitNone);
    PlaceButton(300, 100);
    // Runs after the last registration, and Focus is written after it, so the value 2 stands
    // whatever the command leaves there.
    HotAreasCommand(kHotFindRun);
    Block().Focus = 2;
  }
  void PlaceButton(int x, int y) {
    P().X = static_cast<int16_t>(x);
    P().Y = static_cast<int16_t>(y);
    P().DrawButton = kTrue;
    P().RegisterArea = kTrue;
    EXPECT_EQ(Button("B"), kExitNone);
  }
  // Sets neither DrawButton nor RegisterArea, so the call waits for input on the box that
  // PlaceBoxBetweenButtons has drawn and registered. The script must be loaded before the call,
  // and the new state is read from Marked after it.
  int16_t RunBox(int16_t marked, int16_t no_uncheck = 0) {
    P().X = kBoxX;
    P().Y = kBoxY;
    P().Marked = marked;
    P().NoUncheck = no_uncheck;
    return CheckBox("Option");
  }
  // The square mark (Bevel 2) fills (x + 5, y + 5) to (x + 8, y + 8).
  int MarkPixel() const { return Pixel(kBoxX + 6, kBoxY + 6); }
};

TEST_F(SmallControls, APressSwitchesTheMarkUnlessNoUncheckKeepsAMarkedBox) {
  PlaceBoxBetweenButtons();
  Script("click 110 106\n");
  EXPECT_EQ(RunBox(0), kExitPressed);
  EXPECT_EQ(P().Marked, kTrue) << "the new state is left for the caller";
  EXPECT_EQ(MarkPixel(), Mark());
  Script("click 110 106\n");
  // Marked from the first press goes straight back in, as a calling loop would do it: 0 becomes
  // kTrue, then kTrue becomes 0, and the pixel turns from the mark's colour to the face.
  EXPECT_EQ(RunBox(P().Marked), kExitPressed) << "a second press";
  EXPECT_EQ(P().Marked, 0);
  EXPECT_EQ(MarkPixel(), Face());

  Script("click 110 106\n");
  // A press on a box that may not be unmarked is still reported as kExitPressed, so a caller has
  // to look at Marked and not at the exit code to learn whether anything changed.
  EXPECT_EQ(RunBox(kTrue, kTrue), kExitPressed);
  EXPECT_EQ(P().Marked, kTrue) << "NoUncheck: a marked box stays marked";
  EXPECT_EQ(MarkPixel(), Mark());
  EXPECT_EQ(P().NoUncheck, 0) << "reset after the call";
  // NoUncheck is passed again because the call before has put it back to 0.
  Script("click 110 106\n");
  EXPECT_EQ(RunBox(0, kTrue), kExitPressed);
  EXPECT_EQ(P().Marked, kTrue) << "NoUncheck still marks an unmarked box";
}

TEST_F(SmallControls, APressDraggedOffTheBoxSwitchesNothing) {
  PlaceBoxBetweenButtons();
  // The button goes down on the box but comes up at (200, 200), outside it, so the wait goes on
  // without a press. Esc then ends it, which is why the result is kExitKey.
  Script("move 110 106\ndown\nmove 200 200\nup\nkey Esc\n");
  EXPECT_EQ(RunBox(0), kExitKey);
  EXPECT_EQ(P().Marked, 0);
  EXPECT_EQ(MarkPixel(), Face());
}

// One way to end the wait and the state expected after it. In last_key plain keys have their
// character code (Tab 9, Esc 27), keys without a character a negative code (F1 -59), and an exit
// by the mouse leaves 0.
struct WaitCase {
  const char* name;
  const char* script;
  int16_t result;
  int16_t last_key;
  int16_t focus;
  int16_t marked;  // afterwards, from unmarked
};

class CheckBoxWait : public SmallControls, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(CheckBoxWait, ExitCodesFocusAndMark) {
  const WaitCase& c = GetParam();
  PlaceBoxBetweenButtons();
  // Taken after the controls are drawn and before the wait shows its focus rectangle, so an equal
  // frame afterwards proves that the rectangle was removed without a trace.
  const std::vector<uint8_t> before = Frame();
  Script(c.script);
  // Set for every row, though just one clicks the right button, so the later check shows that each
  // kind of exit puts it back to 0.
  Kernel().RightButtonExit = kTrue;
  EXPECT_EQ(RunBox(0), c.result);
  EXPECT_EQ(Kernel().LastKey, c.last_key);
  EXPECT_EQ(Block().Focus, c.focus);
  EXPECT_EQ(P().Marked, c.marked);
  EXPECT_EQ(Kernel().RightButtonExit, 0);
  // An empty keyboard buffer means the wait consumed the typed keys, the dropped letters as well,
  // and nothing is left over for the next control.
  EXPECT_EQ(display().Keyboard().Count(), 0);
  // The Space row is left out of the comparison, since its new mark rightly changes the picture.
  if (c.marked == 0) {
    EXPECT_EQ(Frame(), before) << "the focus rectangle is gone";
  }
}

// Moving on gives kExitNone with the new focus already set: from 2, Tab goes to 3 and ShiftTab to
// 1. The click at (310, 110) lands on area 3. The label starts at x = 128, outside the box, so the
// click at (140, 108) does nothing and Esc has to end that row. A script that runs out ends the
// wait as Esc does, with 27.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckBoxWait,
    ::testing::Values(WaitCase{"Space", "key Space\n", kExitKey, 32, 2, kTrue},
                      WaitCase{"Tab", "key Tab\n", kExitNone, 9, 3, 0},
                      WaitCase{"ShiftTab", "key ShiftTab\n", kExitNone, -15, 1, 0},
                      WaitCase{"Esc", "key Esc\n", kExitKey, 27, 2, 0},
                      WaitCase{"Enter", "key Enter\n", kExitKey, 13, 2, 0},
                      WaitCase{"F1", "key F1\n", kExitKey, -59, 2, 0},
                      WaitCase{"OtherCharactersDropped", "type ab\nkey Esc\n", kExitKey, 27, 2, 0},
                      WaitCase{"ClickOnAnotherArea", "click 310 110\n", kExitNone, 0, 3, 0},
                      WaitCase{"ClickOnTheLabel", "click 140 108\nkey Esc\n", kExitKey, 27, 2, 0},
                      WaitCase{"RightClick", "click 200 300 right\n", kExitRightClick, 0, 2, 0},
                      WaitCase{"InputEnds", "wait 1\n", kExitKey, 27, 2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SmallControls, TheThreeMarkStyles) {
  // The pixel offsets are counted from the box's top left corner, as in MarkPixel.
  struct Style {
    int16_t bevel;
    std::vector<std::pair<int, int>> marked;  // pixels of the mark
  };
  const std::vector<Style> styles = {
      {kCheckMarkTick, {{3, 6}, {5, 8}, {8, 5}, {10, 4}}},
      {kCheckMarkSquare, {{5, 5}, {8, 8}, {6, 7}}},
      {kCheckMarkCross, {{4, 4}, {9, 9}, {4, 9}, {9, 4}}},
  };
  // Each style is drawn marked and then unmarked over the same spot, so the second half shows that
  // the old mark is painted out and leaves no pixel of these behind.
  for (const Style& style : styles) {
    P().X = kBoxX;
    P().Y = kBoxY;
    P().Bevel = style.bevel;
    P().Marked = kTrue;
    P().DrawButton = kTrue;
    CheckBox("");
    for (auto [dx, dy] : style.marked)
      EXPECT_EQ(Pixel(kBoxX + dx, kBoxY + dy), Mark()) << style.bevel << ": " << dx << ", " << dy;
    // The mark drawn over in the face colour.
    P().X = kBoxX;
    P().Y = kBoxY;
    P().Bevel = style.bevel;
    P().Marked = 0;
    P().ShowPressed = kTrue;
    CheckBox("");
    for (auto [dx, dy] : style.marked)
      EXPECT_EQ(Pixel(kBoxX + dx, kBoxY + dy), Face()) << style.bevel << ": " << dx << ", " << dy;
  }
  // ShowPressed on a marked box is tried with the tick alone. The pixel at (8, 7) is not in the
  // table above because the tick's last line is dark grey there and not in the mark's colour.
  P().Bevel = kCheckMarkTick;
  P().Marked = kTrue;
  P().ShowPressed = kTrue;
  CheckBox("");
  EXPECT_EQ(Pixel(kBoxX + 8, kBoxY + 7), screen::Screen().named_colours.DarkGrey)
      << "the tick's last line";
}

TEST_F(SmallControls, LabelOutlineAndFrame) {
  P().X = kBoxX;
  P().Y = kBoxY;
  P().Outline = kTrue;
  P().FrameStyle = -1;
  P().HotKey = 1;
  P().DrawButton = kTrue;
  CheckBox("Ab");
  // For "Ab" l is 32, so the outline runs from (100, 96) to (148, 118).
  const int l = 2 * 8 + 16;  // label length x CharWidth + CharHeight
  const int outline = screen::Screen().colour_scheme.Outlinecolr;
  EXPECT_EQ(Pixel(kBoxX - 4, kBoxY - 4), outline);
  EXPECT_EQ(Pixel(kBoxX + l + 12, kBoxY + 18), outline);
  // The frame lies one pixel outside the outline, at x = 99 and x = 149 and at y = 119. Dark on
  // the left with white on the right and below is what FrameStyle -1 gives.
  EXPECT_EQ(Pixel(kBoxX - 5, kBoxY + 10), screen::Screen().named_colours.DarkGrey) << "sunken";
  EXPECT_EQ(Pixel(kBoxX + l + 13, kBoxY + 10), screen::Screen().named_colours.White);
  EXPECT_EQ(Pixel(kBoxX + 20, kBoxY + 19), screen::Screen().named_colours.White);
  // The label at text column 104 / 8 + 4 = 17 (x = 128), y = Y + 0 (a
  // Height of 0 counts as the box's 13), hot key underlined in black.
  std::vector<uint8_t> label, expected;
  // Two characters of 8 by 16 pixels, hence 128 to 143 and 100 to 115.
  screen::ScreenGet(128, kBoxY, 143, kBoxY + 15, label);
  // The expected picture comes from the text routine itself, drawn on a free part of the window.
  // Transparent text leaves the background as it is, so the comparison needs the same colour under
  // both places.
  screen::Screen().draw_state.TextTransparent = kTrue;
  screen::DrawTextXY(300, 300, "Ab", 1, 0);
  screen::ScreenGet(300, 300, 315, 315, expected);
  EXPECT_EQ(label, expected);
  EXPECT_EQ(P().FrameStyle, 0) << "reset";
}

TEST_F(SmallControls, TheRadioMarksCirclesAndDot) {
  // The mark fills a square of 15 pixels, X to X + 14, so its centre is 7 from the corner.
  const int cx = kBoxX + 7, cy = kBoxY + 7;
  P().X = kBoxX;
  P().Y = kBoxY;
  P().BoxKind = kBoxRadio;
  P().Marked = kTrue;
  P().DrawButton = kTrue;
  CheckBox("");
  const int outline = screen::Screen().colour_scheme.Outlinecolr;
  for (auto [x, y] :
       {std::pair{cx, cy - 7}, std::pair{cx + 7, cy}, std::pair{cx, cy + 7}, std::pair{cx - 7, cy}})
    EXPECT_EQ(Pixel(x, y), outline) << "the outline circle of radius 7 at " << x << ", " << y;
  // Angles run anticlockwise from the right, so 90 degrees is above the centre and 180 to its
  // left.
  EXPECT_EQ(Pixel(cx, cy - 5), screen::Screen().named_colours.White) << "the arc at 90 degrees";
  EXPECT_EQ(Pixel(cx - 5, cy), screen::Screen().named_colours.White) << "at 180 degrees";
  for (auto [x, y] :
       {std::pair{cx, cy}, std::pair{cx + 3, cy}, std::pair{cx, cy - 3}, std::pair{cx - 2, cy + 2}})
    EXPECT_EQ(Pixel(x, y), Mark()) << "the dot of radius 3 at " << x << ", " << y;
  // The distance from the centre is the root of 29, about 5.4, which is beyond the dot's radius of
  // 3 and inside the outline's 7.
  EXPECT_EQ(Pixel(cx + 5, cy - 2), Face()) << "between dot and outline, the face";

  // Unmarked on a white face: the dot in the face colour, the grey arc shows.
  P().X = kBoxX;
  P().Y = kBoxY;
  // Two colours in one number: the low byte is 0 and the high byte 15, which is the face colour
  // the pixels below are compared with.
  P().Colour = 0 + 256 * 15;
  P().Marked = 0;
  P().DrawButton = kTrue;
  // No BoxKind is set for this call, while the drawing above asks CheckBox for kBoxRadio; both
  // ways lead to the same round mark.
  RadioMark("");
  EXPECT_EQ(Pixel(cx, cy), 15);
  EXPECT_EQ(Pixel(cx, cy + 5), screen::Screen().named_colours.LightGrey) << "the arc at 270";
  EXPECT_EQ(Pixel(cx, cy - 5), 15) << "the white arc on the white face";
}

TEST_F(SmallControls, APressOnTheRadioMarkCountsInItsSquare) {
  PlaceButton(50, 100);
  P().X = kBoxX;
  P().Y = kBoxY;
  P().BoxKind = kBoxRadio;
  P().DrawButton = kTrue;
  P().RegisterArea = kTrue;
  RadioMark("One");
  HotAreasCommand(kHotFindRun);
  Block().Focus = 2;
  const std::vector<uint8_t> before = Frame();
  // (118, 114) is X + 14, Y + 14, almost 10 pixels from the centre and so outside the circle of
  // radius 7. It counts as a press because the whole square is the area.
  Script("click 118 114\n");  // the square's far corner
  P().X = kBoxX;
  P().Y = kBoxY;
  P().NoUncheck = kTrue;
  EXPECT_EQ(RadioMark("One"), kExitPressed);
  EXPECT_EQ(P().Marked, kTrue);
  EXPECT_EQ(Pixel(kBoxX + 7, kBoxY + 7), Mark());
  // The point one pixel in from the corner is also outside the circle. It is looked up in the old
  // frame as y * 640 + x, one byte a pixel.
  EXPECT_EQ(Pixel(kBoxX + 1, kBoxY + 1), before[(kBoxY + 1) * 640 + kBoxX + 1])
      << "no press look of a square face";
}

TEST_F(SmallControls, TheComboButtonShowsItsIconAndJoinsASunkenField) {
  const int x = 200, y = 100;
  P().FrameStyle = -1;
  // With -1 as the last argument the button is drawn and registered and the call returns at once;
  // the next test passes 0 to wait for input.
  EXPECT_EQ(ComboButton(x, y, -1), kExitNone);
  const int outline = screen::Screen().colour_scheme.Outlinecolr;
  EXPECT_EQ(Pixel(x, y), outline);
  EXPECT_EQ(Pixel(x + 19, y + 20), outline) << "19 x 20";
  EXPECT_EQ(Pixel(x + 5, y - 1), screen::Screen().named_colours.DarkGrey) << "edge lines";
  EXPECT_EQ(Pixel(x + 20, y + 10), screen::Screen().named_colours.White);
  EXPECT_EQ(Pixel(x + 5, y + 21), screen::Screen().named_colours.White);
  std::vector<uint8_t> on_button, alone;
  int16_t width = 0, height = 0, kind = 0;
  // Asked right after the button is drawn, before the test shows an icon itself, so that the size
  // belongs to the button's icon. A width of 0 would make the rectangles below meaningless, hence
  // the assertion.
  screen::IconLastSize(width, height, kind);
  ASSERT_GT(width, 0) << kComboIcon;
  screen::ScreenGet(x + 5, y + 6, x + 5 + width - 1, y + 6 + height - 1, on_button);
  screen::IconShow(kComboIcon, 400, 300, int16_t{0});
  screen::ScreenGet(400, 300, 400 + width - 1, 300 + height - 1, alone);
  EXPECT_EQ(on_button, alone);
  // The areas are counted from 1: this button has Slots[1] and the disabled one below Slots[2].
  EXPECT_EQ(Kernel().hot_area_table.Slots[1].TabStop, 0) << "not a tab stop";

  // Disabled: the other icon, no edge lines without a sunken field.
  P().Enabled = 0;
  EXPECT_EQ(ComboButton(x, 200, -1), kExitNone);
  screen::ScreenGet(x + 5, 206, x + 5 + width - 1, 206 + height - 1, on_button);
  screen::IconShow(kComboDisabledIcon, 400, 300, int16_t{0});
  screen::ScreenGet(400, 300, 400 + width - 1, 300 + height - 1, alone);
  EXPECT_EQ(on_button, alone);
  EXPECT_NE(Pixel(x + 5, 199), screen::Screen().named_colours.DarkGrey);
  EXPECT_EQ(Kernel().hot_area_table.Slots[2].State, kAreaDisabled);
}

// The areas are the field 1, the combo button 2 and the plain button 3. A click on area 3 ends the
// wait but moves the focus to 1, unlike the check box, where the same click gives the focus to the
// area clicked.
TEST_F(SmallControls, ThePressedComboButtonKeepsItsFocusAndAClickElsewhereGoesToTheField) {
  // The field before the button, as a combo box registers them.
  HotAreaRegister(100, 100, 190, 120);
  ComboButton(200, 100, -1);
  PlaceButton(300, 100);
  HotAreasCommand(kHotFindRun);
  Block().Focus = 2;
  Script("click 210 110\n");
  EXPECT_EQ(ComboButton(200, 100, 0), kExitPressed);
  EXPECT_EQ(Block().Focus, 2);
  Script("click 310 110\n");
  EXPECT_EQ(ComboButton(200, 100, 0), kExitNone);
  EXPECT_EQ(Block().Focus, 1) << "NextFocus, the field";
  EXPECT_EQ(P().NextFocus, 0) << "reset";
}

// A total of 0 leaves no share to work out, so the call has to report it before it touches the
// screen, frame included.
TEST_F(SmallControls, AProgressBarWithoutTotalDrawsNothing) {
  const std::vector<uint8_t> before = Frame();
  EXPECT_EQ(ProgressBar(100, 100, 200, 0, 0, 2 + 256 * 4, 14 + 256 * 13, -1), kProgressNoTotal);
  EXPECT_EQ(Frame(), before);
}

// The pixels of `colour` in the rectangle, as a picture of 0s and 1s.
std::vector<bool> ColourMask(const std::vector<uint8_t>& frame, int x1, int y1, int x2, int y2,
                             int colour) {
  // Keeps just the pixels of one colour, row by row. The bar and the comparison text have
  // different backgrounds, so comparing whole pixels would fail even where the text is the same.
  std::vector<bool> mask;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      mask.push_back(frame[y * 640 + x] == colour);
  return mask;
}

TEST_F(SmallControls, AProgressBarShowsItsShareAndThePercentage) {
  // The filled part ends at x + width * percent / 100, with the percentage already rounded: 33
  // gives column 166 and a split of 167, 67 gives 234 and 235, 100 gives 300 and 301.
  struct Case {
    float done;
    float total;
    const char* text;
    int text_colour;
    int split;  // first column of the empty colour
  };
  // The text starts at x = 192. At 33% the split is left of it, so it stands on the empty part in
  // 13, the high byte of the text colours; at 67% and 100% it stands on the filled part in 14, the
  // low byte.
  const int x = 100, y = 100, width = 200;
  for (const Case& c :
       {Case{1, 3, "33%", 13, 167}, Case{3, 3, "100%", 14, 301}, Case{2, 3, "67%", 14, 235}}) {
    display().Graphics().Clear(15);
    EXPECT_EQ(ProgressBar(x, y, width, c.done, c.total, 2 + 256 * 4, 14 + 256 * 13, -1),
              kProgressDrawn);
    EXPECT_EQ(Pixel(x, y + 20), 2) << c.text;
    // Row y + 27 lies below the text, which ends at y + 22, and above the frame at y + 29, so just
    // the bar's own colours are read.
    EXPECT_EQ(Pixel(c.split - 1, y + 27), 2) << c.text;
    // At 100% the split is 301, one past the last column and already on the frame, so there is no
    // empty column to look at.
    if (c.split <= x + width) {
      EXPECT_EQ(Pixel(c.split, y + 27), 4) << c.text;
    }
    EXPECT_EQ(Pixel(x - 1, y - 1), 0) << "frame";
    EXPECT_EQ(Pixel(x + width + 1, y + 29), 0) << "frame";
    // The text, transparent, at (x + width / 2 - 8, y + 7).
    const std::vector<uint8_t> bar = Frame();
    display().Graphics().Clear(15);
    screen::Screen().draw_state.TextTransparent = kTrue;
    // The range up to 223 is four characters wide, enough for "100%"; the shorter texts leave the
    // last character cell empty in both masks.
    screen::DrawTextXY(192, 107, c.text, 0, c.text_colour);
    EXPECT_EQ(ColourMask(bar, 192, 107, 223, 122, c.text_colour),
              ColourMask(Frame(), 192, 107, 223, 122, c.text_colour))
        << c.text;
  }
}

}  // namespace
}  // namespace cardora::ui::kernel
