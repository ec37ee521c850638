// The card program end to end: the real program as a child process, each run
// in an empty directory of its own, driven by a headless script; the database
// it leaves is read back through the engine and its screen through the shots
// the script takes. cardora-db works on the same files where the two meet:
// its printout, and the pictures of the contacts it imports.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

#include "app/card_layout.h"
#include "app/card_printout.h"
#include "app/database_setup.h"
#include "app/fatal_error.h"
#include "app/number_format.h"
#include "app/program_end.h"
#include "app/program_run_test_support.h"
#include "platform/headless_display.h"
#include "platform/host/second_client_test_support.h"
#include "ui/kernel/configuration.h"
#include "ui/screen/fonts.h"
#include "ui/screen/picture_test_support.h"
#include "ui/screen/screen_state.h"
#include "ui/screen/text_drawing.h"

namespace cardora::app {
namespace {

using platform::Png;
using testing::CardIds;
using testing::CardProgramRun;
using testing::ExpectClosedCleanly;
using testing::MakeCardDatabase;
using testing::ProgramResult;
using testing::ReadWholeFile;
using testing::ScratchDirectory;
using testing::TestCard;
using testing::WriteWholeFile;

constexpr WindowRect kWindow = kCardWindowAtStart;

// The script line that clicks the middle of a button of the card window.
std::string ClickButton(int16_t focus) {
  const ButtonPlace place = CardButtonAt(kWindow, focus);
  return "click " + std::to_string(place.x + place.width / 2) + " " +
         std::to_string(place.y + place.height / 2) + "\n";
}

std::string ShotLine(const CardProgramRun& run, const std::string& name) {
  return "shot " + run.File(name).string() + "\n";
}

// A picture of the card's picture box: a 4-bit BMP of `width` x `height`
// pixels all of colour `colour` of the toolkit's palette (its colour table is
// that palette, so the picture shows in exactly those colours).
std::string SolidBmp(int width, int height, int colour, const platform::Palette& palette) {
  std::vector<ui::screen::PictureRgb> table;
  for (const platform::PaletteEntry& entry : palette) {
    table.push_back({platform::EightBitFromSixBit(entry.red),
                     platform::EightBitFromSixBit(entry.green),
                     platform::EightBitFromSixBit(entry.blue)});
  }
  std::vector<uint8_t> bytes = ui::screen::testing::BmpFileStart(width, height, 4, 0, table);
  const int row_bytes = ((width + 1) / 2 + 3) / 4 * 4;
  bytes.insert(bytes.end(), static_cast<std::size_t>(row_bytes) * height,
               static_cast<uint8_t>(colour * 17));
  return std::string(bytes.begin(), bytes.end());
}

// The colours of a screenshot region as the program would draw the record
// count for `count`, made here with the same fonts and palette.
class CountTextReference {
 public:
  CountTextReference() {
    auto display = std::make_unique<platform::HeadlessDisplay>();
    display_ = display.get();
    platform::SetCurrentDisplay(std::move(display));
    display_->SetMode(platform::kModeVga);
    ui::screen::ScreenReset();
    ui::screen::Screen().screen_info.ScreenMode = ui::screen::kScreenMode640x480;
    (void)ui::kernel::IniRead("");
    display_->SetMouseButtons(0);  // no pointer over the text
  }
  const platform::Palette& Palette() const { return display_->Graphics().CurrentPalette(); }
  // A colour of the palette as a shot shows it.
  std::array<uint8_t, 3> Rgb(int colour) const {
    const platform::PaletteEntry& entry = Palette()[colour & 15];
    return {platform::EightBitFromSixBit(entry.red), platform::EightBitFromSixBit(entry.green),
            platform::EightBitFromSixBit(entry.blue)};
  }
  // The palette colour nearest to an RGB colour, as a shot shows it.
  std::array<uint8_t, 3> NearestRgb(std::array<uint8_t, 3> colour) const {
    std::array<uint8_t, 3> nearest{};
    int best = -1;
    for (int n = 0; n < 16; ++n) {
      const std::array<uint8_t, 3> rgb = Rgb(n);
      int distance = 0;
      for (int c = 0; c < 3; ++c)
        distance += (rgb[c] - colour[c]) * (rgb[c] - colour[c]);
      if (best < 0 || distance < best) {
        best = distance;
        nearest = rgb;
      }
    }
    return nearest;
  }
  // The text's cells as RGB, 20 characters wide.
  std::vector<uint8_t> Text(int32_t count) {
    display_->Graphics().Clear(kCardWindowColour);
    (void)ui::screen::FontSelect(kLabelFont);
    (void)ui::screen::DrawTextXY(0, 0, std::string(kCountLabel) + ShortNumber(count), 0,
                                 kCountColour);
    const std::vector<uint8_t> frame = display_->Frame().Compose();
    std::vector<uint8_t> cells;
    for (int y = 0; y < 14; ++y)
      cells.insert(cells.end(), frame.begin() + y * 640 * 3, frame.begin() + (y * 640 + 160) * 3);
    return cells;
  }

 private:
  platform::HeadlessDisplay* display_ = nullptr;
};

// The count text's cells in a shot of the card window at its first place.
std::vector<uint8_t> CountTextIn(const Png& shot) {
  std::vector<uint8_t> cells;
  const int x = kWindow.Left + kCountTextX;
  const int y = kWindow.Top + kCountTextY;
  for (int row = 0; row < 14; ++row) {
    const uint8_t* start = shot.At(x, y + row);
    cells.insert(cells.end(), start, start + 160 * 3);
  }
  return cells;
}

// Runs cardora-db with the arguments (the test's own text, quoted where it
// must be); its exit status, and what it wrote in `output`.
int RunCardoraDb(const std::string& arguments, const std::filesystem::path& output) {
  const std::string command =
      std::string(CARDORA_DB_PROGRAM) + " " + arguments + " >'" + output.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Base64(const std::string& bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - at);
    uint32_t group = 0;
    for (std::size_t i = 0; i < 3; ++i)
      group = group << 8 | (i < n ? static_cast<uint8_t>(bytes[at + i]) : 0u);
    for (std::size_t i = 0; i < 4; ++i)
      text += i <= n ? kDigits[group >> (18 - 6 * i) & 63] : '=';
  }
  return text;
}

// A vCard line folded as RFC 6350 asks: at most 75 octets, each further
// part on a line that starts with a blank.
std::string FoldedLine(const std::string& line) {
  std::string folded = line.substr(0, 75);
  for (std::size_t at = 75; at < line.size(); at += 74)
    folded += "\r\n " + line.substr(at, 74);
  return folded + "\r\n";
}

class CardProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(scratch_.path().empty()); }

  Png Shot(const std::string& name) {
    Png png;
    EXPECT_TRUE(platform::ReadPng(run_.File(name).string(), png)) << name;
    return png;
  }
  void ExpectCountShown(const std::string& shot, int32_t count) {
    const Png png = Shot(shot);
    ASSERT_EQ(png.width, 640);
    const std::vector<uint8_t> shown = CountTextIn(png);
    const std::vector<uint8_t> wanted = reference_.Text(count);
    std::size_t differ = 0;
    while (differ < shown.size() && differ < wanted.size() && shown[differ] == wanted[differ])
      ++differ;
    EXPECT_EQ(differ, wanted.size())
        << shot << " does not show \"" << kCountLabel << ShortNumber(count) << "\": pixel "
        << differ / 3 % 160 << ", " << differ / 3 / 160 << " differs";
  }

  std::string TakeShot(const char* name) const { return ShotLine(run_, name); }
  // A pixel of a shot is colour n of the palette.
  bool ShowsColour(const Png& png, int x, int y, int colour) const {
    const std::array<uint8_t, 3> rgb = reference_.Rgb(colour);
    return png.At(x, y)[0] == rgb[0] && png.At(x, y)[1] == rgb[1] && png.At(x, y)[2] == rgb[2];
  }
  // The pixels of the picture box in a shot, row after row.
  static std::vector<uint8_t> PictureBox(const Png& png) {
    std::vector<uint8_t> pixels;
    for (int y = kWindow.Top + kPictureTop; y <= kWindow.Top + kPictureBottom; ++y) {
      const uint8_t* row = png.At(kWindow.Left + kPictureLeft, y);
      pixels.insert(pixels.end(), row, row + (kPictureRight - kPictureLeft + 1) * 3);
    }
    return pixels;
  }
  // Two shots of the card screen waiting in the id field show the same,
  // whatever the phase of the field's blinking cursor (its bar left of the
  // first cell).
  static bool SameWithTheIdFieldWaiting(const Png& a, const Png& b) {
    if (a.width != b.width || a.height != b.height) return false;
    const int cursor_x = (kWindow.Left / 8 + kIdFieldColumnOffset - 1) * 8 - 1;
    const int cursor_top = kWindow.Top + kIdFieldTop;
    for (int y = 0; y < a.height; ++y) {
      for (int x = 0; x < a.width; ++x) {
        if (x == cursor_x && y >= cursor_top && y < cursor_top + 16) continue;
        if (!std::equal(a.At(x, y), a.At(x, y) + 3, b.At(x, y))) return false;
      }
    }
    return true;
  }
  std::string Printed() const { return ReadWholeFile(run_.File("printer.txt")); }
  std::vector<std::string> PrinterEnvironment() const {
    return {"CARDORA_PRINTER=" + run_.File("printer.txt").string()};
  }
  void PutPicture(const std::string& name, int colour) {
    WriteWholeFile(run_.work() / name, SolidBmp(40, 30, colour, reference_.Palette()));
  }

  ScratchDirectory scratch_;
  CardProgramRun run_{scratch_.path() / "run", scratch_.path() / "files"};
  CountTextReference reference_;
};

// Where the mouse rests while a shot is taken, away from everything compared.
constexpr char kMouseAside[] = "move 630 470\n";
// A click into the id field.
const std::string kClickIdField = "click " + std::to_string(kWindow.Left + 140) + " " +
                                  std::to_string(kWindow.Top + kIdFieldTop + 6) + "\n";
// The buttons of the delete window at its first place.
std::string ClickDeleteWindowButton(const WindowRect& window, bool delete_button) {
  const int x = window.Left + (delete_button ? 104 : 216) + 36;
  const int y = window.Top + 64 + 24;
  return "click " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

std::string Printout(const TestCard& card) {
  return CardPrintout(testing::RecordOf(card));
}

TEST_F(CardProgramTest, TheFirstRunCreatesTheFileAndALaterOneKeepsItsCards) {
  ProgramResult first = run_.Run("shot " + run_.File("first.png").string() + "\n");
  EXPECT_EQ(first.exit_status, kExitNormal) << first.err;
  EXPECT_EQ(first.out, "Creating Index - Please wait . . . (MnemoInfo.Dat)\n");
  ExpectCountShown("first.png", 0);
  ExpectClosedCleanly(run_.Database());
  isam::DatabaseInfo info;
  ASSERT_EQ(isam::InspectDatabase(run_.Database().string(), false, info), std::nullopt);
  EXPECT_EQ(info.record_length, 556);
  ASSERT_EQ(info.indexes.size(), 1u);
  EXPECT_EQ(info.indexes[0].name, "id");

  std::filesystem::remove(run_.Database());
  MakeCardDatabase(run_.Database(), {{"JONES", "", {"x"}}, {"ADAMS", "", {"y"}}});
  ProgramResult second = run_.Run("shot " + run_.File("second.png").string() + "\n");
  EXPECT_EQ(second.exit_status, kExitNormal) << second.err;
  EXPECT_EQ(second.out, "") << "opened, not created";
  ExpectCountShown("second.png", 2);
  EXPECT_EQ(CardIds(run_.Database()), (std::vector<std::string>{"ADAMS", "JONES"}));
  ExpectClosedCleanly(run_.Database());
}

// CARDORA_SYNC in any case is taken as it is; one the engine does not know
// is warned of once, on standard error, and the run goes on at full.
TEST_F(CardProgramTest, AnUnknownSyncSettingIsWarnedOfAndTheRunGoesOn) {
  MakeCardDatabase(run_.Database(), {{"A", "", {}}});
  struct Case {
    const char* setting;
    bool warned;
  };
  for (const Case& c : {Case{"full", false}, Case{"Off", false}, Case{"NORMAL", false},
                        Case{"fast", true}, Case{"", true}}) {
    SCOPED_TRACE(std::string("CARDORA_SYNC=") + c.setting);
    ProgramResult result = run_.Run("", {std::string("CARDORA_SYNC=") + c.setting});
    EXPECT_EQ(result.exit_status, kExitNormal) << result.err;
    EXPECT_EQ(result.err, c.warned
                              ? std::string("cardora: warning: CARDORA_SYNC is \"") + c.setting +
                                    "\", not full, normal or off: every change is forced "
                                    "to disk (full)\n"
                              : std::string());
    ExpectClosedCleanly(run_.Database());
  }
}

TEST_F(CardProgramTest, AFileThatIsNotACardDatabaseIsLeftAsItWas) {
  const std::string text = "This is not a database.\n" + std::string(700, '.') + "\n";
  WriteWholeFile(run_.Database(), text);
  ProgramResult result = run_.Run("");
  EXPECT_NE(result.exit_status, kExitNormal);
  EXPECT_EQ(result.out, OpenFailureLine(isam::kStatusWrongBlockType, "MnemoInfo.Dat") + "\n");
  EXPECT_EQ(ReadWholeFile(run_.Database()), text);
}

// Leaving by QUIT and by the end of the script (a close request, as when the
// window is closed): each leaves the file sound and closed. (A signal is a
// close request too; the runs in a window show it.)
TEST_F(CardProgramTest, QuitAndCloseRequestsCloseTheDatabaseCleanly) {
  MakeCardDatabase(run_.Database(), {{"A", "", {}}});
  for (const std::string& script :
       {ClickButton(kFocusQuit) + "wait 50\nshot never.png\n", std::string()}) {
    ProgramResult result = run_.Run(script);
    EXPECT_EQ(result.exit_status, kExitNormal) << result.err;
    EXPECT_EQ(result.out, "");
    ExpectClosedCleanly(run_.Database());
  }
  EXPECT_FALSE(std::filesystem::exists(run_.work() / "never.png")) << "QUIT ended the run";
}

// A card whose stored bytes changed (its CRC no longer matches), read when
// the right arrow steps onto it: the fatal error screen, which waits for a
// key, then closes the database.
TEST_F(CardProgramTest, ADamagedCardEndsTheRunThroughTheFatalErrorScreen) {
  MakeCardDatabase(run_.Database(), {{"AAA", "", {"first"}}, {"BBB", "", {"damaged card"}}});
  std::string bytes = ReadWholeFile(run_.Database());
  const std::size_t at = bytes.find("damaged card");
  ASSERT_NE(at, std::string::npos);
  bytes[at] = 'D';
  WriteWholeFile(run_.Database(), bytes);
  ProgramResult result = run_.Run("type AAA\nkey Tab\n" + ClickButton(kFocusRightArrow) +
                                  "wait 50\nshot " + run_.File("fatal.png").string() + "\nkey x\n");
  EXPECT_EQ(result.exit_status, kExitFailure);
  std::string expected = FatalErrorFirstLine(isam::kStatusBadCrc);
  expected.pop_back();  // the trailing blank is not left in the terminal
  expected += "\n";
  for (std::string_view line : kFatalErrorLines) {
    if (!line.empty()) expected += std::string(line) + "\n";
  }
  EXPECT_EQ(result.out, expected);
  const Png shot = Shot("fatal.png");
  EXPECT_EQ(shot.height, 400) << "the text screen, waiting for the key";
  isam::DatabaseInfo info;
  ASSERT_EQ(isam::InspectDatabase(run_.Database().string(), false, info), std::nullopt);
  EXPECT_EQ(info.open_count, 0);
  // A close request counts as the key.
  result = run_.Run("type AAA\nkey Tab\n" + ClickButton(kFocusRightArrow) + "wait 50\n");
  EXPECT_EQ(result.exit_status, kExitFailure);
  EXPECT_EQ(result.out, expected);
  ASSERT_EQ(isam::InspectDatabase(run_.Database().string(), false, info), std::nullopt);
  EXPECT_EQ(info.open_count, 0);
}

// Before any look-up the arrows already go in id order: the cards were
// added Z first, so that physical order is the other way round.
TEST_F(CardProgramTest, TheArrowsGoInIdOrderFromTheStart) {
  MakeCardDatabase(run_.Database(), {{"ZZZ", "", {"z"}}, {"AAA", "", {"a"}}});
  const ProgramResult result =
      run_.Run("type x\nkey Tab\n" + ClickButton(kFocusRightArrow) + ClickButton(kFocusPrint),
               PrinterEnvironment());
  EXPECT_EQ(result.exit_status, kExitNormal) << result.err;
  EXPECT_EQ(Printed(), Printout({"ZZZ", "", {"z"}})) << "from AAA, the first in id order";
}

// A card looked up by its id is shown with its picture and the focus moves to
// its text; an id that no card has keeps the id with a blank card (and the
// cover), which SAVE adds.
TEST_F(CardProgramTest, LookingUpAnIdShowsItsCardOrStartsANewOne) {
  PutPicture("smith.bmp", 14);
  MakeCardDatabase(run_.Database(), {{"SMITH", "smith.bmp", {"Jo Smith", "12 Long Road"}}});
  const ProgramResult result =
      run_.Run(std::string(kMouseAside) + TakeShot("start.png") + "type smith\nkey Enter\n" +
               kMouseAside + TakeShot("found.png") + "type Q\n" + ClickButton(kFocusSave) +
               kClickIdField + "type jones\nkey Enter\n" + kMouseAside + TakeShot("new.png") +
               ClickButton(kFocusSave) + kMouseAside + TakeShot("saved.png"));
  EXPECT_EQ(result.exit_status, kExitNormal) << result.err;
  const Png found = Shot("found.png");
  const int left = kWindow.Left + kPictureLeft;
  const int top = kWindow.Top + kPictureTop;
  EXPECT_TRUE(ShowsColour(found, left, top, 14)) << "the card's picture";
  EXPECT_TRUE(ShowsColour(found, left + 39, top + 29, 14));
  EXPECT_TRUE(ShowsColour(found, left + 40, top, kCardWindowColour)) << "the box around it";
  EXPECT_TRUE(PictureBox(Shot("new.png")) == PictureBox(Shot("start.png"))) << "the cover again";
  ExpectCountShown("new.png", 1);
  ExpectCountShown("saved.png", 2);
  const auto cards = testing::CardsInIdOrder(run_.Database());
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(std::string(cards[0].id, 6), "JONES ");
  EXPECT_EQ(std::string(cards[0].info, kCardInfoLength), std::string(kCardInfoLength, ' '))
      << "a blank card";
  EXPECT_EQ(std::string(cards[1].id, 6), "SMITH ");
  EXPECT_NE(std::string(cards[1].info, 25).find('Q'), std::string::npos)
      << "after Enter the keys went to the card's text: " << std::string(cards[1].info, 25);
  ExpectClosedCleanly(run_.Database());
}

TEST_F(CardProgramTest, AShownCardSavedUnderANewIdMovesAndANewCardMayShareAnId) {
  MakeCardDatabase(run_.Database(), {{"AAA", "", {}}, {"MMM", "", {"m"}}, {"ZZZ", "", {}}});
  // MMM shown, its id changed and left with Tab (no look-up), saved.
  ProgramResult result = run_.Run("type mmm\nkey Enter\n" + kClickIdField + "type zzzz\nkey Tab\n" +
                                  ClickButton(kFocusSave));
  EXPECT_EQ(result.exit_status, kExitNormal) << result.err;
  EXPECT_EQ(CardIds(run_.Database()), (std::vector<std::string>{"AAA", "ZZZ", "ZZZZ"}))
      << "one card, moved in id order";
  // A card typed on a cleared screen under a taken id is a second card; the
  // arrows reach both.
  result = run_.Run("type aaa\nkey Tab\n" + ClickButton(kFocusSave) + ClickButton(kFocusBeginning) +
                        ClickButton(kFocusPrint) + ClickButton(kFocusRightArrow) +
                        ClickButton(kFocusPrint),
                    PrinterEnvironment());
  EXPECT_EQ(result.exit_status, kExitNormal) << result.err;
  EXPECT_EQ(CardIds(run_.Database()), (std::vector<std::string>{"AAA", "AAA", "ZZZ", "ZZZZ"}));
  EXPECT_EQ(Printed(), Printout({"AAA", "", {}}) + Printout({"AAA", "", {}}));
  ExpectClosedCleanly(run_.Database());
}

TEST_F(CardProgramTest, TheArrowsStopAtTheEndsAndSearchFindsTheNearestId) {
  MakeCardDatabase(run_.Database(), {{"AAA", "", {"first"}}, {"MMM", "", {"last"}}});
  const ProgramResult result =
      run_.Run("type mmm\nkey Enter\n" + ClickButton(kFocusRightArrow) + ClickButton(kFocusPrint) +
                   ClickButton(kFocusLeftArrow) + ClickButton(kFocusLeftArrow) +
                   ClickButton(kFocusPrint) + kClickIdField + "type zzz\nkey Tab\n" +
                   ClickButton(kFocusSearch) + ClickButton(kFocusPrint) + kClickIdField +
                   "type b\nkey Tab\n" + ClickButton(kFocusSearch) + ClickButton(kFocusPrint),
               PrinterEnvironment());
  EXPECT_EQ(result.exit_status, kExitNormal) << result.err;
  const std::string first = Printout({"AAA", "", {"first"}});
  const std::string last = Printout({"MMM", "", {"last"}});
  EXPECT_EQ(Printed(), last + first + last + last)
      << "right on the last stays, left on the first stays, SEARCH beyond every id and "
         "for B finds MMM";
}

TEST_F(CardProgramTest, OnAnEmptyDatabaseTheMovesChangeNothing) {
  const std::string moves = ClickButton(kFocusLeftArrow) + ClickButton(kFocusRightArrow) +
                            ClickButton(kFocusBeginning) + ClickButton(kFocusEnd) +
                            ClickButton(kFocusSearch) + ClickButton(kFocusPrint);
  const ProgramResult result =
      run_.Run("type x\nkey Tab\n" + ClickButton(kFocusClear) + kMouseAside +
                   TakeShot("before.png") + "type x\nkey Tab\n" + moves + ClickButton(kFocusClear) +
                   kMouseAside + TakeShot("after.png"),
               PrinterEnvironment());
  EXPECT_EQ(result.exit_status, kExitNormal) << result.err;
  const Png before = Shot("before.png");
  const Png after = Shot("after.png");
  EXPECT_TRUE(SameWithTheIdFieldWaiting(before, after)) << "the screen is as before";
  ExpectCountShown("after.png", 0);
  EXPECT_EQ(Printed(), "") << "nothing shown, nothing printed";
}

// From 10 cards to 9: the count is drawn on a cleared panel (no "90").
TEST_F(CardProgramTest, DeleteAsksFirstAndTheCountFollows) {
  std::vector<TestCard> cards;
  for (int n = 0; n < 10; ++n)
    cards.push_back({"C0" + std::to_string(n), "", {}});
  MakeCardDatabase(run_.Database(), cards);
  const ProgramResult result = run_.Run(
      kMouseAside + TakeShot("ten.png") + "type c03\nkey Enter\n" + ClickButton(kFocusDelete) +
      ClickDeleteWindowButton(kDeleteWindowAtStart, false) + kMouseAside +
      TakeShot("cancelled.png") + "type c05\nkey Enter\n" + ClickButton(kFocusDelete) +
      ClickDeleteWindowButton(kDeleteWindowAtStart, true) + kMouseAside + TakeShot("nine.png"));
  EXPECT_EQ(result.exit_status, kExitNormal) << result.err;
  ExpectCountShown("ten.png", 10);
  ExpectCountShown("nine.png", 9);
  EXPECT_TRUE(SameWithTheIdFieldWaiting(Shot("cancelled.png"), Shot("ten.png")))
      << "CANCEL still clears the screen";
  const std::vector<std::string> ids = CardIds(run_.Database());
  EXPECT_EQ(ids, (std::vector<std::string>{"C00", "C01", "C02", "C03", "C04", "C06", "C07", "C08",
                                           "C09"}));
  ExpectClosedCleanly(run_.Database());
}

// The delete window dragged by its title bar and then answered still deletes,
// and the next one opens where it was left.
TEST_F(CardProgramTest, TheDeleteWindowOpensWhereItWasLeft) {
  MakeCardDatabase(run_.Database(), {{"AAA", "", {}}, {"BBB", "", {}}});
  const WindowRect& start = kDeleteWindowAtStart;
  // 100 pixels left and up; Left snaps to a multiple of 8 (148 -> 144).
  const WindowRect moved{144, 188, 144 + (start.Right - start.Left), 332};
  const std::string drag = "move 440 300\ndown\nmove 400 260\nmove 340 200\nup\n";
  const ProgramResult result = run_.Run(
      "type aaa\nkey Enter\n" + ClickButton(kFocusDelete) + drag +
      ClickDeleteWindowButton(moved, true) + "type bbb\nkey Enter\n" + ClickButton(kFocusDelete) +
      kMouseAside + TakeShot("second.png") + ClickDeleteWindowButton(moved, true));
  EXPECT_EQ(result.exit_status, kExitNormal) << result.err;
  EXPECT_EQ(CardIds(run_.Database()), std::vector<std::string>{});
  const Png second = Shot("second.png");
  const std::array<uint8_t, 3> title =
      reference_.Rgb(ui::screen::Screen().colour_scheme.Titlebarcolr);
  EXPECT_EQ(std::vector<uint8_t>(second.At(moved.Left + 30, moved.Top + 10),
                                 second.At(moved.Left + 30, moved.Top + 10) + 3),
            std::vector<uint8_t>(title.begin(), title.end()))
      << "the title bar at the new place";
  ExpectClosedCleanly(run_.Database());
}

// A card without a picture after one with a picture shows the cover; one
// whose picture file is missing shows an empty box: no trace of the last.
TEST_F(CardProgramTest, EveryPictureStartsOnAnEmptyBox) {
  PutPicture("a.bmp", 14);
  MakeCardDatabase(run_.Database(),
                   {{"A", "a.bmp", {}}, {"B", "", {}}, {"C", "a.bmp", {}}, {"D", "gone.bmp", {}}});
  const ProgramResult result = run_.Run(
      kMouseAside + TakeShot("cover.png") + "type a\nkey Enter\n" + ClickButton(kFocusRightArrow) +
      kMouseAside + TakeShot("b.png") + ClickButton(kFocusRightArrow) +
      ClickButton(kFocusRightArrow) + kMouseAside + TakeShot("d.png"));
  EXPECT_EQ(result.exit_status, kExitNormal) << result.err;
  EXPECT_TRUE(PictureBox(Shot("b.png")) == PictureBox(Shot("cover.png")));
  const Png d = Shot("d.png");
  for (auto [x, y] : {std::pair{0, 0}, {20, 15}, {150, 180}}) {
    EXPECT_TRUE(ShowsColour(d, kWindow.Left + kPictureLeft + x, kWindow.Top + kPictureTop + y,
                            kCardWindowColour))
        << x << "," << y;
  }
}

TEST_F(CardProgramTest, PrintWritesTheShownCardAndLeavingTheIdEmptyGoesToPrint) {
  MakeCardDatabase(run_.Database(),
                   {{"AAA", "", {"line one", "", "line three"}}, {"BLANK", "", {}}});
  // PRINT before any card is shown prints nothing; then two cards; then the
  // id emptied and left: the focus is on PRINT, and Space presses it.
  const ProgramResult result =
      run_.Run(ClickButton(kFocusPrint) + kClickIdField + "type aaa\nkey Enter\n" +
                   ClickButton(kFocusPrint) + kClickIdField + "type blank\nkey Enter\n" +
                   ClickButton(kFocusPrint) + kClickIdField +
                   "key Del\nkey Del\nkey Del\nkey Del\nkey Del\nkey Enter\n"
                   "key Space\n",
               PrinterEnvironment());
  EXPECT_EQ(result.exit_status, kExitNormal) << result.err;
  EXPECT_EQ(Printed(),
            "ID : AAA   \r\nline one                 \r\nline three               "
            "\r\n-------------------------\r\n\r\n"
            "ID : BLANK \r\n-------------------------\r\n\r\n"
            "ID : BLANK \r\n-------------------------\r\n\r\n");
}

TEST_F(CardProgramTest, WithoutAVgaAdapterTheProgramEndsBeforeTheDatabase) {
  const ProgramResult result = run_.Run("", {"CARDORA_ADAPTER=ega"});
  EXPECT_NE(result.exit_status, kExitNormal);
  EXPECT_EQ(result.out,
            "This Application Requires a 256k VGA Video Card or Better, Program Aborted.\n");
  EXPECT_FALSE(std::filesystem::exists(run_.Database()));
}

// A lock another program holds is waited for until the user gives up with
// Esc, or a close request comes: the open then fails with "a lock was not
// obtained" (-8), and the file is left as it was.
TEST_F(CardProgramTest, AWaitForALockEndsWithEscOrACloseRequest) {
  MakeCardDatabase(run_.Database(), {{"A", "", {}}});
  int16_t slot = 0;
  ASSERT_EQ(isam::IsamOpen(run_.Database().string(), slot), 0);
  ASSERT_EQ(isam::IsamLockRange(isam::IsamFileHandle(slot), 0, 512, 0), 0);
  for (const std::string script : {"wait 20\nkey Esc\n", "wait 20\n"}) {
    const ProgramResult result = run_.Run(script);
    EXPECT_EQ(result.exit_status, kExitFailure) << script;
    EXPECT_EQ(result.out, OpenFailureLine(isam::kStatusLockFailed, "MnemoInfo.Dat") + "\n");
  }
  isam::IsamUnlockRange(isam::IsamFileHandle(slot), 0, 512);
  ASSERT_EQ(isam::IsamClose(slot), 0);
  EXPECT_EQ(CardIds(run_.Database()), std::vector<std::string>{"A"});
  ExpectClosedCleanly(run_.Database());
}

// A close request while the delete window asks answers CANCEL, then ends the
// program as QUIT does; in the error box it answers as Esc.
TEST_F(CardProgramTest, ACloseRequestInTheDeleteWindowOrTheErrorBox) {
  MakeCardDatabase(run_.Database(), {{"A", "", {}}});
  ProgramResult result = run_.Run("type a\nkey Enter\n" + ClickButton(kFocusDelete) + "wait 5\n");
  EXPECT_EQ(result.exit_status, kExitNormal) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(CardIds(run_.Database()), std::vector<std::string>{"A"}) << "the card stays";
  ExpectClosedCleanly(run_.Database());
  result = run_.Run("type a\nkey Enter\n" + ClickButton(kFocusPrint) + "wait 5\n",
                    {"CARDORA_PRINTER=" + run_.work().string()});
  EXPECT_EQ(result.exit_status, kExitFailure);
  EXPECT_EQ(result.out, "Error  25  Occured, Program Aborted.\n");
  ExpectClosedCleanly(run_.Database());
}

// A printer that fails: the error box with the printer error (Device fault,
// 25); after OK the program ends, saying so.
TEST_F(CardProgramTest, APrinterThatFailsEndsTheProgramThroughTheErrorBox) {
  MakeCardDatabase(run_.Database(), {{"A", "", {"text"}}});
  const ProgramResult result =
      run_.Run("type a\nkey Enter\n" + ClickButton(kFocusPrint) + "wait 5\n" + TakeShot("box.png") +
                   "key Enter\n" + "wait 5\n" + TakeShot("after.png"),
               {"CARDORA_PRINTER=" + run_.work().string()});
  EXPECT_EQ(result.exit_status, kExitFailure);
  EXPECT_EQ(result.out, "Error  25  Occured, Program Aborted.\n");
  const Png box = Shot("box.png");
  ASSERT_EQ(box.height, 480);
  EXPECT_FALSE(std::filesystem::exists(run_.File("after.png"))) << "OK ended the program";
  ExpectClosedCleanly(run_.Database());
}

// After the last card in id order is deleted the cursor stands past the end;
// a step back from there lands on the last card left (and never reads a card
// that is not there).
TEST_F(CardProgramTest, AStepBackAfterDeletingTheLastCardShowsTheCardBefore) {
  MakeCardDatabase(run_.Database(), {{"AAA", "", {"a"}}, {"BBB", "", {"b"}}});
  const ProgramResult result =
      run_.Run("type bbb\nkey Enter\n" + ClickButton(kFocusDelete) +
                   ClickDeleteWindowButton(kDeleteWindowAtStart, true) + "type x\nkey Tab\n" +
                   ClickButton(kFocusLeftArrow) + ClickButton(kFocusPrint),
               PrinterEnvironment());
  EXPECT_EQ(result.exit_status, kExitNormal) << result.out << result.err;
  EXPECT_EQ(Printed(), Printout({"AAA", "", {"a"}}));
  EXPECT_EQ(CardIds(run_.Database()), std::vector<std::string>{"AAA"});
}

// Two copies at once on one database (the second through another client of
// a network file system where the tests have one), each saving cards of its
// own: afterwards every card is there with its text and the file is sound;
// each copy then finds the other's cards. Each warned once at start, on
// standard error, exactly when the file is on a network file system.
TEST_F(CardProgramTest, TwoCopiesAtOnceKeepEveryCardAndFindEachOthers) {
  const std::filesystem::path work = scratch_.path() / "shared";
  CardProgramRun first(work, scratch_.path() / "first");
  CardProgramRun second(platform::host::testing::SecondClientPath(work.string()),
                        scratch_.path() / "second");
  MakeCardDatabase(first.Database(), {});
  constexpr int kCards = 15;
  const auto text = [](char copy, int i) {
    return std::string("from ") + copy + " " + std::to_string(i);
  };
  // A wait for the other copy's lock takes the keys that arrive meanwhile
  // (watching for Esc), so the text is typed only after a click into the
  // text box: a click arrives only once the program looks at the mouse
  // again, after the look-up.
  const std::string click_text = "click " + std::to_string(kWindow.Left + kInfoBoxLeft + 4) + " " +
                                 std::to_string(kWindow.Top + kInfoBoxTop + 6) + "\n";
  const auto saves = [&](char copy) {
    std::string script;
    for (int i = 1; i <= kCards; ++i) {
      script += kClickIdField + "type " + copy + std::to_string(i) + "\nkey Enter\n" + click_text +
                "type " + text(copy, i) + "\n" + ClickButton(kFocusSave);
    }
    // The end of the script is a close request, which gives up a wait: the
    // last save must be done first.
    return script + kClickIdField;
  };
  const pid_t first_pid = first.Start(saves('A'));
  const pid_t second_pid = second.Start(saves('B'));
  isam::FileSystemKind kind;
  ASSERT_EQ(isam::IsamFileSystemKind(work.string(), kind), 0);
  const std::string warning =
      kind.network ? "cardora: warning: MnemoInfo.Dat is on a network file system (" + kind.type +
                         "): share it only with the settings of the README's section \"Sharing a "
                         "card file over a network\"\n"
                   : "";
  for (const ProgramResult& result : {first.Finish(first_pid), second.Finish(second_pid)}) {
    EXPECT_EQ(result.exit_status, kExitNormal) << result.out << result.err;
    EXPECT_EQ(result.err, warning);
  }

  std::map<std::string, std::string> wanted;  // id -> first line of text
  for (char copy : {'A', 'B'}) {
    for (int i = 1; i <= kCards; ++i)
      wanted[copy + std::to_string(i)] = text(copy, i);
  }
  std::map<std::string, std::string> kept;
  for (const CardRecord& card : testing::CardsInIdOrder(first.Database()))
    kept[testing::Trim(std::string(card.id, kCardIdLength))] =
        testing::Trim(std::string(card.info, kCardLineLength));
  EXPECT_EQ(kept, wanted);
  ExpectClosedCleanly(first.Database());

  for (auto [run, other] : {std::pair{&first, 'B'}, std::pair{&second, 'A'}}) {
    const std::string id = other + std::to_string(7);
    const ProgramResult result =
        run->Run(kClickIdField + "type " + id + "\nkey Enter\n" + ClickButton(kFocusPrint),
                 {"CARDORA_PRINTER=" + run->File("printer.txt").string()});
    EXPECT_EQ(result.exit_status, kExitNormal) << result.err;
    EXPECT_EQ(ReadWholeFile(run->File("printer.txt")),
              Printout({id, kCoverPicture, {text(other, 7)}}));
  }
  ExpectClosedCleanly(first.Database());
}

// The printout that cardora-db makes of every card is the card program's
// printouts of the cards one after the other: each card looked up by its id
// in the program and printed with PRINT. The cards were added out of id
// order, and have blank lines between text, before it, in all 21 lines or
// in none.
TEST_F(CardProgramTest, TheToolsPrintoutOfAllCardsIsTheProgramsPrintoutOfEach) {
  std::vector<std::string> full;
  for (int n = 1; n <= static_cast<int>(kCardLineCount); ++n)
    full.push_back("line " + std::to_string(n) + std::string(25, n % 2 ? '.' : '#'));
  MakeCardDatabase(run_.Database(),
                   {{"DAVIS", "", {"", "", "Dan Davis"}},
                    {"ADAMS", "", {"Ann Adams", "", "", "3 Mill Lane", "", "Leeds"}},
                    {"CROSS", "", full},
                    {"BLANK", "", {}}});
  std::string script;
  for (const char* id : {"adams", "blank", "cross", "davis"})
    script += kClickIdField + "type " + id + "\nkey Enter\n" + ClickButton(kFocusPrint);
  const ProgramResult result = run_.Run(script, PrinterEnvironment());
  EXPECT_EQ(result.exit_status, kExitNormal) << result.err;
  const std::string printed = Printed();
  ASSERT_FALSE(printed.empty());

  const auto tool_printout = run_.File("tool.txt");
  EXPECT_EQ(RunCardoraDb("print '" + run_.Database().string() + "' --output '" +
                             tool_printout.string() + "'",
                         run_.File("tool.out")),
            0)
      << ReadWholeFile(run_.File("tool.out"));
  EXPECT_EQ(ReadWholeFile(tool_printout), printed);
  ExpectClosedCleanly(run_.Database());
}

// A contact's JPEG photo, imported from a vCard, shows on the card screen in
// its own colours: a photo of four flat stripes (red, green, blue, yellow,
// each a colour of the palette), twice the height of the picture box and
// halved to fit it with its shape kept, shows each stripe flat in its
// palette colour. The stripes' edges lie on the JPEG's blocks of 8 pixels
// and the colours are kept at full resolution, so that the decoded photo is
// flat up to each edge (a blurred edge would be a mixture of colours, which
// dithering rightly shows as a pattern).
TEST_F(CardProgramTest, AJpegPhotoOfAnImportedVCardShowsInItsColours) {
  constexpr const char* kConvert = "/usr/bin/convert";
  ASSERT_EQ(::access(kConvert, X_OK), 0) << kConvert << " is missing: run scripts/setup.sh";
  const std::array<const char*, 4> names = {"#FF0000", "#00FF00", "#0000FF", "#FFFF00"};
  const std::array<std::array<uint8_t, 3>, 4> stripes = {
      {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}}};
  constexpr int kStripeWidth = 72;  // in the photo; 36 on the screen
  std::string draw;
  for (std::size_t n = 0; n < names.size(); ++n) {
    const int x = kStripeWidth * static_cast<int>(n);
    draw += std::string(" -fill '") + names[n] + "' -draw 'rectangle " + std::to_string(x) + ",0 " +
            std::to_string(x + kStripeWidth - 1) + ",359'";
  }
  const auto photo = run_.File("photo.jpg");
  ASSERT_EQ(std::system((std::string(kConvert) + " -size 288x360 xc:black" + draw +
                         " -quality 95 -sampling-factor 1x1 '" + photo.string() + "'")
                            .c_str()),
            0);
  const std::string jpeg = ReadWholeFile(photo);
  ASSERT_EQ(jpeg.substr(0, 3), "\xFF\xD8\xFF") << "a JPEG file";
  WriteWholeFile(run_.File("book.vcf"),
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Green;Rita;;;\r\nFN:Rita Green\r\n" +
                     FoldedLine("PHOTO;ENCODING=b;TYPE=JPEG:" + Base64(jpeg)) + "END:VCARD\r\n");
  MakeCardDatabase(run_.Database(), {});
  const auto imported = run_.File("import.out");
  ASSERT_EQ(RunCardoraDb("import '" + run_.Database().string() + "' '" +
                             run_.File("book.vcf").string() + "'",
                         imported),
            0)
      << ReadWholeFile(imported);
  ASSERT_EQ(testing::CardsInIdOrder(run_.Database()).size(), 1u);

  const ProgramResult result =
      run_.Run("type green\nkey Enter\n" + std::string(kMouseAside) + TakeShot("photo.png"));
  EXPECT_EQ(result.exit_status, kExitNormal) << result.err;
  const Png shot = Shot("photo.png");
  ASSERT_EQ(shot.width, 640);
  // From the box's top left corner: 144 x 180 pixels, the stripes 36 wide.
  const int left = kWindow.Left + kPictureLeft;
  const int top = kWindow.Top + kPictureTop;
  const int width = kStripeWidth / 2;
  for (std::size_t n = 0; n < stripes.size(); ++n) {
    const std::array<uint8_t, 3> wanted = reference_.NearestRgb(stripes[n]);
    int differ = 0;
    for (int y = top; y < top + 180; ++y) {
      for (int x = left + width * static_cast<int>(n); x < left + width * static_cast<int>(n + 1);
           ++x) {
        if (!std::equal(wanted.begin(), wanted.end(), shot.At(x, y))) ++differ;
      }
    }
    EXPECT_EQ(differ, 0) << "stripe " << n << " (" << names[n] << "): pixels not in "
                         << int{wanted[0]} << "," << int{wanted[1]} << "," << int{wanted[2]};
  }
  for (int y : {top, top + 90, top + 179})
    EXPECT_TRUE(ShowsColour(shot, left + 4 * width, y, kCardWindowColour)) << "beside the photo";
  EXPECT_TRUE(ShowsColour(shot, left, top + 180, kCardWindowColour)) << "below the photo";
}

}  // namespace
}  // namespace cardora::app
