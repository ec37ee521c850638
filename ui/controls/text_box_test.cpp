// The text box: layout and drawing, the keys and the mouse of its pick-list
// mode, the block-copy scrolling, the waiting phase, ReportMoves, Sort,
// CheckMarks, LetterJump, DoubleClickEnds and file mode.
#include "ui/controls/text_box.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ui/controls/controls_state.h"
#include "ui/controls/controls_test_support.h"
#include "ui/controls/scroll_bar_parts.h"
#include "ui/kernel/buttons.h"
#include "ui/kernel/hot_areas.h"
#include "ui/kernel/kernel_test_support.h"
#include "ui/screen/text_drawing.h"

namespace cardora::ui::controls {
namespace {

using kernel::kTrue;
using testing::Pixels;

// The card's box: 25 characters, 8 lines, at x = 104 (text column 14).
constexpr int kLeft = 104;
constexpr int kTop = 100;
// Text columns are 8 pixels wide and count from 1: 104 / 8 + 1 = 14.
constexpr int kColumn = 14;
// The text area's right edge is at kRight - 19 = 308, 4 pixels beyond the 25 characters. The other
// 19 pixels belong to the scroll bar.
constexpr int kRight = kLeft + 8 * 25 + 23;  // 327
// Eight rows of 16 pixels, with 4 pixels free above and below them.
constexpr int kBottom = kTop + 16 * 8 + 8;   // 236
// The text colour is in the low byte, the background is multiplied by 256: black on 15 is 3840. A
// bare 15 therefore has background 0.
constexpr int32_t kPlain = 0 + 256 * 15;     // Controltextcolr on Controlcolr
constexpr int32_t kHighlight = 15;           // Highlightcolr: white on black

// Rows count from 1, so row 1 starts at y = 104 and row 8 at 216. Tests add a few pixels to this
// to click inside a row.
int RowTop(int row) {
  return kTop + 4 + (row - 1) * 16;
}

// Lines "Line 01 ..." to "Line nn ...", 25 characters each, in elements
// 1..count (element 0 is not shown).
TextLines Numbered(int count, int length = 25) {
  TextLines lines;
  lines.Items.emplace_back("element 0");
  for (int n = 1; n <= count; ++n) {
    char text[32];
    std::snprintf(text, sizeof text, "Line %02d ", n);
    std::string line = text;
    for (int i = 0; line.size() < static_cast<std::size_t>(length); ++i)
      line.push_back(static_cast<char>('a' + (n + i) % 26));
    // Cuts the prefix as well when length is below 8, so each line has exactly the length asked
    // for.
    lines.Items.push_back(line.substr(0, static_cast<std::size_t>(length)));
  }
  return lines;
}

// Common ground of all the tests here. A test fills the parameter block with Place, puts the box
// on the screen with Draw, then feeds it input with RunActive and reads the results from the same
// block. What a run did to the screen is checked by drawing the expected text over it and looking
// for changed pixels.
class TextBoxTest : public testing::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // A fatal failure in SetUp makes the test framework skip the test's body, so nothing is drawn
    // without an open window.
    ASSERT_EQ(OpenWindow(20, 20, 620, 460, "Text box"), kernel::kWinOpened);
  }

  // TextBox takes its arguments from this block and leaves its results there, so the tests use P()
  // on both sides of a call.
  TextBoxParams& P() { return Controls().text_box_params; }
  kernel::HotAreaBlock& Block() { return kernel::Kernel().hot_area_block; }

  // The card's box over `lines` with the current line and row given.
  void Place(int32_t line, int16_t row, int16_t view_width = 25, int16_t view_lines = 8) {
    // Sets just these fields. LineLength goes back to 25 and FirstColumn to 1, so a test that
    // wants other values has to set them after Place, not before. Options such as HScroll,
    // CheckMarks or Rules are not touched here.
    P().Left = kLeft;
    P().Top = kTop;
    P().ViewWidth = view_width;
    P().ViewLines = view_lines;
    P().LineLength = 25;
    P().FirstColumn = 1;
    P().CurrentLine = line;
    P().CurrentRow = row;
  }
  // A drawing call: frame, registration and lines (Phase as set).
  void Draw(TextLines& lines, int16_t phase = 0, std::string_view header = {}) {
    // With phase 0 the current line is drawn plain, with kPhaseHighlight it is highlighted. The
    // drawing flags make the difference to the waiting phase, which also has phase 0: a drawing
    // call returns kExitNone without taking input.
    P().Phase = phase;
    P().DrawFrame = kTrue;
    P().RegisterArea = kTrue;
    P().DrawLines = kTrue;
    EXPECT_EQ(TextBox(lines, header), kernel::kExitNone);
  }
  // Runs the box in its active phase with the input of the script.
  int16_t RunActive(TextLines& lines, const std::string& script) {
    // The input has to be queued before the call, since TextBox returns only when something in the
    // script ends it. Position and options are those the block holds at that moment.
    Script(script);
    P().Phase = kPhaseActive;
    return TextBox(lines);
  }

  // Whether the row shows `text` from text column `column` in `colour`: the
  // text drawn there again changes nothing.
  bool Shows(int y, const std::string& text, int32_t colour, int column = kColumn) {
    // Compares the whole frame before and after the drawing, so a wrong character, a wrong text
    // colour and a wrong background all count. The font selected at the moment is used. Only the
    // cells that text covers are tested; an empty text is found everywhere.
    auto screen = display().Graphics().MutableFramebuffer();
    const Pixels before(screen.begin(), screen.end());
    screen::DrawTextAt(column, y, text, int16_t{0}, colour);
    const bool same = std::equal(before.begin(), before.end(), screen.begin());
    // Puts the frame back even when the text differed, so that one failed check does not falsify
    // the next.
    std::copy(before.begin(), before.end(), screen.begin());
    return same;
  }
  void SetFrame(const Pixels& frame) {
    // Used to go back to the screen as it was before a scroll, so that a fresh drawing call starts
    // from the same pixels the scroll started from.
    auto screen = display().Graphics().MutableFramebuffer();
    std::copy(frame.begin(), frame.end(), screen.begin());
  }
  bool RowShows(int row, const TextLines& lines, int32_t index, int32_t colour) {
    // At takes the line's number, not its place in Items. The cut to 25 characters fits a view of
    // that width which starts at column 1; other views are checked with Shows directly.
    return Shows(RowTop(row), lines.At(index).substr(0, 25), colour);
  }
  // The rows show lines first .. first + 7, `current` highlighted (0: none,
  // as in editable mode, where the current line has the box's colours).
  void ExpectView(const TextLines& lines, int32_t first, int32_t current) {
    for (int row = 1; row <= 8; ++row) {
      const int32_t index = first + row - 1;
      EXPECT_TRUE(RowShows(row, lines, index, index == current ? kHighlight : kPlain))
          << "row " << row << " should show line " << index;
    }
  }

  // Registers a button at (400, 300) beside the box; returns its Focus.
  int16_t PlaceButtonBesideTheBox() {
    kernel::ButtonParams& b = kernel::Kernel().button_params;
    b.X = 400;
    b.Y = 300;
    b.DrawButton = kTrue;
    b.RegisterArea = kTrue;
    EXPECT_EQ(kernel::Button("OK"), 0);
    kernel::HotAreasCommand(kernel::kHotFindRun);
    // Holds when the box is the one area registered before the button. Tests that register another
    // area first have the button as number 3 and ignore this value.
    return 2;
  }
};

TEST_F(TextBoxTest, TheLayoutOfTheCardsBox) {
  TextLines lines = Numbered(21);
  Place(1, 1);
  Draw(lines, kPhaseHighlight);
  const int outline = screen::Screen().colour_scheme.Outlinecolr;
  EXPECT_EQ(P().Left, kLeft);
  EXPECT_EQ(Pixel(kLeft - 4, kTop + 50), outline) << "text area's left edge";
  EXPECT_EQ(Pixel(kRight - 19, kTop + 50), outline) << "its right edge";
  EXPECT_EQ(Pixel(kLeft + 20, kBottom), outline) << "its bottom edge";
  EXPECT_EQ(Pixel(kLeft - 2, kTop + 2), 15) << "filled with the background";
  EXPECT_TRUE(RowShows(1, lines, 1, kHighlight));
  EXPECT_TRUE(RowShows(8, lines, 8, kPlain));
  // The scroll bar: the arrows at its ends, the track in Scrollbarcolr, the
  // thumb a raised box 96 / (21 / 8) = 37 pixels long at the track's top.
  EXPECT_EQ(Pixel(kRight - 19, kTop), outline) << "up arrow";
  EXPECT_EQ(Pixel(kRight - 19, kBottom - 19), outline) << "down arrow";
  // The bar is 136 pixels high; the arrows take 20 at each end, which leaves the track of 96 that
  // the thumb's length is computed from.
  const ScrollBarGeometry bar =
      ScrollBarGeometryOf(true, kRight - 19, kTop, kBottom - kTop, 0, 0, 21, 8);
  EXPECT_EQ(bar.thumb_length, 37);
  EXPECT_EQ(bar.thumb_start, kTop + 20);
  // 18 pixels below its start is the middle of the 37 pixel thumb; 40 pixels below is past its
  // end, on the bare track.
  EXPECT_EQ(Pixel(kRight - 10, kTop + 20 + 18), screen::Screen().colour_scheme.ButtonFace)
      << "thumb";
  EXPECT_EQ(Pixel(kRight - 10, kTop + 20 + 40), screen::Screen().colour_scheme.Scrollbarcolr)
      << "track";
  // Registered: the box with its bar.
  const kernel::HotAreaSlot& slot = kernel::Kernel().hot_area_table.Slots[1];
  // Slots count from 1 and the box is the first area here. The right edge lies beyond the text
  // area, so clicks on the bar reach the box too.
  EXPECT_EQ(slot.Left, kLeft - 4);
  EXPECT_EQ(slot.Top, kTop);
  EXPECT_EQ(slot.Right, kRight - 1);
  EXPECT_EQ(slot.Bottom, kBottom);
  EXPECT_EQ(P().DrawFrame, 0) << "reset";
}

TEST_F(TextBoxTest, AHeaderBandABoxWithoutItsBarAndTheShadowBevel) {
  TextLines lines = Numbered(4, 30);
  Place(1, 1, 10, 4);
  // The lines have 30 characters and the view 10, so a start at column 3 is possible. The header
  // has to move along with the lines.
  P().FirstColumn = 3;
  P().Header = kTrue;
  P().HeaderColour = 14 + 256 * 1;
  P().HeaderFont = 1;  // 8x14: the band is 18 pixels high
  P().NoVScroll = kTrue;
  P().Bevel = kBevelShadow;
  Draw(lines, 0, "Header text of the list");
  // For 10 characters and 4 lines this gives right = 104 + 80 + 23 = 207 and bottom = 100 + 64 + 8
  // = 172.
  const int right = kLeft + 8 * 10 + 23, bottom = kTop + 16 * 4 + 8;
  const int outline = screen::Screen().colour_scheme.Outlinecolr;
  EXPECT_EQ(Pixel(kLeft - 4, kTop - 18), outline) << "the band's top left";
  EXPECT_EQ(Pixel(kLeft, kTop - 16), 1) << "filled in the header colour's background";
  // The header from FirstColumn on, ViewWidth characters, at Top - 14.
  auto screen = display().Graphics().MutableFramebuffer();
  const Pixels before(screen.begin(), screen.end());
  // The same check as in Shows, written out because the header has its own font. "Header text of
  // the list" from character 3 on, cut to 10, is "ader text " with its blank. Font 0 is selected
  // again afterwards for whatever is drawn next.
  screen::FontSelect(1);
  screen::DrawTextAt(kColumn, kTop - 14, "ader text ", int16_t{0}, 14 + 256 * 1);
  screen::FontSelect(0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), screen.begin()));
  // No bar: the box ends at the text area, with a black line beside and
  // under it; the hot area is the text area.
  EXPECT_EQ(Pixel(right - 19, kTop + 30), outline);
  EXPECT_EQ(Pixel(right - 18, kTop + 30), screen::Screen().named_colours.Black);
  EXPECT_EQ(Pixel(kLeft + 30, bottom + 1), screen::Screen().named_colours.Black);
  EXPECT_EQ(Pixel(right - 10, kTop + 30), 15) << "no scroll bar";
  // With a bar the area would end at right - 1; without one it ends at the outline of the text
  // area.
  EXPECT_EQ(kernel::Kernel().hot_area_table.Slots[1].Right, right - 19);
}

TEST_F(TextBoxTest, LeftIsSnappedToATextColumn) {
  TextLines lines = Numbered(3);
  // c = Left / 8 + 1 to the nearest, halves to the even one.
  for (auto [given, snapped] :
       {std::pair{99, 96}, std::pair{100, 104}, std::pair{108, 104}, std::pair{116, 120}}) {
    // Place sets Left to 104, so the value to try comes after it. 99 gives 13.375, so column 13
    // and Left 96. 100 gives 13.5 and goes to 14, Left 104; 108 gives 14.5 and also goes to 14;
    // 116 gives 15.5 and goes to 16, Left 120.
    Place(1, 1);
    P().Left = static_cast<int16_t>(given);
    P().DrawFrame = kTrue;
    TextBox(lines);
    EXPECT_EQ(P().Left, snapped) << given;
  }
}

TEST_F(TextBoxTest, FiveLinesWithEightVisibleShowFiveRowsAndGiveBackEight) {
  TextLines lines = Numbered(5);
  Place(1, 1);
  Draw(lines);
  // The box is drawn smaller for five lines, but the caller's ViewLines comes back unchanged.
  EXPECT_EQ(P().ViewLines, 8);
  const int outline = screen::Screen().colour_scheme.Outlinecolr;
  // 100 + 80 + 8 = 188 is the bottom for five rows; at 236, the bottom for eight, there must be no
  // outline.
  const int bottom = kTop + 16 * 5 + 8;
  EXPECT_EQ(Pixel(kLeft + 20, bottom), outline) << "the box is five rows high";
  EXPECT_EQ(Pixel(kRight - 19, bottom - 19), outline) << "the down arrow at its bottom";
  EXPECT_NE(Pixel(kLeft + 20, kBottom), outline);
  EXPECT_TRUE(RowShows(5, lines, 5, kPlain));
}

// One start position, the keys to send and where they must lead. The keys stand without the
// closing Esc, which the test adds.
struct MoveCase {
  const char* name;
  int32_t line;
  int16_t row;
  const char* keys;
  int32_t expected_line;
  int16_t expected_row;
};

class TextBoxMoves : public TextBoxTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(TextBoxMoves, TwentyOneLinesEightVisible) {
  const MoveCase& c = GetParam();
  TextLines lines = Numbered(21);
  Place(c.line, c.row);
  Draw(lines, kPhaseHighlight);
  // Starts from the line and row that Place set before the drawing. The Esc at the end makes
  // kExitKey the result in each case.
  EXPECT_EQ(RunActive(lines, std::string(c.keys) + "key Esc\n"), kernel::kExitKey);
  EXPECT_EQ(P().CurrentLine, c.expected_line);
  EXPECT_EQ(P().CurrentRow, c.expected_row);
  ExpectView(lines, c.expected_line - c.expected_row + 1, c.expected_line);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TextBoxMoves,
    ::testing::Values(MoveCase{"DownAtTheLastRowScrolls", 8, 8, "key Down\n", 9, 8},
                      MoveCase{"DownWithinTheView", 3, 3, "key Down\n", 4, 4},
                      MoveCase{"UpAtTheFirstRowScrolls", 9, 1, "key Up\n", 8, 1},
                      MoveCase{"UpAtLineOne", 1, 1, "key Up\n", 1, 1},
                      MoveCase{"DownAtTheLastLine", 21, 8, "key Down\n", 21, 8},
                      MoveCase{"DownAtTheLastLineOfAViewNotFull", 20, 1, "key Down\nkey Down\n", 21,
                               2},
                      MoveCase{"PageDownToTheLastRow", 3, 2, "key PgDn\n", 9, 8},
                      MoveCase{"PageDownOnTheLastRow", 8, 8, "key PgDn\n", 16, 8},
                      MoveCase{"PageDownNeverPastLineCount", 16, 8, "key PgDn\n", 21, 8},
                      MoveCase{"PageDownAtTheEnd", 21, 8, "key PgDn\n", 21, 8},
                      MoveCase{"PageUpToTheFirstRow", 10, 4, "key PgUp\n", 7, 1},
                      MoveCase{"PageUpOnTheFirstRow", 10, 1, "key PgUp\n", 2, 1},
                      MoveCase{"PageUpToLineOneAtTheLeast", 5, 1, "key PgUp\n", 1, 1},
                      MoveCase{"Home", 15, 4, "key Home\n", 1, 1},
                      MoveCase{"End", 3, 3, "key End\n", 21, 8},
                      MoveCase{"OtherCharactersDropped", 3, 3, "key Space\ntype +=\n", 3, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// A scroll by one line or one column gives the screen a drawing call of the
// new view gives: the block copy moved every pixel where it belongs.
TEST_F(TextBoxTest, AScrollByOneLineGivesTheScreenOfADrawingCall) {
  struct Case {
    int32_t line;
    int16_t row;
    const char* key;
  };
  // Down in the last row moves the view from 1 .. 8 to 2 .. 9; Up in the first row moves it from 9
  // .. 16 to 8 .. 15. Both directions are tried because the pixels move the opposite way.
  for (const Case& c : {Case{8, 8, "key Down\n"}, Case{9, 1, "key Up\n"}}) {
    TextLines lines = Numbered(21);
    Place(c.line, c.row);
    P().Rules = kTrue;
    P().RuleColour = 12;
    Draw(lines, kPhaseHighlight);
    const Pixels drawn = Frame();
    // Set again before each of the three calls, so that the scroll and both drawings have the same
    // rules. If one call went without them, the frames would differ for that reason alone.
    P().Rules = kTrue;
    P().RuleColour = 12;
    RunActive(lines, std::string(c.key) + "key Esc\n");
    const Pixels scrolled = Frame();
    // The second drawing must start from the frame before the scroll. Drawn over the scrolled
    // screen, it could leave a wrong pixel in both frames and the comparison would miss it.
    SetFrame(drawn);
    Place(P().CurrentLine, P().CurrentRow);
    P().Rules = kTrue;
    P().RuleColour = 12;
    Draw(lines, kPhaseHighlight);
    EXPECT_EQ(scrolled, Frame()) << c.key;
  }
}

TEST_F(TextBoxTest, AScrollByOneColumnGivesTheScreenOfADrawingCall) {
  for (const char* key : {"key Right\n", "key Left\n"}) {
    TextLines lines = Numbered(21, 30);
    // Right starts at column 1 and Left at column 3, so both end at column 2, with text left to
    // show on either side.
    const int16_t first = std::string(key) == "key Right\n" ? 1 : 3;
    // Place puts LineLength and FirstColumn back to 25 and 1, so the lambda sets its own values
    // after it.
    auto place = [&](int16_t first_column) {
      Place(5, 3, 10);
      P().LineLength = 30;
      P().HScroll = kTrue;
      P().FirstColumn = first_column;
    };
    place(first);
    Draw(lines, kPhaseHighlight);
    const Pixels drawn = Frame();
    place(first);
    RunActive(lines, std::string(key) + "key Esc\n");
    EXPECT_EQ(P().FirstColumn, 2) << key;
    const Pixels scrolled = Frame();
    SetFrame(drawn);
    place(P().FirstColumn);
    Draw(lines, kPhaseHighlight);
    EXPECT_EQ(scrolled, Frame()) << key;
  }
}

TEST_F(TextBoxTest, LeftAndRightStayWithinTheFirstLine) {
  TextLines lines = Numbered(3, 12);
  Place(1, 1, 10);
  // With LineLength 0 the limit has to come from the lines themselves. They have 12 characters, so
  // the last possible first column is 12 - 10 + 1 = 3; the Left at column 1 and the surplus Rights
  // change nothing.
  P().LineLength = 0;
  Draw(lines);
  Place(1, 1, 10);
  P().LineLength = 0;
  RunActive(lines, "key Left\nkey Right\nkey Right\nkey Right\nkey Right\nkey Esc\n");
  EXPECT_EQ(P().FirstColumn, 3) << "12 characters, 10 shown";
}

TEST_F(TextBoxTest, AClickOnAButtonWhileTheBoxIsActiveEndsItWithTheFocusThere) {
  TextLines lines = Numbered(21);
  Place(1, 1);
  Draw(lines);
  const int16_t button = PlaceButtonBesideTheBox();
  // The box is area 1 and has the focus. The click at (410, 310) lies inside the button that
  // starts at (400, 300).
  Block().Focus = 1;
  Place(1, 1);
  EXPECT_EQ(RunActive(lines, "click 410 310\n"), kernel::kExitPressed);
  EXPECT_EQ(Block().Focus, button);
  EXPECT_EQ(P().Phase, kernel::kExitPressed) << "the exit code is left in Phase";
  EXPECT_EQ(kernel::Kernel().HitTestOff, 0);
  EXPECT_TRUE(RowShows(1, lines, 1, kHighlight)) << "the current line stays highlighted";
}

TEST_F(TextBoxTest, PlainOnExitDrawsTheCurrentLinePlain) {
  TextLines lines = Numbered(21);
  Place(4, 4);
  Draw(lines);
  Place(4, 4);
  // Without this flag the current line stays highlighted after the box ends, as the test before
  // this one expects.
  P().PlainOnExit = kTrue;
  EXPECT_EQ(RunActive(lines, "key Enter\n"), kernel::kExitKey);
  EXPECT_EQ(kernel::Kernel().LastKey, 13);
  EXPECT_TRUE(RowShows(4, lines, 4, kPlain));
}

// What a script must leave behind. last_key is the character code for ordinary keys (Tab 9, Enter
// 13, Esc 27) and negative for the others, such as -15 for Shift+Tab and -59 for F1. It is 0 when
// only the mouse was used.
struct ExitCase {
  const char* name;
  const char* script;
  int16_t result;
  int16_t last_key;
  int16_t focus;
};

class TextBoxExits : public TextBoxTest, public ::testing::WithParamInterface<ExitCase> {};

// Three areas: the box between two buttons; the box has the focus (2).
TEST_P(TextBoxExits, InTheWaitingAndTheActivePhase) {
  const ExitCase& c = GetParam();
  TextLines lines = Numbered(21);
  // The order of these calls gives the areas their numbers: this one is 1, the box registered by
  // Draw is 2, the button is 3. Tab and Shift+Tab are then seen as focus 3 and 1.
  kernel::HotAreaRegister(30, 300, 60, 320);
  Place(3, 3);
  Draw(lines);
  PlaceButtonBesideTheBox();
  Block().Focus = 2;
  kernel::Kernel().RightButtonExit = kTrue;
  Script(c.script);
  Place(3, 3);
  P().Phase = 0;  // the waiting phase
  EXPECT_EQ(TextBox(lines), c.result);
  EXPECT_EQ(kernel::Kernel().LastKey, c.last_key);
  EXPECT_EQ(Block().Focus, c.focus);
  // Checked for each way out, not only after a right click: the flag holds for one run of the box
  // and must not reach the next control.
  EXPECT_EQ(kernel::Kernel().RightButtonExit, 0);
  // A key that ended the box has been taken out of the buffer, so the next control does not get it
  // a second time.
  EXPECT_EQ(display().Keyboard().Count(), 0);
}

// The active cases begin with something that wakes the box: Enter, Down or a click inside it. A
// click on the button ends the waiting box with kExitTab but the active one with kExitPressed.
// There LastKey is still 13, from the Enter that woke it. In the last case the script runs out
// without a key to end the box, which counts as Esc.
INSTANTIATE_TEST_SUITE_P(
    Table, TextBoxExits,
    ::testing::Values(
        ExitCase{"WaitingTab", "key Tab\n", kernel::kExitTab, 9, 3},
        ExitCase{"WaitingShiftTab", "key ShiftTab\n", kernel::kExitShiftTab, -15, 1},
        ExitCase{"WaitingEsc", "key Esc\n", kernel::kExitKey, 27, 2},
        ExitCase{"WaitingF1", "key F1\n", kernel::kExitKey, -59, 2},
        ExitCase{"WaitingClickElsewhere", "click 410 310\n", kernel::kExitTab, 0, 3},
        ExitCase{"WaitingRightClick", "click 500 400 right\n", kernel::kExitRightClick, 0, 2},
        ExitCase{"ActiveTab", "key Enter\nkey Tab\n", kernel::kExitTab, 9, 3},
        ExitCase{"ActiveShiftTab", "key Down\nkey ShiftTab\n", kernel::kExitShiftTab, -15, 1},
        ExitCase{"ActiveEnter", "key Enter\nkey Enter\n", kernel::kExitKey, 13, 2},
        ExitCase{"ActiveF2", "key Enter\nkey F2\n", kernel::kExitKey, -60, 2},
        ExitCase{"ActiveAltAlone", "key Enter\nkey Alt\n", kernel::kExitKey, -1, 2},
        ExitCase{"ActiveClickElsewhere", "key Enter\nclick 410 310\n", kernel::kExitPressed, 13, 3},
        ExitCase{"ActiveRightClick", "click 150 150\nclick 500 400 right\n",
                 kernel::kExitRightClick, 0, 2},
        ExitCase{"InputEnds", "key Enter\n", kernel::kExitKey, 27, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextBoxTest, TheWaitingPhaseShowsAFocusRectangleUntilTheBoxReturns) {
  TextLines lines = Numbered(21);
  Place(3, 3);
  Draw(lines, kPhaseHighlight);
  const Pixels before = Frame();
  // Has to be switched on before the call. The rectangle exists only while the box waits, so a
  // frame taken after the return would not show it.
  WatchScreen();
  Script("key Esc\n");
  Place(3, 3);
  P().Phase = 0;
  EXPECT_EQ(TextBox(lines), kernel::kExitKey);
  // Dotted in Outlinecolr around the lines: (Left - 2, Top + 2) to
  // (Left + 8 x ViewWidth + 1, Bottom - 2).
  const Pixels waiting = FirstSeen();
  const int outline = screen::Screen().colour_scheme.Outlinecolr;
  EXPECT_EQ(PixelOf(waiting, kLeft - 2, kTop + 2), outline);
  EXPECT_EQ(PixelOf(waiting, kLeft - 2 + 2, kTop + 2), 15) << "dotted";
  // The edge runs from kLeft - 2 to kLeft + 201, 204 pixels. Half of them is 102; the two pixels
  // of play on each side allow for where the dots begin and end.
  const int bottom_dots =
      CountIn(waiting, kLeft - 2, kBottom - 2, kLeft + 201, kBottom - 2, outline);
  EXPECT_GE(bottom_dots, 100) << "half of the 204 pixels of its bottom edge";
  EXPECT_LE(bottom_dots, 104);
  EXPECT_EQ(Frame(), before) << "drawn over on the way out";
}

TEST_F(TextBoxTest, AClickInTheWaitingBoxMakesTheLineCurrent) {
  TextLines lines = Numbered(21);
  Place(1, 1);
  Draw(lines, kPhaseHighlight);
  Place(1, 1);
  P().Phase = 0;
  Script("click 150 " + std::to_string(RowTop(5) + 5) + "\nkey Esc\n");
  EXPECT_EQ(TextBox(lines), kernel::kExitKey);
  EXPECT_EQ(P().CurrentLine, 5);
  EXPECT_EQ(P().CurrentRow, 5);
  ExpectView(lines, 1, 5);
}

TEST_F(TextBoxTest, ReportMovesReturnsOnEveryChangeAndGoesOnInTheNextCall) {
  TextLines lines = Numbered(21);
  Place(3, 3);
  Draw(lines, kPhaseHighlight);
  Place(3, 3);
  P().ReportMoves = kTrue;
  EXPECT_EQ(RunActive(lines, "key Down\nkey Down\nkey Esc\n"), kernel::kExitPressed);
  EXPECT_EQ(P().CurrentLine, 4);
  EXPECT_EQ(P().Interrupted, kTrue);
  P().ReportMoves = kTrue;
  P().Phase = 0;  // the interrupted run goes on in the active phase all the same
  EXPECT_EQ(TextBox(lines), kernel::kExitPressed);
  EXPECT_EQ(P().CurrentLine, 5);
  P().ReportMoves = kTrue;
  EXPECT_EQ(TextBox(lines), kernel::kExitKey);
  EXPECT_EQ(kernel::Kernel().LastKey, 27);
  // The run ended by a key and not by a report, so the next call starts afresh.
  EXPECT_EQ(P().Interrupted, 0);
  ExpectView(lines, 1, 5);

  // From the waiting phase: Enter highlights and reports; the focus
  // rectangle goes with the return, the highlight stays for the next call.
  Place(5, 5);
  Draw(lines);
  Script("key Enter\n");
  Place(5, 5);
  P().Phase = 0;
  P().ReportMoves = kTrue;
  EXPECT_EQ(TextBox(lines), kernel::kExitPressed);
  EXPECT_EQ(P().Interrupted, kTrue);
  EXPECT_EQ(CountColour(kLeft - 2, kBottom - 2, kLeft + 201, kBottom - 2, 0), 0)
      << "no focus rectangle left behind";
  EXPECT_EQ(Pixel(kLeft + 8 * 4 + 3, RowTop(5) + 5), 0) << "the line highlighted: a blank in black";
  // Phase is not set here. The interrupted run goes on from where it stopped.
  Script("key Esc\n");
  P().ReportMoves = kTrue;
  EXPECT_EQ(TextBox(lines), kernel::kExitKey);

  // A drawing call with RegisterArea -255 forgets an interruption.
  P().Interrupted = kTrue;
  P().RegisterArea = kForgetInterrupted;
  TextBox(lines);
  EXPECT_EQ(P().Interrupted, 0);
}

TEST_F(TextBoxTest, ALetterJumpFindsTheNextLineBeginningWithItFromTheTopAgain) {
  TextLines lines;
  lines.Items = {"", "apple", "Banana", "cherry", "blue", "Avocado", "  bee", "date"};
  Place(2, 2);
  Draw(lines);
  std::vector<int32_t> seen;
  for (int i = 0; i < 4; ++i) {
    Place(P().CurrentLine, P().CurrentRow);
    RunActive(lines, "key b\nkey Esc\n");
    seen.push_back(P().CurrentLine);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{4, 6, 2, 4})) << "blue, bee, Banana, blue";
  Place(P().CurrentLine, P().CurrentRow);
  P().LetterJump = 0;
  RunActive(lines, "key b\nkey Esc\n");
  EXPECT_EQ(P().CurrentLine, 4) << "without LetterJump the key is dropped";
}

TEST_F(TextBoxTest, ALetterJumpNearTheEndKeepsTheLastPageFull) {
  TextLines lines = Numbered(21);
  lines.Items[18] = "Xylophone";
  Place(1, 1);
  Draw(lines);
  Place(1, 1);
  RunActive(lines, "key x\nkey Esc\n");
  EXPECT_EQ(P().CurrentLine, 18);
  EXPECT_EQ(P().CurrentRow, 5) << "lines 14 .. 21 shown";
}

TEST_F(TextBoxTest, CheckMarksToggleCharacter251) {
  TextLines lines = Numbered(5, 10);
  for (int16_t where : {kMarkAtEnd, kMarkAtStart}) {
    Place(2, 2, 10);
    Draw(lines);
    Place(2, 2, 10);
    // The mark replaces the character at that place, so the line keeps its 10 characters. Taking
    // it away leaves a blank, not the letter that was there before.
    P().CheckMarks = where;
    RunActive(lines, "key Space\nkey Esc\n");
    const char marked = where == kMarkAtEnd ? lines.Items[2].back() : lines.Items[2].front();
    EXPECT_EQ(marked, kCheckMark) << where;
    Place(2, 2, 10);
    P().CheckMarks = where;
    RunActive(lines, "key Space\nkey Esc\n");
    const char cleared = where == kMarkAtEnd ? lines.Items[2].back() : lines.Items[2].front();
    EXPECT_EQ(cleared, ' ') << where;
  }
  // A click toggles the mark of the clicked line.
  Place(2, 2, 10);
  P().CheckMarks = kMarkAtEnd;
  RunActive(lines, "click 120 " + std::to_string(RowTop(4) + 3) + "\nkey Esc\n");
  EXPECT_EQ(P().CurrentLine, 4);
  EXPECT_EQ(lines.Items[4].back(), kCheckMark);
  EXPECT_TRUE(Shows(RowTop(4), lines.Items[4], kHighlight));
}

TEST_F(TextBoxTest, SortAscendingAndDescending) {
  for (int16_t sort : {kSortAscending, kSortDescending}) {
    TextLines lines;
    // "zero" would move to the end in the ascending case if element 0 were sorted with the others.
    // The two spellings of apple fix the order of capitals: "A" (65) comes before "a" (97), and
    // descending is the exact mirror.
    lines.Items = {"zero", "pear", "Apple", "fig", "apple"};
    Place(1, 1);
    P().Sort = sort;
    Draw(lines);
    const std::vector<std::string> expected =
        sort == kSortAscending ? std::vector<std::string>{"zero", "Apple", "apple", "fig", "pear"}
                               : std::vector<std::string>{"zero", "pear", "fig", "apple", "Apple"};
    EXPECT_EQ(lines.Items, expected) << "element 0 stays where it is";
    EXPECT_EQ(P().Sort, 0) << "reset";
  }
}

TEST_F(TextBoxTest, ADoubleClickOnTheCurrentLineEndsLikeEnter) {
  TextLines lines = Numbered(21);
  Place(3, 3);
  Draw(lines);
  Place(3, 3);
  P().DoubleClickEnds = kTrue;
  const std::string at = std::to_string(150) + " " + std::to_string(RowTop(3) + 5);
  EXPECT_EQ(RunActive(lines, "click " + at + "\nclick " + at + "\n"), kernel::kExitKey);
  EXPECT_EQ(kernel::Kernel().LastKey, 13);
  // Fatal on purpose: looking at the next key makes sense only when there is one. A double click
  // leaves an Enter for the caller, whereas a real key is used up.
  ASSERT_EQ(display().Keyboard().Count(), 1);
  EXPECT_EQ(display().Keyboard().Peek(), 13) << "an Enter waits in the keyboard buffer";
  EXPECT_EQ(P().CurrentLine, 3);
}

TEST_F(TextBoxTest, ClicksOnTwoLinesAreNoDoubleClick) {
  TextLines lines = Numbered(21);
  Place(3, 3);
  Draw(lines);
  Place(3, 3);
  P().DoubleClickEnds = kTrue;
  const std::string y3 = std::to_string(RowTop(3) + 5), y4 = std::to_string(RowTop(4) + 5);
  EXPECT_EQ(RunActive(lines, "click 150 " + y3 + "\nclick 150 " + y4 + "\nkey Esc\n"),
            kernel::kExitKey);
  EXPECT_EQ(kernel::Kernel().LastKey, 27);
  EXPECT_EQ(P().CurrentLine, 4);
}

TEST_F(TextBoxTest, DraggingOverTheLinesMakesTheLineUnderThePointerCurrent) {
  TextLines lines = Numbered(21);
  Place(1, 1);
  Draw(lines);
  Place(1, 1);
  // The button goes down in row 2 and stays down over rows 6 and 7. The last point, y = 200 + 14 =
  // 214, is still in row 7, which ends at 215.
  RunActive(lines, "move 150 " + std::to_string(RowTop(2) + 2) + "\ndown\nmove 150 " +
                       std::to_string(RowTop(6) + 2) + "\nmove 150 " +
                       std::to_string(RowTop(7) + 14) + "\nup\nkey Esc\n");
  EXPECT_EQ(P().CurrentLine, 7);
  ExpectView(lines, 1, 7);
}

TEST_F(TextBoxTest, AClickOnTheDownArrowMovesOneLineAndRepeatsWhileHeld) {
  TextLines lines = Numbered(40);
  Place(1, 1);
  Draw(lines);
  // Kept for the comparison at the end, which looks at the 19 by 19 pixels of the arrow. A frame
  // has 640 pixels to a row, so (x, y) is element y * 640 + x.
  const Pixels drawn = Frame();
  const std::string arrow = "310 225";  // the down arrow at (308, 217)
  Place(1, 1);
  RunActive(lines, "click " + arrow + "\nkey Esc\n");
  EXPECT_EQ(P().CurrentLine, 2);
  // Held past Mousewait (8 ticks) it repeats once a tick.
  std::string held = "move " + arrow + "\ndown\n";
  // Fourteen ticks with the button down. The pointer moves one pixel to and fro but never leaves
  // the arrow.
  for (int tick = 0; tick < 14; ++tick)
    held += tick % 2 == 0 ? "wait 1\nmove 311 225\n" : "wait 1\nmove 310 225\n";
  held += "up\nkey Esc\n";
  Place(2, 2);
  RunActive(lines, held);
  EXPECT_GT(P().CurrentLine, 5);
  EXPECT_LT(P().CurrentLine, 25);
  // The arrow's face is back as it was drawn.
  for (int y = kBottom - 19; y < kBottom; ++y)
    for (int x = kRight - 19; x < kRight; ++x)
      ASSERT_EQ(Pixel(x, y), drawn[y * 640 + x]) << x << ", " << y;
}

TEST_F(TextBoxTest, AClickOnTheTrackBelowTheThumbPagesDown) {
  TextLines lines = Numbered(40);
  Place(1, 1);
  Draw(lines);
  // Six pixels above the down arrow, which starts at kBottom - 19. With 40 lines and the view near
  // the top, the thumb is far above this point.
  const std::string below = "317 " + std::to_string(kBottom - 25);
  Place(1, 1);
  RunActive(lines, "click " + below + "\nkey Esc\n");
  EXPECT_EQ(P().CurrentLine, 8) << "as Page Down: to the last row first";
  Place(8, 8);
  RunActive(lines, "click " + below + "\nkey Esc\n");
  EXPECT_EQ(P().CurrentLine, 16);
  Place(16, 8);
  RunActive(lines, "click 317 " + std::to_string(kTop + 22) + "\nkey Esc\n");
  EXPECT_EQ(P().CurrentLine, 9) << "above the thumb: as Page Up";
  EXPECT_EQ(P().CurrentRow, 1);
}

TEST_F(TextBoxTest, TheHorizontalBarScrollsByOneColumnAndByHStep) {
  TextLines lines = Numbered(5, 40);
  auto place = [&] {
    Place(1, 1, 12, 4);
    P().LineLength = 40;
    P().HScroll = kTrue;
    P().HStep = 4;
  };
  place();
  Draw(lines);
  // For 12 characters and 4 lines: right = 104 + 96 + 23 = 223 and bottom = 100 + 64 + 8 = 172.
  // The horizontal bar lies below bottom.
  const int right = kLeft + 8 * 12 + 23, bottom = kTop + 16 * 4 + 8;
  // The right arrow at (Right - 38, Bottom), the track left of it.
  place();
  RunActive(lines, "click " + std::to_string(right - 30) + " " + std::to_string(bottom + 9) +
                       "\nkey Esc\n");
  EXPECT_EQ(P().FirstColumn, 2);
  place();
  P().FirstColumn = 2;
  // Four pixels left of the right arrow, on the track: 2 + HStep 4 = 6. Column 6 is index 5 in the
  // line, which is where the check after it starts.
  RunActive(lines, "click " + std::to_string(right - 42) + " " + std::to_string(bottom + 9) +
                       "\nkey Esc\n");
  EXPECT_EQ(P().FirstColumn, 6) << "HStep columns";
  EXPECT_TRUE(Shows(RowTop(1), lines.Items[1].substr(5, 12), kHighlight));
}

// --- editable mode: the card's text ------------------------------------

class TextBoxEditor : public TextBoxTest {
 protected:
  // The card's text box: 21 lines of 25 characters, 8 visible, editable,
  // active at once, no letter jump, sunken bevel.
  void PlaceCard(int32_t line, int16_t row, int16_t cursor = 0) {
    // CursorCell counts from 0 within the view, while lines, rows and FirstColumn count from 1.
    // Cell 24 with FirstColumn 1 is the 25th character of the line.
    Place(line, row);
    P().Editable = kTrue;
    P().LetterJump = 0;
    P().Bevel = -1;
    P().CursorCell = cursor;
  }
  int16_t Edit(TextLines& lines, const std::string& script) {
    // Editable and LetterJump are set again here, so that typed letters go into the line and are
    // not taken as jumps. The cursor cell and the bevel are not set; they are what the test last
    // put into the block.
    Script(script);
    P().Phase = kPhaseActive;
    P().Editable = kTrue;
    P().LetterJump = 0;
    return TextBox(lines);
  }
  static std::string Blanks() { return std::string(25, ' '); }
};

TEST_F(TextBoxEditor, TypedTextGoesIntoTheCurrentLineAndTheKeysMoveBetweenLines) {
  TextLines lines = Numbered(21);
  lines.Items[1] = Blanks();
  lines.Items[3] = Blanks();
  PlaceCard(1, 1);
  Draw(lines);
  PlaceCard(1, 1);
  EXPECT_EQ(Edit(lines, "type Jo Smith\nkey Enter\nkey Down\ntype 12 Long Road\nkey Esc\n"),
            kernel::kExitKey);
  EXPECT_EQ(lines.Items[1], "Jo Smith" + std::string(17, ' '));
  EXPECT_EQ(lines.Items[3], "12 Long Road" + std::string(13, ' '));
  EXPECT_EQ(P().CurrentLine, 3);
  EXPECT_TRUE(Shows(RowTop(1), lines.Items[1], kPlain));
  EXPECT_TRUE(Shows(RowTop(3), lines.Items[3], kPlain));
}

TEST_F(TextBoxEditor, CtrlLInsertsABlankLineOnlyWhenTheLastLineIsBlank) {
  TextLines lines = Numbered(21);
  const TextLines full = lines;
  PlaceCard(5, 5);
  Draw(lines);
  PlaceCard(5, 5);
  Edit(lines, "key Ctrl+L\nkey Esc\n");
  // An insertion pushes the last line out of the array, so it is refused while that line holds
  // text.
  EXPECT_EQ(lines.Items, full.Items) << "line 21 is not blank: nothing changes";

  lines.Items[21] = Blanks();
  const TextLines before = lines;
  PlaceCard(5, 5);
  Edit(lines, "key Ctrl+L\nkey Esc\n");
  EXPECT_EQ(lines.Items[5], Blanks());
  for (int n = 6; n <= 21; ++n)
    EXPECT_EQ(lines.Items[n], before.Items[n - 1]) << "line " << n;
  EXPECT_EQ(lines.Items[21], before.Items[20]) << "the old line 20 is line 21";
  EXPECT_EQ(lines.Items[4], before.Items[4]);
  EXPECT_EQ(P().CurrentLine, 5);
  ExpectView(lines, 1, 0);
}

TEST_F(TextBoxEditor, CtrlDDeletesTheLineAndLeavesTheLastOneBlank) {
  TextLines lines = Numbered(21);
  const TextLines before = lines;
  PlaceCard(3, 3);
  Draw(lines);
  PlaceCard(3, 3);
  Edit(lines, "key Ctrl+D\nkey Esc\n");
  for (int n = 3; n <= 20; ++n)
    EXPECT_EQ(lines.Items[n], before.Items[n + 1]) << "line " << n;
  EXPECT_EQ(lines.Items[21], Blanks());
  EXPECT_EQ(lines.Items[2], before.Items[2]);
  ExpectView(lines, 1, 0);
}

TEST_F(TextBoxEditor, TypingPastTheRightEdgeScrollsAllLinesSideways) {
  TextLines lines = Numbered(21, 40);
  auto place = [&](int16_t first_column) {
    PlaceCard(2, 2, 24);
    P().LineLength = 40;
    P().FirstColumn = first_column;
  };
  place(1);
  Draw(lines, kPhaseHighlight);
  const Pixels drawn = Frame();
  place(1);
  // The cursor is in cell 24, the last one in view, so the x goes to index 24. The cursor then
  // needs position 26, and the view moves to start at column 2.
  EXPECT_EQ(Edit(lines, "type x\nkey Esc\n"), kernel::kExitKey);
  EXPECT_EQ(P().FirstColumn, 2);
  EXPECT_EQ(lines.Items[2][24], 'x') << "stored at position 25";
  for (int row = 1; row <= 8; ++row)
    EXPECT_TRUE(
        Shows(RowTop(row), lines.Items[static_cast<std::size_t>(row)].substr(1, 25), kPlain))
        << "row " << row << " from column 2";
  // The block copy left the screen a drawing call of that view leaves.
  const Pixels scrolled = Frame();
  SetFrame(drawn);
  place(2);
  P().CursorCell = 24;
  Draw(lines, kPhaseHighlight);
  EXPECT_EQ(scrolled, Frame());
}

TEST_F(TextBoxEditor, TheCursorKeysAtTheEdgesScrollTheLinesAndHomeBringsThemBack) {
  TextLines lines = Numbered(21, 40);
  PlaceCard(2, 2, 23);
  P().LineLength = 40;
  Draw(lines);
  PlaceCard(2, 2, 23);
  P().LineLength = 40;
  // The first Right goes from cell 23 to 24. The next two find the cursor at the edge and move the
  // view instead, from column 1 to 2 and to 3.
  Edit(lines, "key Right\nkey Right\nkey Right\nkey Esc\n");
  EXPECT_EQ(P().FirstColumn, 3);
  EXPECT_EQ(P().CursorCell, 24);
  EXPECT_TRUE(Shows(RowTop(5), lines.Items[5].substr(2, 25), kPlain));
  PlaceCard(2, 2, 24);
  P().LineLength = 40;
  P().FirstColumn = 3;
  // Home means the start of the line, not of the view: the first column and the cursor both go
  // back.
  Edit(lines, "key Home\nkey Esc\n");
  EXPECT_EQ(P().FirstColumn, 1);
  EXPECT_EQ(P().CursorCell, 0);
  ExpectView(lines, 1, 0);
}

// Like MoveCase, with the cursor cell added. The script is a std::string because one case builds
// its click from the box's constants.
struct EditorMove {
  const char* name;
  int32_t line;
  int16_t row;
  int16_t cursor;
  std::string script;  // before the Esc that ends the box
  int32_t expected_line;
  int16_t expected_row;
  int16_t expected_cursor;
};

class TextBoxEditorMoves : public TextBoxEditor,
                           public ::testing::WithParamInterface<EditorMove> {};

TEST_P(TextBoxEditorMoves, LineRowAndCursor) {
  const EditorMove& c = GetParam();
  TextLines lines = Numbered(21);
  PlaceCard(c.line, c.row, c.cursor);
  Draw(lines);
  PlaceCard(c.line, c.row, c.cursor);
  EXPECT_EQ(Edit(lines, c.script + "key Esc\n"), kernel::kExitKey);
  EXPECT_EQ(kernel::Kernel().LastKey, 27);
  EXPECT_EQ(P().Phase, kernel::kExitKey);
  EXPECT_EQ(P().CurrentLine, c.expected_line);
  EXPECT_EQ(P().CurrentRow, c.expected_row);
  EXPECT_EQ(P().CursorCell, c.expected_cursor);
  // No line is highlighted in editable mode, so ExpectView gets 0 as the current line.
  ExpectView(lines, c.expected_line - c.expected_row + 1, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TextBoxEditorMoves,
    ::testing::Values(
        EditorMove{"EnterMovesDownWithTheCursorInColumnZero", 5, 5, 3, "key Enter\n", 6, 6, 0},
        EditorMove{"EnterOnTheLastLineChangesNothing", 21, 8, 4, "key Enter\n", 21, 8, 4},
        EditorMove{"EscAlone", 4, 4, 2, "", 4, 4, 2},
        EditorMove{"UpDownAndPageDown", 8, 8, 0, "key Down\nkey Down\nkey PgDn\nkey Up\n", 17, 7,
                   0},
        EditorMove{"AClickOnAnotherLineMovesLineAndCursor", 1, 1, 0,
                   "click " + std::to_string(kLeft + 8 * 5 + 2) + " " +
                       std::to_string(RowTop(4) + 6) + "\n",
                   4, 4, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// No Esc is added to these scripts; each one has to end the box itself.
struct LeaveCase {
  const char* name;
  const char* script;
  int16_t result;
  int16_t focus;
};

class TextBoxEditorLeaves : public TextBoxEditor,
                            public ::testing::WithParamInterface<LeaveCase> {};

// The box between two areas, with the focus (2).
TEST_P(TextBoxEditorLeaves, WithTheFocusMoved) {
  const LeaveCase& c = GetParam();
  TextLines lines = Numbered(21);
  // Registered before the box, so that the box is area 2 and there is one area on either side of
  // it.
  kernel::HotAreaRegister(30, 300, 60, 320);
  PlaceCard(3, 3);
  Draw(lines);
  PlaceButtonBesideTheBox();
  Block().Focus = 2;
  PlaceCard(3, 3);
  EXPECT_EQ(Edit(lines, c.script), c.result);
  EXPECT_EQ(Block().Focus, c.focus);
  EXPECT_EQ(kernel::Kernel().HitTestOff, 0);
}

// Tab leaves the box and is not typed into the line. The click at (500, 420) hits no area, so the
// box keeps the focus and runs on until the Esc.
INSTANTIATE_TEST_SUITE_P(
    Table, TextBoxEditorLeaves,
    ::testing::Values(LeaveCase{"Tab", "key Tab\n", kernel::kExitTab, 3},
                      LeaveCase{"ShiftTab", "key ShiftTab\n", kernel::kExitShiftTab, 1},
                      LeaveCase{"ClickOnTheButton", "click 410 310\n", kernel::kExitPressed, 3},
                      LeaveCase{"ClickOnNothing", "click 500 420\nkey Esc\n", kernel::kExitKey, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextBoxEditor, ARightClickEndsTheBoxOnlyWithRightButtonExit) {
  TextLines lines = Numbered(21);
  PlaceCard(3, 3);
  Draw(lines);
  PlaceCard(3, 3);
  kernel::Kernel().RightButtonExit = kTrue;
  EXPECT_EQ(Edit(lines, "key Down\nclick 500 400 right\n"), kernel::kExitRightClick)
      << "RightButtonExit holds from one edit of a line to the next";
  EXPECT_EQ(P().CurrentLine, 4);
  EXPECT_EQ(kernel::Kernel().RightButtonExit, 0);
}

// --- file mode ---------------------------------------------------------

class TextBoxFileTest : public TextBoxTest {
 protected:
  void SetUp() override {
    TextBoxTest::SetUp();
    // The process number keeps test processes that run side by side from writing to the same file.
    path_ = std::filesystem::temp_directory_path() /
            ("cardora-text-box-" + std::to_string(::getpid()) + ".dat");
  }
  void TearDown() override {
    // Removing a file that isn't there is no error, so a test need not have written one.
    std::filesystem::remove(path_);
    TextBoxTest::TearDown();
  }
  // A file of `count` records of `length` characters, "R0001...", with the
  // header of file mode; `claimed` is the count the header gives.
  void WriteFile(int count, int length, int claimed) {
    // Writes the header as TextBoxLoadFile reads it: the length in bytes 8 and 9, the count in 14
    // to 17, low byte first. A count of 30 becomes 1E 00 00 00; the other bytes stay 0. The
    // records follow directly, without separators.
    std::string bytes(kFileHeaderBytes, '\0');
    bytes[8] = static_cast<char>(length & 255);
    bytes[9] = static_cast<char>(length >> 8);
    for (int i = 0; i < 4; ++i)
      bytes[14 + i] = static_cast<char>((claimed >> (8 * i)) & 255);
    for (int n = 1; n <= count; ++n) {
      char text[32];
      std::snprintf(text, sizeof text, "R%04d", n);
      std::string record = text;
      record.resize(static_cast<std::size_t>(length), '.');
      bytes += record;
    }
    // The stream is a temporary, so the file is complete and closed at the end of this statement,
    // before a test loads it.
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  void Name(const std::string& name) {
    P().FileName = name;
    // Blanks fill the name up to 77 characters, which TextBoxLoadFile has to trim off again. The
    // path itself must fit into that length.
    P().FileName.resize(77, ' ');
  }
  // Builds the same text as the loop in WriteFile; a change to one needs the same change in the
  // other.
  static std::string Record(int n, int length) {
    char text[32];
    std::snprintf(text, sizeof text, "R%04d", n);
    std::string record = text;
    record.resize(static_cast<std::size_t>(length), '.');
    return record;
  }
  std::filesystem::path path_;
};

TEST_F(TextBoxFileTest, LoadFileReadsTheRecordsOfTheBlock) {
  WriteFile(30, 12, 30);
  TextLines lines;
  Name(path_.string());
  P().FileFirst = 5;
  P().FileBlock = 9;
  EXPECT_EQ(TextBoxLoadFile(lines), kFileLoaded);
  // First gives the number of the first element, so At(5) is Items[0] here. Unlike the arrays of
  // the other tests, a loaded block has no unused element 0.
  EXPECT_EQ(lines.First, 5);
  ASSERT_EQ(lines.Items.size(), 10u) << "records 5 .. 14";
  EXPECT_EQ(lines.At(5), Record(5, 12));
  EXPECT_EQ(lines.At(14), Record(14, 12));
  EXPECT_EQ(P().FileRecords, 30);

  // Record 40 is brought back to 30. The block would reach 39 but ends at record 30, so just one
  // record is loaded.
  P().FileFirst = 40;
  P().FileBlock = 9;
  Name(path_.string());
  EXPECT_EQ(TextBoxLoadFile(lines), kFileLoaded);
  EXPECT_EQ(lines.First, 30) << "FileFirst at most the record count";
  EXPECT_EQ(lines.Items.size(), 1u);
}

TEST_F(TextBoxFileTest, AMissingOrDamagedFileLeavesTheArray) {
  TextLines lines = Numbered(3);
  const TextLines before = lines;
  // No file has been written yet at this point, so the name leads nowhere.
  Name(path_.string());
  EXPECT_EQ(TextBoxLoadFile(lines), kFileMissing);
  Name(std::filesystem::temp_directory_path().string());
  EXPECT_EQ(TextBoxLoadFile(lines), kFileMissing) << "a directory";
  // Nine bytes are fewer than the header needs, so the load stops at the header and lines is not
  // replaced.
  std::ofstream(path_, std::ios::binary) << "too short";
  Name(path_.string());
  EXPECT_EQ(TextBoxLoadFile(lines), kFileShort);
  EXPECT_EQ(lines.Items, before.Items);
  EXPECT_EQ(lines.First, before.First);
}

TEST_F(TextBoxFileTest, AHeaderThatClaimsMoreThanTheFileHoldsGivesWhatThereIs) {
  WriteFile(3, 10, 1000000);
  TextLines lines;
  Name(path_.string());
  P().FileFirst = 2;
  P().FileBlock = 5;
  EXPECT_EQ(TextBoxLoadFile(lines), kFileLoaded);
  // The block is 2 .. 7, six elements, as the claimed count allows it. Records 2 and 3 exist;
  // record 4 would start exactly at the file's end and is empty, like those after it.
  ASSERT_EQ(lines.Items.size(), 6u);
  EXPECT_EQ(lines.At(3), Record(3, 10));
  EXPECT_EQ(lines.At(4), "") << "beyond the file's end";

  // The longest records and the largest block of a header that lies: only
  // what the file holds is read.
  WriteFile(1, 65535, 2000000000);
  Name(path_.string());
  P().FileFirst = 1;
  P().FileBlock = 32767;
  EXPECT_EQ(TextBoxLoadFile(lines), kFileLoaded);
  // 1 + 32767 = 32768 elements. Only the first holds text; the others are empty strings, so the
  // length of 65535 costs memory just once.
  ASSERT_EQ(lines.Items.size(), 32768u);
  EXPECT_EQ(lines.At(1), Record(1, 65535));
  EXPECT_EQ(lines.At(2), "");
  // The count is passed on as the header gives it, even though the file holds a single record.
  EXPECT_EQ(P().FileRecords, 2000000000);
}

TEST_F(TextBoxFileTest, MovingDownPastTheHighMarkReloadsTheNextBlock) {
  WriteFile(30, 10, 30);
  TextLines lines;
  auto place = [&](int32_t line, int16_t row) {
    Place(line, row, 10, 4);
    P().LineLength = 10;
    // The array holds ten records at a time, so the number of lines in the whole list has to be
    // given separately.
    P().LineCount = 30;
    P().FileMode = kTrue;
    P().FileBlock = 9;  // ten records at a time
    P().FileHighMark = 7;
    P().FileLowMark = 2;
    Name(path_.string());
  };
  place(1, 1);
  Draw(lines);
  EXPECT_EQ(lines.First, 1);
  EXPECT_EQ(lines.Items.size(), 10u);
  EXPECT_TRUE(Shows(RowTop(1), Record(1, 10), kPlain));
  // Down from line 7 to 8 = FileFirst + FileHighMark: the block from 8 - 4.
  place(7, 4);
  EXPECT_EQ(RunActive(lines, "key Down\nkey Esc\n"), kernel::kExitKey);
  EXPECT_EQ(P().CurrentLine, 8);
  EXPECT_EQ(lines.First, 4);
  EXPECT_EQ(lines.UpperBound(), 13);
  EXPECT_TRUE(Shows(RowTop(4), Record(8, 10), kHighlight));
  // Page Down twice: past the next mark, to the last block (at most 30 - 9).
  place(8, 4);
  // From the last of four rows each Page Down moves four lines, 8 to 12 to 16, and End goes to 30.
  // The last block starts at 30 - 9 = 21 so that it is still full.
  RunActive(lines, "key PgDn\nkey PgDn\nkey End\nkey Esc\n");
  EXPECT_EQ(P().CurrentLine, 30);
  EXPECT_EQ(lines.First, 21);
  EXPECT_TRUE(Shows(RowTop(4), Record(30, 10), kHighlight));
  // Home: a move up to line 1 reloads from the start.
  place(30, 4);
  RunActive(lines, "key Home\nkey Esc\n");
  EXPECT_EQ(lines.First, 1);
  EXPECT_TRUE(Shows(RowTop(1), Record(1, 10), kHighlight));
}

}  // namespace
}  // namespace cardora::ui::controls
