// Message boxes and the error box: their kinds, icons, lines and buttons as
// the user sees them while the box waits, their answers, a move by the title
// bar, what they leave behind; the window overflow box; the error texts.
#include "ui/controls/message_box.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "ui/controls/controls_test_support.h"
#include "ui/controls/error_texts.h"
#include "ui/kernel/error_trap.h"
#include "ui/kernel/hot_areas.h"
#include "ui/kernel/kernel_state.h"
#include "ui/kernel/program_end.h"
#include "ui/kernel/toolkit_start.h"
#include "ui/kernel/windows.h"
#include "ui/screen/picture_show.h"
#include "ui/screen/screen_state.h"

namespace cardora::ui::controls {
namespace {

using kernel::Kernel;
using testing::Pixels;

// Drives the boxes end to end: each fixture loads scripted input first, makes the blocking call,
// then searches the frames recorded meanwhile for the box and compares pixels in them. State that
// exists only while a box waits, such as the window table or the palette, is sampled through
// at_poll. What the call leaves in the caller's variables, the kernel and the screen is checked
// after it returns. Expected positions derive from the header's constants, so moving a part there
// moves the expectation too.
const std::string kDataDir = CARDORA_TEST_DATA_DIR;

// The box's parts at its first place (border 3).
constexpr int kIconX = kMessageBoxLeft + kBoxIconDX;                           // 124
constexpr int kIconY = kMessageBoxTop + kBoxIconDY;                            // 204
// Text columns count from 1, so one is taken off before scaling to pixels, as DrawMessageLines
// does: (13 + 3 - 1) * 8 = 120.
constexpr int kPlainTextX = (kMessageBoxLeft / 8 + kBoxPlainColumns - 1) * 8;  // 120
constexpr int kIconTextX = (kMessageBoxLeft / 8 + kBoxIconColumns - 1) * 8;    // 192
constexpr int kFirstLineY = kMessageBoxTop + kBoxTextDY;                       // 196
constexpr int kButtonY = kMessageBoxTop + kBoxButtonDY;                        // 280
constexpr int kFirstButtonX = kMessageBoxLeft + kBoxFirstButtonDX;             // 132
constexpr int kSecondButtonX = kMessageBoxLeft + kBoxSecondButtonDX;           // 236
// A button of font 0 is 26 rows high; its text 16 rows at Y + 6, centred.
constexpr int kButtonTextY = kButtonY + 6;
// Text colours pack the foreground in the low byte and the background times 256, the same form
// DrawMessageLines passes to DrawTextAt; this is 0 on 7.
constexpr int32_t kButtonText = 0 + 256 * 7;

// Centres text of 8-pixel characters in the 76-pixel button: "OK" takes 16, leaving 60, so it
// starts 30 in, at 162 on the first button; "Cancel" starts 14 in, at 250 on the second.
int ButtonTextX(int button_x, const std::string& text) {
  return button_x + (kBoxButtonWidth - 8 * static_cast<int>(text.size())) / 2;
}

class MessageBoxTest : public testing::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // Installed after the base SetUp because a KernelReset removes the hooks; put before it, they
    // would not survive a reset made there.
    InstallControlsHooks();
  }

  // MessageBox takes references and writes to all four, so the arguments move into members that
  // outlive the call and can be inspected. Recording and script must be in place first, since
  // MessageBox does not return until the box is answered. A script that runs out ends in a close
  // request, which answers like Esc.
  int16_t Show(std::vector<std::string> lines, std::vector<int16_t> fonts, int16_t kind,
               const std::string& script, std::string title = "Note") {
    lines_ = std::move(lines);
    fonts_ = std::move(fonts);
    title_ = std::move(title);
    kind_ = kind;
    WatchScreen();
    Script(script);
    return MessageBox(lines_, fonts_, title_, kind_);
  }

  // The first screen seen with a box's title bar at (left, top): the box
  // just drawn, waiting for the user.
  Pixels BoxAt(int left, int top) {
    // One pixel, 40 right and 10 down from the corner, stands for the whole title bar: (144, 174)
    // at the first place. Frames are searched in the order seen, so the earliest match wins. The
    // colour is read after the call, which works because MessageBox swaps only the two dialog
    // colours of the scheme.
    const int32_t title_bar = screen::Screen().colour_scheme.Titlebarcolr;
    for (const Pixels& frame : SeenFrames()) {
      if (PixelOf(frame, left + 40, top + 10) == title_bar) return frame;
    }
    ADD_FAILURE() << "no box was seen at " << left << ", " << top;
    // ADD_FAILURE does not stop the test, so a full-size blank frame keeps the caller's later
    // pixel reads in range.
    return Pixels(640 * 480, 0);
  }
  Pixels TheBox() { return BoxAt(kMessageBoxLeft, kMessageBoxTop); }

  // Whether `frame` shows the icon file at x, y: drawing it there again
  // changes nothing.
  bool IconShown(const Pixels& frame, const std::string& file, int x, int y) {
    // Works on the live framebuffer: the recorded frame is copied in, the icon drawn over it, the
    // result compared, and the previous contents put back so that later Frame() comparisons are
    // not disturbed.
    auto screen = display().Graphics().MutableFramebuffer();
    const Pixels before(screen.begin(), screen.end());
    std::copy(frame.begin(), frame.end(), screen.begin());
    // Success of the drawing counts separately: a file that cannot be shown leaves the frame
    // unchanged, and the comparison alone would then pass.
    const bool drawn = screen::IconShow(file, x, y, int16_t{0}) == 0;
    const bool same = std::equal(frame.begin(), frame.end(), screen.begin());
    std::copy(before.begin(), before.end(), screen.begin());
    return drawn && same;
  }

  std::vector<std::string> lines_;
  std::vector<int16_t> fonts_;
  std::string title_;
  int16_t kind_ = 1;
};

TEST_F(MessageBoxTest, KindsGiveTheirIconsAndButtons) {
  struct Case {
    const char* name;
    int16_t kind;
    std::string own_icon;  // lines(0)
    const char* icon;      // the icon expected, nullptr none
    const char* first;
    const char* second;
  };
  // Kinds outside -6..6 fall back to 1. Kind -3 takes the buttons of 3 but the icon from element 0
  // of the lines: the first such case names a file that exists as given, the second a bare name
  // that is found only once IconPath is put in front.
  const Case cases[] = {
      {"kind 0 is kind 1", 0, "", "QXINFO.ICN", "OK", nullptr},
      {"kind 9 is kind 1", 9, "", "QXINFO.ICN", "OK", nullptr},
      {"warning", 2, "", "QXWARN.ICN", "OK", nullptr},
      {"stop", 3, "", "QXSTOP.ICN", "Retry", "Cancel"},
      {"error", 4, "", "QXEROR.ICN", "OK", nullptr},
      {"OK and Cancel", 5, "", nullptr, "OK", "Cancel"},
      {"Yes and No", 6, "", nullptr, "Yes", "No"},
      {"kind -3 with the caller's icon", -3, kDataDir + "/QXWARN.ICN", "QXWARN.ICN", "Retry",
       "Cancel"},
      {"kind -3 with the caller's icon under IconPath", -3, "QXCMB.ICN", "QXCMB.ICN", "Retry",
       "Cancel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Element 0 is never drawn as text; for positive kinds it is ignored, and "Hello" at index 1
    // is the first visible line.
    EXPECT_EQ(Show({c.own_icon, "Hello"}, {0, 0}, c.kind, "key Enter\n"), kBoxFirst);
    const Pixels box = TheBox();
    if (c.icon != nullptr) {
      EXPECT_TRUE(IconShown(box, kDataDir + "/" + c.icon, kIconX, kIconY));
      EXPECT_TRUE(Shows(box, kIconTextX, kFirstLineY, "Hello", 0, 0, true));
    } else {
      // CountIn includes both edges, so this is 32 by 24 pixels. It starts 8 rows into the icon's
      // place, at 212, because without an icon the first line covers x 120 to 159 in rows 196 to
      // 211 and would overlap it.
      EXPECT_EQ(CountIn(box, kIconX, kIconY + 8, kIconX + 31, kIconY + 31, 15), 32 * 24)
          << "no icon (below the first line)";
      EXPECT_TRUE(Shows(box, kPlainTextX, kFirstLineY, "Hello", 0, 0, true));
    }
    EXPECT_TRUE(Shows(box, ButtonTextX(kFirstButtonX, c.first), kButtonTextY, c.first, kButtonText,
                      0, true));
    if (c.second != nullptr) {
      EXPECT_TRUE(Shows(box, ButtonTextX(kSecondButtonX, c.second), kButtonTextY, c.second,
                        kButtonText, 0, true));
    } else {
      // With inclusive edges a span of 76 by 26 covers 77 columns and 27 rows, all of which must
      // still be background.
      EXPECT_EQ(CountIn(box, kSecondButtonX, kButtonY, kSecondButtonX + 76, kButtonY + 26, 15),
                77 * 27)
          << "no second button";
    }
  }
}

TEST_F(MessageBoxTest, LinesFillASixtyRowBand) {
  // Five lines of the 16-row font: four are drawn.
  EXPECT_EQ(Show({"", "one", "two", "three", "four", "five"}, {0, 0, 0, 0, 0, 0}, 5, "key Enter\n"),
            kBoxFirst);
  // The rows used before each line are 0, 16, 32 and 48, all within 60; before the fifth they are
  // 64, which ends the loop.
  Pixels box = TheBox();
  const char* words[] = {"one", "two", "three", "four"};
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(Shows(box, kPlainTextX, kFirstLineY + 16 * i, words[i], 0, 0, true)) << i;
  EXPECT_EQ(CountIn(box, kPlainTextX, kFirstLineY + 64, kPlainTextX + 40, kFirstLineY + 79, 15),
            41 * 16)
      << "the fifth line is not drawn";

  // Nine lines of the 8-row font: eight.
  std::vector<std::string> nine{""};
  // In the 8-row font the eighth line begins with 56 rows used and is drawn; the ninth would begin
  // with 64 and is not.
  for (int i = 1; i <= 9; ++i)
    nine.push_back("line " + std::to_string(i));
  EXPECT_EQ(Show(nine, std::vector<int16_t>(10, 4), 5, "key Enter\n"), kBoxFirst);
  box = TheBox();
  for (int i = 1; i <= 8; ++i)
    EXPECT_TRUE(Shows(box, kPlainTextX, kFirstLineY + 8 * (i - 1), nine[i], 0, 4, true)) << i;
  EXPECT_EQ(CountIn(box, kPlainTextX, kFirstLineY + 64, kPlainTextX + 48, kFirstLineY + 71, 15),
            49 * 8);

  // A line past the end of the fonts array is in font 1 (14 rows).
  EXPECT_EQ(Show({"", "first", "second"}, {0, 0}, 5, "key Enter\n"), kBoxFirst);
  // Index 2 is past a fonts array of two elements, so the fallback font applies. The line still
  // starts 16 rows down, because the step comes from the height of the line above it.
  box = TheBox();
  EXPECT_TRUE(Shows(box, kPlainTextX, kFirstLineY + 16, "second", 0, 1, true));
}

TEST_F(MessageBoxTest, LongLinesAreCutAndStayInsideTheWindow) {
  const Pixels before = Frame();
  std::string long_line;
  // Cycling letters make every position within a run of 26 distinct, so text that is shifted or
  // cut at the wrong end does not match.
  for (int i = 0; i < 60; ++i)
    long_line += static_cast<char>('A' + i % 26);

  // Without an icon: cut to 54, and what would pass the client area (51
  // characters fit from column 16 to x = 532) is not drawn.
  EXPECT_EQ(Show({"", long_line}, {0, 0}, 5, "key Enter\n"), kBoxFirst);
  // The client area's width decides here, not the limit of 54: (532 + 1 - 120) / 8 gives 51 whole
  // characters, ending at x = 527. Columns 528 to 532 stay background, hence 5 * 16.
  Pixels box = TheBox();
  EXPECT_TRUE(Shows(box, kPlainTextX, kFirstLineY, long_line.substr(0, 51), 0, 0, true));
  EXPECT_EQ(CountIn(box, kPlainTextX + 51 * 8, kFirstLineY, 532, kFirstLineY + 15, 15), 5 * 16)
      << "nothing in the client area past the 51st character";
  // From the client area's edge to beyond the window's right side at 536, each pixel is compared
  // with the one 70 rows below the first line in the same column, where no text lies; a spilled
  // character would show as a difference.
  for (int x = 533; x <= 543; ++x) {
    for (int y = kFirstLineY; y < kFirstLineY + 16; ++y)
      ASSERT_EQ(PixelOf(box, x, y), PixelOf(box, x, kFirstLineY + 70)) << x << ", " << y;
  }
  EXPECT_EQ(Frame(), before) << "nothing is left on the screen";

  // Beside an icon: cut to 42, which fits.
  EXPECT_EQ(Show({"", long_line}, {0, 0}, 1, "key Enter\n"), kBoxFirst);
  // Text starts at 192 here, so (532 + 1 - 192) / 8 also gives 42: both limits agree, and the same
  // five columns remain.
  box = TheBox();
  EXPECT_TRUE(Shows(box, kIconTextX, kFirstLineY, long_line.substr(0, 42), 0, 0, true));
  EXPECT_EQ(CountIn(box, kIconTextX + 42 * 8, kFirstLineY, 532, kFirstLineY + 15, 15), 5 * 16);
}

TEST_F(MessageBoxTest, TitleArraysKindFontAndColoursAfterTheCall) {
  std::string title_seen;
  int32_t background_seen = -1;
  // The window entry is meaningful only while the box is open, so it is copied at each poll; the
  // last copy survives the close. Levels count from 1, which makes WinCount the index of the
  // topmost window.
  at_poll = [&] {
    const kernel::HotAreaBlock& block = Kernel().hot_area_block;
    if (block.WinCount > 0) {
      title_seen = Kernel().win_table[block.WinCount].Title;
      background_seen = Kernel().win_table[block.WinCount].ClientColour;
    }
  };
  screen::ColourScheme& scheme = screen::Screen().colour_scheme;
  // These values differ from the 15 and 0 that the box sets, and the button values below differ
  // from the X and FontNo its buttons use, so a missing restore cannot pass unnoticed.
  scheme.ActDialogBoxcolr = 3;
  scheme.ActDialogBoxtextcolr = 14;
  screen::FontSelect(4);
  Kernel().button_params.X = 77;
  Kernel().button_params.FontNo = 2;

  // The explicit length keeps the NUL inside the title; a plain literal would end there. Blanks
  // and NULs trim to nothing, so the default title is used. Kind -2 with an empty element 0 shows
  // no icon.
  EXPECT_EQ(Show({"", "a", "b", "c"}, {0, 0, 1, 4}, -2, "key Enter\n", std::string(" \0 ", 3)),
            kBoxFirst);
  EXPECT_EQ(title_, kMessageBoxTitle) << "the caller's title holds it";
  EXPECT_EQ(title_seen, kMessageBoxTitle);
  EXPECT_EQ(background_seen, 15) << "white while the box is open";
  EXPECT_EQ(lines_, std::vector<std::string>{""});
  EXPECT_EQ(fonts_, std::vector<int16_t>{0});
  EXPECT_EQ(kind_, 1);
  EXPECT_EQ(scheme.ActDialogBoxcolr, 3);
  EXPECT_EQ(scheme.ActDialogBoxtextcolr, 14);
  EXPECT_EQ(screen::Screen().screen_info.FontNo, 4);
  EXPECT_EQ(Kernel().button_params.X, 77);
  EXPECT_EQ(Kernel().button_params.FontNo, 2);
  EXPECT_EQ(Block().WinCount, 0);

  // With element 0 alone there is no text to draw, and the empty fonts array is never indexed
  // because drawing starts at 1.
  EXPECT_EQ(Show({""}, {}, 1, "key Enter\n", std::string("  Careful\0", 10)), kBoxFirst);
  EXPECT_EQ(title_, "Careful");
  EXPECT_EQ(title_seen, "Careful");
}

TEST_F(MessageBoxTest, AnswersOfTheButtonsAndKeys) {
  struct Case {
    const char* name;
    const char* script;
    int16_t result;
  };
  // Comes to (117, 177): past the border of 3, then 10 pixels further into the close box.
  const int close_x = kMessageBoxLeft + 3 + 2 + 8, close_y = kMessageBoxTop + 3 + 2 + 8;
  // The points lie inside the buttons, which span x 132 to 207 and 236 to 311 from y 280. The
  // strings are named variables because the cases keep only c_str() pointers into them, which must
  // stay valid through the loop.
  const std::string click_first = "click 170 290\n", click_second = "click 270 290\n";
  const std::string click_close =
      "click " + std::to_string(close_x) + " " + std::to_string(close_y) + "\n";
  const Case cases[] = {
      {"Enter", "key Enter\n", kBoxFirst},
      {"Space", "key Space\n", kBoxFirst},
      {"Esc", "key Esc\n", kBoxSecond},
      {"Enter on the second button", "key Tab\nkey Enter\n", kBoxFirst},
      {"Space on the second button", "key Tab\nkey Space\n", kBoxSecond},
      {"Tab twice comes back to the first", "key Tab\nkey Tab\nkey Space\n", kBoxFirst},
      {"Shift+Tab", "key ShiftTab\nkey Space\n", kBoxSecond},
      {"other keys are dropped", "key F1\nkey Up\nkey x\nkey Space\n", kBoxFirst},
      {"a click on the first button", click_first.c_str(), kBoxFirst},
      {"a click on the second button", click_second.c_str(), kBoxSecond},
      {"the close box", click_close.c_str(), kBoxClosed},
      {"a close request", "", kBoxSecond},
  };
  // Kind 3 has two buttons, so the answers can differ. Enter yields the first answer even when the
  // second button has the focus, whereas Space presses the focused one; Esc and a close request
  // both give 27.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Show({"", "Try again?"}, {0, 0}, 3, c.script), c.result);
    EXPECT_EQ(Block().WinCount, 0);
  }
}

TEST_F(MessageBoxTest, ADraggedBoxIsDrawnCompleteAtItsNewPlace) {
  const Pixels before = Frame();
  // Grabbed at (300, 175), 196 right of Left and 11 below Top, let go at
  // (200, 100): Left 4 goes to 0 (a multiple of 8), Top 89.
  EXPECT_EQ(Show({"", "Moving"}, {0, 0}, 5,
                 "move 300 175\ndown\nmove 250 140\nmove 200 100\nup\n"
                 "wait 2\nkey Tab\nkey Space\n"),
            kBoxSecond)
      << "it still answers";
  const Pixels old_place = BoxAt(kMessageBoxLeft, kMessageBoxTop);
  // The first frame at each place is taken after PlaceButtons has put the focus on the first
  // button, so the two pictures are comparable although Tab is pressed later.
  const Pixels new_place = BoxAt(0, 89);
  int differences = 0;
  // Offsets run from 0 to the full width and height inclusive, 433 by 157 pixels, so the frame and
  // its outer edges are compared too.
  for (int y = 0; y <= kMessageBoxBottom - kMessageBoxTop; ++y) {
    for (int x = 0; x <= kMessageBoxRight - kMessageBoxLeft; ++x) {
      differences += PixelOf(old_place, kMessageBoxLeft + x, kMessageBoxTop + y) !=
                             PixelOf(new_place, x, 89 + y)
                         ? 1
                         : 0;
    }
  }
  EXPECT_EQ(differences, 0) << "the whole box, at the new place";
  // The moved box covers x 0 to 432 and y 89 to 245. This region lies outside it but includes the
  // old box's lower right corner, up to (536, 320), so it must be plain screen again.
  EXPECT_EQ(CountIn(new_place, 440, 300, 639, 479, 6), 200 * 180) << "the old place is clear";
  EXPECT_EQ(Frame(), before);
}

TEST_F(MessageBoxTest, SevenWindowsOpenShowTheOverflowBoxInstead) {
  for (int i = 0; i < 7; ++i)
    ASSERT_EQ(OpenWindow(10 + 10 * i, 10 + 10 * i, 300 + 10 * i, 200 + 10 * i, "W"),
              kernel::kWinOpened);
  int most_windows = 0;
  int openings = 0;
  int last_count = 7;
  std::string title_seen;
  // An opening is counted only on a step from 7 to 8 between polls, so many polls of one waiting
  // box count once, while a box reopened after a return to 7 would count twice.
  at_poll = [&] {
    const int count = Block().WinCount;
    most_windows = std::max(most_windows, count);
    if (count == 8 && last_count == 7) ++openings;
    if (count == 8) title_seen = Kernel().win_table[8].Title;
    last_count = count;
  };
  WatchScreen();
  Script("key Enter\n");
  // This call blocks inside the overflow hook until the scripted Enter answers the box, and only
  // then reports the refusal.
  EXPECT_EQ(OpenWindow(300, 300, 400, 400, "Eighth"), kernel::kWinOverflow);
  EXPECT_EQ(Block().WinCount, 7) << "seven windows left open";
  EXPECT_EQ(most_windows, 8) << "the box opened as level 8";
  EXPECT_EQ(openings, 1) << "once";
  EXPECT_EQ(title_seen, kernel::kOverflowTitle);
  const Pixels box = TheBox();
  const kernel::OverflowBoxText texts = kernel::OverflowBoxTexts();
  for (int i = 0; i < 3; ++i) {
    // Font 1, beside the information icon (so cut to 42 characters).
    EXPECT_TRUE(
        Shows(box, kIconTextX, kFirstLineY + 14 * i, texts.Lines[i].substr(0, 42), 0, 1, true))
        << i;
  }
  EXPECT_TRUE(IconShown(box, kDataDir + "/QXINFO.ICN", kIconX, kIconY));

  // A message box asked for with seven windows open meets the same.
  std::vector<std::string> lines{"", "Not shown"};
  std::vector<int16_t> fonts{0, 0};
  std::string title = "T";
  int16_t kind = 3;
  // The Enter answers the overflow box, not the requested one: MessageBox's own window is refused,
  // RunBox returns nothing, and that maps to 27. The arguments are reset even so, which is why
  // kind is 1.
  Script("key Enter\n");
  EXPECT_EQ(MessageBox(lines, fonts, title, kind), kBoxSecond);
  EXPECT_EQ(Block().WinCount, 7);
  EXPECT_EQ(kind, 1);
}

TEST_F(MessageBoxTest, WithoutTheHookTheEighthWindowIsRefusedSilently) {
  // Undoes what SetUp installed. No script is needed, because without the hook nothing waits for
  // an answer.
  kernel::SetOverflowBoxHook({});
  for (int i = 0; i < 7; ++i)
    ASSERT_EQ(OpenWindow(10, 10, 300, 200, "W"), kernel::kWinOpened);
  const Pixels before = Frame();
  EXPECT_EQ(OpenWindow(300, 300, 400, 400, "Eighth"), kernel::kWinOverflow);
  EXPECT_EQ(Frame(), before);
}

TEST_F(MessageBoxTest, FatalErrorShowsItsBoxThenEndsInTheTextMode) {
  // The box is seen in a child process, since FatalError ends the program; a file carries the
  // frame back to the parent. Any old file is removed first so that a leftover cannot pass for a
  // new picture.
  const std::string shot = ::testing::TempDir() + "fatal-box.pixels";
  std::remove(shot.c_str());
  const kernel::testing::ChildOutcome outcome = kernel::testing::RunInChild([&] {
    bool kept = false;
    at_poll = [&] {
      // Keeps one frame only, and only when the fatal box is the single open window.
      if (kept || Block().WinCount != 1 || Kernel().win_table[1].Title != kernel::kFatalTitle)
        return;
      const Pixels frame = Frame();
      std::ofstream(shot, std::ios::binary)
          .write(reinterpret_cast<const char*>(frame.data()),
                 static_cast<std::streamsize>(frame.size()));
      kept = true;
    };
    // Registered to run at process exit, so the mode printed is the one left after FatalError has
    // finished.
    std::atexit([] { std::printf("mode %d\n", platform::CurrentDisplay().Graphics().Mode()); });
    Script("key Enter\n");
    // TrapError is called inside the handler, while the exception is still current; FatalError
    // then has the number 53 to show.
    try {
      kernel::RaiseError(53);
    } catch (...) {
      (void)kernel::TrapError();
    }
    kernel::FatalError();
  });
  EXPECT_EQ(outcome.status, kernel::kToolkitEndStatus);
  EXPECT_EQ(outcome.out, "mode 0\n") << "the text screen, cleared";

  std::ifstream file(shot, std::ios::binary);
  Pixels box((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A missing file reads as empty, so this must stop the test before the pixel checks index into
  // the frame.
  ASSERT_EQ(box.size(), 640u * 480u) << "the box was seen";
  EXPECT_TRUE(IconShown(box, kDataDir + "/QXEROR.ICN", kIconX, kIconY));
  EXPECT_TRUE(Shows(box, kIconTextX, kFirstLineY, kernel::kFatalLine, 0, 0, true));
  EXPECT_TRUE(Shows(box, kIconTextX, kFirstLineY + 16, "ERROR:  53", 0, 0, true))
      << "two blanks before the number";
  EXPECT_TRUE(
      Shows(box, ButtonTextX(kFirstButtonX, "OK"), kButtonTextY, "OK", kButtonText, 0, true));
  std::remove(shot.c_str());
}

// --- the error box -------------------------------------------------------

constexpr int kErrorTextX = 18 * 8;  // column 19
// The column is (128 + 14) / 8 + 1 = 18.75, rounded to 19, so text starts at pixel 144. The lines
// lie 20 rows apart from y = 185.
constexpr int kErrorLineY = kErrorBoxTop + 30;

class ErrorBoxTest : public MessageBoxTest {
 protected:
  int16_t ShowError(int16_t code, std::string message, std::string position,
                    const std::string& script) {
    code_ = code;
    message_ = std::move(message);
    position_ = std::move(position);
    WatchScreen();
    Script(script);
    return ErrorBox(code_, message_, position_);
  }
  // Probes 6 rows below the top rather than 10, at (168, 161), for this window's thinner border.
  Pixels TheErrorBox() {
    for (const Pixels& frame : SeenFrames()) {
      if (PixelOf(frame, kErrorBoxLeft + 40, kErrorBoxTop + 6) ==
          screen::Screen().colour_scheme.Titlebarcolr)
        return frame;
    }
    ADD_FAILURE() << "no error box was seen";
    return Pixels(640 * 480, 0);
  }
  // Mirrors what ErrorBox does to message and position: shorter text gains blanks up to 38
  // characters, longer text is cut.
  static std::string Padded(std::string text) {
    text.resize(kErrorBoxFieldLength, ' ');
    return text;
  }

  int16_t code_ = 0;
  std::string message_;
  std::string position_;
};

TEST_F(ErrorBoxTest, ShowsTheStandardTextOfTheCode) {
  // ErrorBox, unlike MessageBox, leaves the dialog colours alone, so the white behind the red is
  // the scheme's own.
  constexpr int32_t kRedOnWhite = 4 + 256 * 15;
  EXPECT_EQ(ShowError(53, "", "", "key Enter\n"), kErrorBoxDone);
  Pixels box = TheErrorBox();
  EXPECT_TRUE(
      Shows(box, kErrorTextX, kErrorLineY, "Message: " + Padded("File not found"), kRedOnWhite));
  EXPECT_TRUE(Shows(box, kErrorTextX, kErrorLineY + 20, "Code:    53", kRedOnWhite));
  EXPECT_EQ(CountIn(box, kErrorTextX, kErrorLineY + 40, kErrorTextX + 80, kErrorLineY + 55, 15),
            81 * 16)
      << "a blank position: two lines";
  EXPECT_EQ(message_, Padded("File not found")) << "in the caller's variable";
  EXPECT_EQ(position_, Padded(""));

  // Blanks alone count as no message, so the text for the code replaces them; code 200 has no
  // entry and gets the default. The position, being non-blank, adds the third line.
  EXPECT_EQ(ShowError(200, "  ", "Card screen", "key Esc\n"), kErrorBoxDone);
  box = TheErrorBox();
  EXPECT_TRUE(
      Shows(box, kErrorTextX, kErrorLineY, "Message: " + Padded("Undefined error"), kRedOnWhite));
  EXPECT_TRUE(Shows(box, kErrorTextX, kErrorLineY + 20, "Code:    200", kRedOnWhite));
  EXPECT_TRUE(
      Shows(box, kErrorTextX, kErrorLineY + 40, "Postion: " + Padded("Card screen"), kRedOnWhite));

  // The caller's message wins, cut to 38; a negative code has its sign.
  EXPECT_EQ(ShowError(-5, std::string(50, 'm'), "", "key Enter\n"), kErrorBoxDone);
  box = TheErrorBox();
  EXPECT_EQ(message_, std::string(38, 'm'));
  EXPECT_TRUE(Shows(box, kErrorTextX, kErrorLineY + 20, "Code:    -5", kRedOnWhite));
}

TEST_F(ErrorBoxTest, BlackTextOnARedDialogColour) {
  // Red text would vanish on this background, so ErrorBox switches to black when the dialog colour
  // is 4.
  screen::Screen().colour_scheme.ActDialogBoxcolr = 4;
  EXPECT_EQ(ShowError(7, "", "", "key Enter\n"), kErrorBoxDone);
  EXPECT_TRUE(Shows(TheErrorBox(), kErrorTextX, kErrorLineY, "Message: " + Padded("Out of memory"),
                    0 + 256 * 4));
}

TEST_F(ErrorBoxTest, AdapterPaletteWhileShownAndTheCallersAfter) {
  const platform::Palette callers = display().Graphics().CurrentPalette();
  // If the two palettes were equal, the checks below would hold even without any switch or
  // restore.
  ASSERT_NE(callers, platform::StandardVgaPalette()) << "the toolkit's own palette is loaded";
  platform::Palette seen{};
  at_poll = [&] {
    if (Block().WinCount == 1) seen = display().Graphics().CurrentPalette();
  };
  screen::FontSelect(5);
  // A key waiting before the call must be gone afterwards, since ErrorBox empties the keyboard at
  // both ends.
  display().PushKey({'x', 0});
  EXPECT_EQ(ShowError(53, "", "", "key Enter\n"), kErrorBoxDone);
  EXPECT_EQ(seen, platform::StandardVgaPalette());
  EXPECT_EQ(display().Graphics().CurrentPalette(), callers);
  EXPECT_EQ(screen::Screen().screen_info.FontNo, 4) << "font 5 falls back to 4 without the file";
  EXPECT_EQ(display().Keyboard().Count(), 0);
}

TEST_F(ErrorBoxTest, AnswersAndTheCloseBox) {
  const int close_x = kErrorBoxLeft + 2 + 8, close_y = kErrorBoxTop + 2 + 8;
  const std::string click_close =
      "click " + std::to_string(close_x) + " " + std::to_string(close_y) + "\n";
  // Inside the OK button, which starts at (156, 271) and is 76 wide.
  const std::string click_ok = "click 180 290\n";
  // Only the close box has a result of its own; Esc ends the run as the second answer but maps to
  // the same 27 as OK.
  for (const auto& [script, result] :
       std::vector<std::pair<std::string, int16_t>>{{"key Enter\n", kErrorBoxDone},
                                                    {"key Esc\n", kErrorBoxDone},
                                                    {"key Space\n", kErrorBoxDone},
                                                    {click_ok, kErrorBoxDone},
                                                    {click_close, kBoxClosed}}) {
    SCOPED_TRACE(script);
    EXPECT_EQ(ShowError(53, "", "", script), result);
    EXPECT_EQ(Block().WinCount, 0);
  }
}

TEST(ErrorTexts, StoredAsNegatedCodeLengthAndText) {
  // As a signed byte 0xF9 is 249 - 256 = -7, the negated code. The length follows, then 13
  // characters at indexes 2 to 14.
  EXPECT_EQ(kErrorTextTable[0], 0xF9) << "-7";
  EXPECT_EQ(kErrorTextTable[1], 13);
  EXPECT_EQ(std::string(kErrorTextTable.begin() + 2, kErrorTextTable.begin() + 15),
            "Out of memory");
  // The default entry is found by its position: a length of 15, with its text filling the last 15
  // bytes of the table.
  EXPECT_EQ(kErrorTextTable[error_table::kDefaultAt], 15);
  EXPECT_EQ(std::string(kErrorTextTable.end() - 15, kErrorTextTable.end()), "Undefined error");

  for (const ErrorText& entry : kErrorTexts)
    EXPECT_EQ(StandardErrorText(entry.code), entry.text) << entry.code;
  // The values 249 and -7 are the stored byte of code 7 read unsigned and signed; neither may
  // match that entry, nor may -53 match the entry for 53.
  for (const int16_t code : {0, 1, 5, 54, 99, 101, 127, 128, 200, 249, -7, -53, 32767})
    EXPECT_EQ(StandardErrorText(code), kUndefinedError) << code;
}

}  // namespace
}  // namespace cardora::ui::controls
