// The combo box: its button, the drop-down list opened by Down in the field
// or by the button, below the field or above it, and what the list's end
// does to the field, the focus and the screen.
#include "ui/controls/combo_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/controls/controls_state.h"
#include "ui/controls/controls_test_support.h"
#include "ui/controls/entry_field.h"
#include "ui/kernel/buttons.h"
#include "ui/kernel/hot_areas.h"

namespace cardora::ui::controls {
namespace {

using kernel::kTrue;
using testing::Pixels;

// The field from text column 10 (x0 = 72), 12 characters: its box is
// (68, top - 3) to (172, top + 17); the editable combo's button at x = 180.
constexpr int kColumn = 10;
constexpr int kFieldLeft = 72;
// 72 - 4 + 96 + 16 = 180, the same sum as in ComboBox.
constexpr int kButtonX = kFieldLeft - 4 + 12 * 8 + 16;
constexpr int32_t kPlain = 0 + 256 * 15;

// The field's text comes back filled with blanks to MaxLength, so expected texts are brought to 12
// characters; a longer text would be cut.
std::string Padded(const std::string& text) {
  std::string padded = text;
  padded.resize(12, ' ');
  return padded;
}

// Gives each test an open window and the steps to place a combo and run it from scripted input.
// The order of registration fixes the focus numbers the tests rely on: field 1, button 2, OK
// button 3.
class ComboBoxTest : public testing::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // A fatal failure here keeps the test body from running without its window.
    ASSERT_EQ(OpenWindow(20, 20, 620, 470, "Combo"), kernel::kWinOpened);
  }

  EntryParams& E() { return Controls().entry_params; }
  kernel::HotAreaBlock& Block() { return kernel::Kernel().hot_area_block; }

  // Has to be called before each call of the field or the combo, because ComboDropDown clears the
  // combo switches when the list closes. ListOption and ListSort are not set here; a test that
  // needs them sets them afterwards.
  void SetField(bool list_only = false) {
    E().TextColumn = kColumn;
    E().TextTop = static_cast<int16_t>(top_);
    E().MaxLength = 12;
    E().ViewWidth = 12;
    E().ComboEdit = list_only ? int16_t{0} : kTrue;
    E().ComboList = list_only ? kTrue : int16_t{0};
    E().ListLines = 4;
    E().Bevel = -1;
  }
  // The field, its button and an OK button at (400, 300): Focus 1, 2, 3.
  void PlaceCombo(int top, const std::string& text, bool list_only = false) {
    // Kept because SetField takes TextTop from it and ListTop computes the list's place from it.
    top_ = top;
    field_ = text;
    SetField(list_only);
    E().DrawFrame = E().RegisterArea = E().DrawText = kTrue;
    EXPECT_EQ(EntryField(field_), kEntryDone);
    // Sets the block afresh after the field's call, since the button's place is worked out from
    // the same values.
    SetField(list_only);
    EXPECT_EQ(ComboBox(field_, choices_, kComboDraw), kernel::kExitNone);
    kernel::ButtonParams& b = kernel::Kernel().button_params;
    b.X = 400;
    b.Y = 300;
    b.DrawButton = b.RegisterArea = kTrue;
    kernel::Button("OK");
    kernel::HotAreasCommand(kernel::kHotFindRun);
    Block().Focus = 1;
  }
  // The combo run with the focus on its button, the list opened by Down.
  int16_t OpenByDown(const std::string& script) {
    // Focus 2 and Down in LastKey are the state the field leaves when Down ends it, so the field
    // itself need not run. SetField is called without an argument, which makes this an editable
    // combo.
    Block().Focus = 2;
    kernel::Kernel().LastKey = platform::keys::kDown;
    Script(script);
    SetField();
    return ComboBox(field_, choices_, 0);
  }
  // Holds for a list below the field: TextTop plus 16 rows of a character plus 1. A list above has
  // its top worked out in the test.
  int ListTop() const { return top_ + 17; }
  // The first text row starts 4 pixels under the list's top: for a list at 117, row 3 is at 117 +
  // 4 + 32 = 153.
  int RowTop(int list_top, int row) const { return list_top + 4 + (row - 1) * 16; }

  int top_ = 100;
  std::string field_;
  // Element 0 is not shown, so Apple is choice 1 and Fig choice 6; with ListLines 4 not all of
  // them fit in the view.
  std::vector<std::string> choices_ = {"", "Apple", "Banana", "Cherry", "Date", "Elder", "Fig"};
};

TEST_F(ComboBoxTest, DownInTheFieldOpensTheListAndEnterTakesTheChoice) {
  PlaceCombo(100, "");
  WatchScreen();
  // The first Down ends the field. The empty field text matches no choice, so the list starts on
  // Apple; the second Down moves to Banana and Enter takes it.
  Script("key Down\nkey Down\nkey Enter\n");
  SetField();
  EXPECT_EQ(EntryField(field_), kernel::kExitKey);
  EXPECT_EQ(Block().Focus, 2) << "the field moved the focus to its button";
  SetField();
  EXPECT_EQ(ComboBox(field_, choices_, 0), kernel::kExitKey);
  EXPECT_EQ(kernel::Kernel().LastKey, 13);
  EXPECT_EQ(field_, Padded("Banana"));
  EXPECT_EQ(Block().Focus, 1) << "back to the field";
  EXPECT_TRUE(ShowsNow(kFieldLeft, 100, Padded("Banana"), 0 + 256 * 15));
  // While the list was open: below the field (Apple and Cherry plain around
  // the current Banana), the current choice shown in the field.
  bool seen = false;
  // The list is gone once ComboBox returns, so its lines have to be looked for in the frames
  // recorded on the way.
  for (const Pixels& frame : SeenFrames()) {
    seen = seen || (Shows(frame, kFieldLeft, RowTop(ListTop(), 1), "Apple       ", kPlain) &&
                    Shows(frame, kFieldLeft, RowTop(ListTop(), 3), "Cherry      ", kPlain) &&
                    Shows(frame, kFieldLeft, 100, Padded("Banana"), kPlain));
  }
  EXPECT_TRUE(seen);
  EXPECT_EQ(E().ComboEdit, 0) << "the combo switches are cleared";
}

TEST_F(ComboBoxTest, EscInTheListLeavesTheFieldTextAndPutsTheScreenBack) {
  PlaceCombo(100, "Cherry");
  const Pixels before = Frame();
  WatchScreen();
  // The Down has already put Date into the field through the hook; Esc must bring Cherry back both
  // in the string and on the screen.
  EXPECT_EQ(OpenByDown("key Down\nkey Esc\n"), kernel::kExitKey);
  EXPECT_EQ(kernel::Kernel().LastKey, 27);
  EXPECT_EQ(field_, Padded("Cherry"));
  EXPECT_EQ(Block().Focus, 1);
  EXPECT_EQ(Frame(), before) << "pixel for pixel";
  // The field's text was current: the list showed it in row 1.
  EXPECT_TRUE(Shows(FirstSeen(), kFieldLeft, RowTop(ListTop(), 2), "Date        ", kPlain));
}

TEST_F(ComboBoxTest, NearTheBottomOfTheScreenTheListOpensAboveItsField) {
  // Below the field the list would start at 457 and reach 529, past the last row, 479.
  PlaceCombo(440, "");
  const Pixels before = Frame();
  WatchScreen();
  EXPECT_EQ(OpenByDown("key Esc\n"), kernel::kExitKey);
  // Four lines: 4 x 16 + 8 pixels, the list's bottom on the field's top.
  const int list_top = 440 - 3 - 72;
  const Pixels open = FirstSeen();
  EXPECT_TRUE(Shows(open, kFieldLeft, RowTop(list_top, 2), "Banana      ", kPlain));
  // The list's left is 69, so its outline is expected one pixel further left, at 68.
  EXPECT_EQ(PixelOf(open, kFieldLeft - 4, list_top), screen::Screen().colour_scheme.Outlinecolr);
  for (int y = 458; y <= 479; ++y)
    for (int x = 60; x < 240; ++x)
      ASSERT_EQ(PixelOf(open, x, y), before[static_cast<std::size_t>(y * 640 + x)])
          << "nothing below the field: " << x << ", " << y;
  EXPECT_EQ(Frame(), before);
}

TEST_F(ComboBoxTest, APressOnTheButtonOpensTheList) {
  PlaceCombo(100, "");
  Block().Focus = 2;
  // The click falls inside the button, whose corner is at (180, 97). It takes the path through
  // ComboButton, and the two Downs then lead from Apple to Cherry.
  Script("click 185 105\nkey Down\nkey Down\nkey Enter\n");
  SetField();
  EXPECT_EQ(ComboBox(field_, choices_, 0), kernel::kExitKey);
  EXPECT_EQ(field_, Padded("Cherry"));
  EXPECT_EQ(Block().Focus, 1);
}

TEST_F(ComboBoxTest, ADoubleClickOnAChoiceTakesIt) {
  PlaceCombo(100, "");
  // Row 3 starts at 153, so both clicks land at (100, 158), inside Cherry's line.
  const std::string at = "100 " + std::to_string(RowTop(ListTop(), 3) + 5);
  EXPECT_EQ(OpenByDown("click " + at + "\nclick " + at + "\n"), kernel::kExitKey);
  EXPECT_EQ(field_, Padded("Cherry"));
  EXPECT_EQ(Block().Focus, 1);
  EXPECT_EQ(display().Keyboard().Peek(), 13) << "the list's Enter waits";
}

struct EndCase {
  const char* name;
  const char* script;
  int16_t result;
  const char* field;
  int16_t focus;
};

// Runs the list from the choice Date, number 4, once for each way of ending it, and compares the
// result, the text and the focus together.
class ComboListEnds : public ComboBoxTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ComboListEnds, FieldAndFocus) {
  const EndCase& c = GetParam();
  PlaceCombo(100, "Date");
  EXPECT_EQ(OpenByDown(c.script), c.result);
  EXPECT_EQ(field_, Padded(c.field));
  EXPECT_EQ(Block().Focus, c.focus);
  // Shows that the guard was released for each kind of ending; left set, it would make the next
  // ComboBox call return at once.
  EXPECT_EQ(Controls().combo_list.ListOpen, 0);
}

// Down moves to Elder. Enter keeps it, and so does the click on the OK button, which has the focus
// afterwards, 3. Esc, F1 and the two Tab keys bring Date back; Tab goes on from 2 to 3, Shift+Tab
// back to 1. In LetterJump the f has no effect because ListOption is not set, so Enter takes Date.
// InputEnds lets the script run out with the list open, which ends like Esc.
INSTANTIATE_TEST_SUITE_P(
    Table, ComboListEnds,
    ::testing::Values(EndCase{"Enter", "key Down\nkey Enter\n", kernel::kExitKey, "Elder", 1},
                      EndCase{"Esc", "key Down\nkey Esc\n", kernel::kExitKey, "Date", 1},
                      EndCase{"F1", "key Up\nkey F1\n", kernel::kExitKey, "Date", 1},
                      EndCase{"Tab", "key Down\nkey Tab\n", kernel::kExitTab, "Date", 3},
                      EndCase{"ShiftTab", "key Down\nkey ShiftTab\n", kernel::kExitShiftTab, "Date",
                              1},
                      EndCase{"ClickOnAnotherArea", "key Down\nclick 410 310\n",
                              kernel::kExitPressed, "Elder", 3},
                      EndCase{"LetterJump", "key f\nkey Enter\n", kernel::kExitKey, "Date", 1},
                      EndCase{"InputEnds", "key Down\n", kernel::kExitKey, "Date", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ComboBoxTest, ListOptionSwitchesTheLetterJumpOn) {
  PlaceCombo(100, "Date");
  Block().Focus = 2;
  kernel::Kernel().LastKey = platform::keys::kDown;
  Script("key f\nkey Enter\n");
  SetField();
  // The same keys as in the LetterJump case above, which ends on Date; with the switch on, f moves
  // to Fig before Enter.
  E().ListOption = kTrue;
  EXPECT_EQ(ComboBox(field_, choices_, 0), kernel::kExitKey);
  EXPECT_EQ(field_, Padded("Fig"));
}

TEST_F(ComboBoxTest, ListSortSortsTheChoicesBeforeTheFieldsTextIsLookedFor) {
  choices_ = {"", "pear", "fig", "apple", "kiwi"};
  PlaceCombo(100, "fig");
  Block().Focus = 2;
  kernel::Kernel().LastKey = platform::keys::kDown;
  // In the order given, the line after fig is apple; in sorted order it is kiwi, so the result
  // tells which order the list had.
  Script("key Down\nkey Enter\n");
  SetField();
  E().ListSort = kTrue;
  EXPECT_EQ(ComboBox(field_, choices_, 0), kernel::kExitKey);
  // The caller's own vector is left sorted, with element 0 still in front.
  EXPECT_EQ(choices_, (std::vector<std::string>{"", "apple", "fig", "kiwi", "pear"}));
  EXPECT_EQ(field_, Padded("kiwi")) << "the line after fig";
  EXPECT_EQ(E().ListSort, 0);
}

TEST_F(ComboBoxTest, WithoutChoicesNothingOpens) {
  PlaceCombo(100, "Date");
  const Pixels before = Frame();
  // Planted by hand, so that the value returned can be told from that of a list which really ran.
  Controls().combo_list.LastResult = kernel::kExitTab;
  // The second vector has a choice after the blank one, yet the blank first choice alone keeps the
  // list shut.
  for (std::vector<std::string> none :
       {std::vector<std::string>{""}, std::vector<std::string>{"", "   ", "Two"}}) {
    SetField();
    EXPECT_EQ(ComboDropDown(none, field_), kernel::kExitTab) << "the result before";
  }
  EXPECT_EQ(Frame(), before);
}

TEST_F(ComboBoxTest, WhileAListIsOpenTheComboReturnsMinusOne) {
  PlaceCombo(100, "Date");
  // Stands in for a running list. With Down in LastKey the call would open a list if the guard
  // were not looked at first.
  Controls().combo_list.ListOpen = kTrue;
  kernel::Kernel().LastKey = platform::keys::kDown;
  SetField();
  EXPECT_EQ(ComboBox(field_, choices_, 0), kComboListAlreadyOpen);
  EXPECT_EQ(kernel::Kernel().LastKey, 0);
}

TEST_F(ComboBoxTest, AListOnlyComboWithASunkenFieldJoinsItsButtonToTheFrame) {
  PlaceCombo(100, "Date", true);
  // 72 - 4 + 96 + 8 = 172, the right edge of the field's box.
  const int x = kFieldLeft - 4 + 12 * 8 + 8;  // touching the field's box
  EXPECT_EQ(Pixel(x, 97), screen::Screen().colour_scheme.Outlinecolr);
  EXPECT_EQ(Pixel(x + 10, 96), screen::Screen().named_colours.DarkGrey) << "edge lines";
  EXPECT_EQ(Pixel(x + 20, 110), screen::Screen().named_colours.White);
  // The list of a list-only combo with its scroll bar: the screen under all
  // of it comes back.
  const Pixels before = Frame();
  Block().Focus = 2;
  kernel::Kernel().LastKey = platform::keys::kDown;
  Script("key Esc\n");
  // OpenByDown would set up an editable combo, so its steps are written out here with the
  // list-only setting.
  SetField(true);
  EXPECT_EQ(ComboBox(field_, choices_, 0), kernel::kExitKey);
  EXPECT_EQ(Frame(), before);
}

}  // namespace
}  // namespace cardora::ui::controls
