// The pull-down menu bar: its picture, the keys and the mouse of MenuRun,
// and the screen under a menu put back after every end.
#include "ui/controls/menu_bar.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ui/controls/controls_state.h"
#include "ui/kernel/hot_areas.h"
#include "ui/kernel/kernel_test_support.h"

namespace cardora::ui::controls {
namespace {

using kernel::Kernel;
using kernel::kTrue;
// The colours the toolkit draws with (the defaults of the settings).
const screen::ColourScheme& colour_scheme = screen::Screen().colour_scheme;

// A window whose client area begins at (44, 63), the bar across its top in
// the 8x16 font (17 pixels high: 63 to 80). The titles answer the mouse at
// x 48-95 (File), 96-143 (Edit) and 144-191 (Help). The menus' boxes begin
// at y 81, their entries at y 83, 99, 115 and 131:
//   File  x 48-112: New, Open, a separator (y 115-130), Quit
//   Edit  x 96-168: Cut, Copy (disabled), Paste
//   Help  x 144-280: About Cardora
class MenuBarTest : public kernel::testing::KernelTest {
 protected:
  // The pattern is painted before the window opens, so that parts of the screen left unrestored
  // show up in the frame comparisons.
  void SetUp() override {
    KernelTest::SetUp();
    ControlsReset();
    FillPattern();
    ASSERT_EQ(OpenWindow(40, 40, 600, 400, "Menus"), kernel::kWinOpened);
    // The empty first row stands for the unused menu 0, and the first text of each other row is
    // its title.
    items_ = {{},
              {"File", "New", "Open", "-", "Quit"},
              {"Edit", "Cut", "Copy", "Paste"},
              {"Help", "About Cardora"}};
    // Some rows are empty or shorter than the texts, so the tests also cover missing flags
    // counting as 0. The one set flag is Copy's.
    disabled_ = {{}, {}, {0, 0, kTrue}, {}};
    // Copy's hot key is its second letter, "o", which keeps it apart from Cut's "c".
    hotkeys_ = {{}, {1, 1, 1, 0, 1}, {1, 1, 2, 1}, {1, 1}};
    MenuParams& params = Controls().menu_params;
    // BarBottom is left unset here, so MenuBarShow has to work it out.
    params.BarLeft = 44;
    params.BarTop = 63;
    params.BarRight = 595;
    ASSERT_EQ(MenuBarShow(items_, disabled_, hotkeys_), 0);
  }
  // The settings and the open-menu record are shared state, so they are cleared before the next
  // test.
  void TearDown() override {
    ControlsReset();
    KernelTest::TearDown();
  }

  int16_t Run(int16_t& menu, int16_t& entry, int16_t& key) {
    return MenuRun(items_, disabled_, hotkeys_, menu, entry, key);
  }

  MenuItems items_;
  MenuFlags disabled_;
  MenuFlags hotkeys_;
};

TEST_F(MenuBarTest, ShowSetsTheHeightAndRegistersTheBar) {
  const MenuParams& params = Controls().menu_params;
  // 16 pixels of font height plus 1; the bottom edge is then 63 + 17 = 80.
  EXPECT_EQ(params.ItemHeight, 17);
  EXPECT_EQ(params.BarBottom, 80);
  ASSERT_EQ(kernel::HotAreasCommand(kernel::kHotFindRun), 0);
  const kernel::HotAreaSlot& slot = Kernel().hot_area_table.Slots[1];
  EXPECT_EQ(slot.Left, 44);
  EXPECT_EQ(slot.Bottom, 80);
  EXPECT_EQ(slot.State, kernel::kAreaEnabled);

  EXPECT_EQ(Pixel(44, 70), colour_scheme.Outlinecolr) << "the bar's outline";
  EXPECT_EQ(Pixel(50, 70), colour_scheme.PDMenucolr);
  EXPECT_GT(CountColour(56, 64, 87, 79, colour_scheme.PDMenutextcolr), 40) << "File";
  // The title's text starts at y 64 and the underline is 13 rows further down, filling all 8
  // pixels of the letter's cell.
  EXPECT_EQ(CountColour(56, 77, 63, 77, colour_scheme.PDMenutextcolr), 8) << "F underlined";
}

TEST_F(MenuBarTest, InactiveBarAndDisabledTitlesAreDrawnInTheStatusColour) {
  // Index 0 of the row is the title itself, so this disables Help as a whole.
  disabled_[3] = {kTrue, 0};
  MenuBarDraw(items_, disabled_, hotkeys_, 0);
  EXPECT_GT(CountColour(56, 64, 87, 79, colour_scheme.PDMenutextcolr), 40) << "File enabled";
  EXPECT_EQ(CountColour(152, 64, 183, 79, colour_scheme.PDMenutextcolr), 0) << "Help disabled";
  EXPECT_GT(CountColour(152, 64, 183, 79, colour_scheme.Statuscolr), 40);

  MenuBarDraw(items_, disabled_, hotkeys_, 1);
  // The range covers all three titles: with the bar inactive, no pixel keeps the normal text
  // colour, not even in the enabled ones.
  EXPECT_EQ(CountColour(48, 64, 191, 79, colour_scheme.PDMenutextcolr), 0);
  EXPECT_GT(CountColour(56, 64, 87, 79, colour_scheme.Statuscolr), 40);
}

TEST_F(MenuBarTest, PulldownDrawsBoxShadowSeparatorAndHighlightAndPutsTheScreenBack) {
  const std::vector<uint8_t> before = Frame();
  ASSERT_EQ(MenuDrawPulldown(items_, disabled_, hotkeys_, 1, 2, kPulldownOpen), 0);
  EXPECT_EQ(Pixel(48, 100), colour_scheme.Outlinecolr) << "box outline";
  EXPECT_EQ(Pixel(110, 84), colour_scheme.PDMenucolr) << "box inside";
  EXPECT_EQ(Pixel(113, 100), 0) << "shadow right";
  EXPECT_EQ(Pixel(80, 149), 0) << "shadow below";
  // Frames are stored row by row, 640 pixels wide, so the index is y x 640 + x. The corner above
  // the shadow must still show the old screen.
  EXPECT_EQ(Pixel(113, 81), before[81 * 640 + 113]) << "the shadow starts a pixel down";
  // The separator's row starts at 115 and its line is 16 / 2 lower at 123, from 50 to 110, which
  // is 61 pixels. The row above it must stay empty.
  EXPECT_EQ(CountColour(50, 123, 110, 123, colour_scheme.Outlinecolr), 61) << "separator";
  EXPECT_EQ(CountColour(50, 122, 110, 122, colour_scheme.Outlinecolr), 0);
  // Open, highlighted: white on black from x 56 to 103.
  EXPECT_EQ(Pixel(57, 100), 0);
  EXPECT_EQ(Pixel(102, 113), 0);
  EXPECT_EQ(Pixel(104, 100), colour_scheme.PDMenucolr);
  EXPECT_GT(CountColour(64, 99, 95, 114, 15), 40);
  // The underline stays below the O although the highlighted text begins with an extra blank,
  // because the hot-key position is moved along with it.
  EXPECT_EQ(CountColour(64, 112, 71, 112, 15), 8) << "O underlined";
  // New, plain, its N underlined.
  EXPECT_EQ(CountColour(64, 96, 71, 96, colour_scheme.PDMenutextcolr), 8);

  // Another current entry: only the highlight moves.
  ASSERT_EQ(MenuDrawPulldown(items_, disabled_, hotkeys_, 1, 4, kPulldownOpen), 0);
  // The old entry is back to plain background, and the highlight is now in Quit's row, which
  // starts at 131.
  EXPECT_EQ(Pixel(57, 100), colour_scheme.PDMenucolr);
  EXPECT_EQ(Pixel(57, 132), 0);

  ASSERT_EQ(MenuDrawPulldown(items_, disabled_, hotkeys_, 1, 0, kPulldownClose), 0);
  // Comparing the whole frame also catches leftovers of the outline and the shadow.
  EXPECT_EQ(Frame(), before);
  EXPECT_EQ(Controls().open_pulldown.Menu, 0);
}

TEST_F(MenuBarTest, AMenuAtTheRightEdgeStaysOnTheScreen) {
  items_ = {{}, {"Help", "About Cardora"}};
  Controls().menu_params.BarLeft = 560;
  MenuBarDraw(items_, disabled_, hotkeys_, 0);
  const MenuGeometry& help = Controls().menu_tables.Menus[1];
  // 560 / 8 + 3 = 73. Left where the title is, the box would run from 568 to 704, so it has to
  // move.
  EXPECT_EQ(help.TitleColumn, 73);
  // The 13 characters of "About Cardora" plus 4.
  EXPECT_EQ(help.WidthChars, 17);
  EXPECT_LE(help.BoxRight + 1, 639) << "box and shadow";
  // The move goes in steps of 8, so the box still starts on a whole text column.
  EXPECT_EQ(help.BoxLeft % 8, 0);
  EXPECT_EQ(help.BoxRight - help.BoxLeft, 17 * 8);
}

// One scripted run: the input to play, then the expected result and the three values MenuRun hands
// back.
struct RunCase {
  const char* name;
  const char* script;
  int16_t result;
  int16_t menu;
  int16_t entry;
  int16_t key;
};

// GoogleTest finds this by its name and prints the case's name in failures instead of the struct's
// raw bytes.
void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.name;
}

class MenuRunCase : public MenuBarTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(MenuRunCase, EndsAsTheUserSaysAndPutsTheScreenBack) {
  const RunCase& c = GetParam();
  kernel::HotAreaRegister(300, 200, 400, 260);  // another control of the window
  ASSERT_EQ(kernel::HotAreasCommand(kernel::kHotFindRun), 0);
  // The focus is fixed before the frame is taken, so both frames compare the same state.
  Kernel().hot_area_block.Focus = 1;
  const std::vector<uint8_t> before = Frame();
  Script(c.script);
  // 99 is none of the expected values, so the zeros in the table prove that MenuRun wrote them.
  int16_t menu = 99, entry = 99, key = 99;
  EXPECT_EQ(Run(menu, entry, key), c.result);
  EXPECT_EQ(menu, c.menu);
  EXPECT_EQ(entry, c.entry);
  EXPECT_EQ(key, c.key);
  EXPECT_EQ(Kernel().LastKey, c.key);
  EXPECT_EQ(Frame(), before) << "menu closed, title plain again";
  EXPECT_EQ(Controls().open_pulldown.Menu, 0);
}

// The entries of File are New 1, Open 2, a separator 3 and Quit 4: four times Down from New visits
// 2, 4, 1 and 2. A script that runs out counts as closed input and ends the run with Esc, so no
// case can hang.
INSTANTIATE_TEST_SUITE_P(
    Keys, MenuRunCase,
    ::testing::Values(
        RunCase{"EnterOpensAndChooses", "key Enter\nkey Enter\n", -3, 1, 1, 13},
        RunCase{"DownOpensTheMenu", "key Down\nkey Enter\n", -3, 1, 1, 13},
        RunCase{"LeftOnTheFirstTitleGoesToTheLast", "key Left\nkey Enter\nkey Enter\n", -3, 3, 1,
                13},
        RunCase{"RightOnTheLastTitleGoesToTheFirst",
                "key Right\nkey Right\nkey Right\nkey Enter\nkey Enter\n", -3, 1, 1, 13},
        RunCase{"RightWithAMenuOpenOpensTheNext", "key Enter\nkey Down\nkey Right\nkey Enter\n", -3,
                2, 1, 13},
        RunCase{"UpOnTheFirstEntryGoesToTheLast", "key Enter\nkey Up\nkey Enter\n", -3, 1, 4, 13},
        RunCase{"UpStepsOverTheSeparator", "key Enter\nkey Up\nkey Up\nkey Enter\n", -3, 1, 2, 13},
        RunCase{"DownStepsOverTheSeparatorAndWraps",
                "key Enter\nkey Down\nkey Down\nkey Down\nkey Down\nkey Enter\n", -3, 1, 2, 13},
        RunCase{"HotKeyChoosesAtOnce", "key Enter\nkey q\n", -3, 1, 4, 'q'},
        RunCase{"HotKeyOfATitleOpensIt", "key e\nkey Enter\n", -3, 2, 1, 13},
        RunCase{"EnterOnADisabledEntryDoesNothing",
                "key e\nkey Down\nkey Enter\nkey Down\nkey Enter\n", -3, 2, 3, 13},
        RunCase{"HotKeyOfADisabledEntryDoesNothing", "key e\nkey o\nkey p\n", -3, 2, 3, 'p'},
        RunCase{"OtherCharactersAreDropped", "key Enter\nkey z\nkey 5\nkey Enter\n", -3, 1, 1, 13},
        RunCase{"EscWithAMenuOpen", "key Enter\nkey Esc\n", -3, 0, 0, 27},
        RunCase{"Tab", "key Enter\nkey Tab\n", -3, 0, 0, 9},
        RunCase{"ShiftTab", "key ShiftTab\n", -3, 0, 0, -15},
        RunCase{"AKeyWithoutACharacterCode", "key Enter\nkey F1\n", -3, 0, 0, -59},
        RunCase{"AltAlone", "key Alt\n", -3, 0, 0, -1},
        RunCase{"TheEndOfTheInputIsEsc", "key Enter\n", -3, 0, 0, 27}),
    [](const auto& info) { return std::string(info.param.name); });

// Entries follow from y: 105 gives (105 - 83) / 16 + 1 = 2 and 135 gives 4. At y 120 it is 3, the
// separator in File but Paste in Edit. The click at (500, 300) misses the other area, so the menu
// stays open and a single Enter chooses.
INSTANTIATE_TEST_SUITE_P(
    Mouse, MenuRunCase,
    ::testing::Values(RunCase{"ClickTitleThenEntry", "click 60 70\nclick 70 105\n", -3, 1, 2, 13},
                      RunCase{"PressDragAndRelease",
                              "move 60 70\ndown\nmove 70 90\nmove 70 135\nup\n", -3, 1, 4, 13},
                      RunCase{"DragAlongTheBarToAnotherMenu",
                              "move 60 70\ndown\nmove 110 70\nmove 110 120\nup\n", -3, 2, 3, 13},
                      RunCase{"ReleaseOverTheSeparatorChoosesNothing",
                              "move 60 70\ndown\nmove 70 120\nup\nkey Esc\n", -3, 0, 0, 27},
                      RunCase{"ReleaseOverADisabledEntryChoosesNothing",
                              "click 110 70\nclick 110 105\nkey Esc\n", -3, 0, 0, 27},
                      RunCase{"ClickTakenByAnotherArea", "click 60 70\nclick 350 230\n", 0, 0, 0,
                              0},
                      RunCase{"ClickThatNoAreaTakesIsLetAlone",
                              "click 60 70\nclick 500 300\nkey Enter\n", -3, 1, 1, 13}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuBarTest, EscSetsTheFocusToOneAndAClickElsewhereMovesIt) {
  kernel::HotAreaRegister(300, 200, 400, 260);
  ASSERT_EQ(kernel::HotAreasCommand(kernel::kHotFindRun), 0);
  int16_t menu, entry, key;
  // Starts away from 1, so the check below shows that Esc moved it.
  Kernel().hot_area_block.Focus = 2;
  Script("key Esc\n");
  EXPECT_EQ(Run(menu, entry, key), -3);
  EXPECT_EQ(Kernel().hot_area_block.Focus, 1);

  Script("click 60 70\nclick 350 230\n");
  EXPECT_EQ(Run(menu, entry, key), 0);
  // The bar was registered first, so the area that is clicked is number 2.
  EXPECT_EQ(Kernel().hot_area_block.Focus, 2);
}

TEST_F(MenuBarTest, RightClickEndsOnlyWithRightButtonExit) {
  const std::vector<uint8_t> before = Frame();
  int16_t menu, entry, key;
  Kernel().RightButtonExit = kTrue;
  Script("click 60 70\nclick 300 300 right\n");
  EXPECT_EQ(Run(menu, entry, key), kernel::kExitRightClick);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(Kernel().RightButtonExit, 0);
  EXPECT_EQ(Frame(), before);

  // The flag was cleared by the first run, so this right click is ignored and the two Enter keys
  // open the menu and choose New.
  Script("click 300 300 right\nkey Enter\nkey Enter\n");
  EXPECT_EQ(Run(menu, entry, key), -3);
  EXPECT_EQ(entry, 1);
}

TEST_F(MenuBarTest, ADisabledTitleNeverOpens) {
  disabled_[3] = {kTrue, 0};
  MenuBarDraw(items_, disabled_, hotkeys_, 0);
  const std::vector<uint8_t> before = Frame();
  int16_t menu, entry, key;
  // Left wraps from File to the disabled Help. "a" is About's hot key, but with no menu shown it
  // is looked up among the titles and finds nothing; "h" skips the disabled title, and neither
  // Enter chooses anything.
  Script("key Left\nkey Enter\nkey a\nkey h\nkey Enter\nkey Esc\n");
  EXPECT_EQ(Run(menu, entry, key), -3);
  EXPECT_EQ(key, 27);
  EXPECT_EQ(menu, 0);

  // The second click falls where Help's first entry would be if its box had opened.
  Script("click 150 70\nclick 160 90\nkey Esc\n");
  EXPECT_EQ(Run(menu, entry, key), -3);
  EXPECT_EQ(key, 27);
  EXPECT_EQ(Frame(), before);
}

}  // namespace
}  // namespace cardora::ui::controls
