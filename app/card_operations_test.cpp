// The card operations on the engine's card file and the printer, without the
// card screen.
#include "app/card_operations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "app/card_file_test_support.h"
#include "app/card_printout.h"
#include "app/card_program.h"
#include "platform/headless_display.h"
#include "platform/printer.h"
#include "ui/kernel/error_trap.h"

namespace cardora::app {
namespace {

using testing::CardIds;
using testing::MakeCardDatabase;
using testing::ReadWholeFile;
using testing::RecordOf;
using testing::ScratchDirectory;
using testing::TestCard;
using testing::Trim;

// The blank second line must vanish from the printout, while the blanks inside and after the other
// lines stay.
TEST(CardPrintout, IdLineTheTextLinesThatAreNotBlankTheRuleAndAnEmptyLine) {
  const CardRecord card = RecordOf({"SMITH", "smith.gif", {"Jo Smith", "", "12 Long Road  x"}});
  EXPECT_EQ(CardPrintout(card),
            "ID : SMITH \r\n"
            "Jo Smith                 \r\n"
            "12 Long Road  x          \r\n"
            "-------------------------\r\n"
            "\r\n");
  EXPECT_EQ(CardPrintout(RecordOf({"A1", "", {}})),
            "ID : A1    \r\n-------------------------\r\n\r\n")
      << "a card without text prints three lines";
}

TEST(CardInfoText, LinesOfALoneLineEndBecomeBlankAndEveryLineIs25Characters) {
  // Entry 0 stays unused, so line n of the card lands at offset (n - 1) * 25 of the stored text.
  std::vector<std::string> lines(kInfoLinesSize);
  lines[1] = "\r";
  lines[2] = "\n";
  lines[3] = "a\r";
  lines[4] = std::string(30, 'x');
  lines[21] = "last";
  const std::string text = CardInfoText(lines);
  ASSERT_EQ(text.size(), kCardInfoLength);
  EXPECT_EQ(text.substr(0, 50), std::string(50, ' '));
  EXPECT_EQ(text.substr(50, 25), "a\r" + std::string(23, ' ')) << "only a lone line end is blanked";
  EXPECT_EQ(text.substr(75, 25), std::string(25, 'x'));
  // The last line starts at 20 * 25 = 500 and fills the text up to 525.
  EXPECT_EQ(text.substr(500, 25), "last" + std::string(21, ' '));
}

TEST(ClearCard, BlanksTheRecordAndEmptiesTheScreenState) {
  CardRecord record = RecordOf({"ID1", "pic", {"text"}});
  std::string id = "ID1   ";
  std::string picture = "pic";
  std::vector<std::string> lines(kInfoLinesSize, "line");
  int16_t focus = 7;
  ClearCard(record, id, picture, lines, focus);
  // Comparing the raw bytes covers all fields at once; the record is made of char arrays only, so
  // there is no padding between them.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record), sizeof record),
            std::string(sizeof record, ' '));
  EXPECT_EQ(id, "");
  EXPECT_EQ(picture, "");
  EXPECT_EQ(lines.size(), kInfoLinesSize);
  // Starts at 1 because ClearCard leaves entry 0 as it was.
  for (std::size_t n = 1; n < lines.size(); ++n)
    EXPECT_EQ(lines[n], "") << n;
  EXPECT_EQ(focus, 1);
}

// The card file open as the program has it: slot 1, index "id" selected.
class CardOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty());
    // Each test gets a new display, so no printer or screen state carries over from the one
    // before.
    platform::SetCurrentDisplay(std::make_unique<platform::HeadlessDisplay>());
    database_ = (scratch_.path() / "MnemoInfo.Dat").string();
  }
  void TearDown() override {
    // Closes the files before the fixture's members are destroyed, as the scratch directory
    // deletes the database with them.
    isam::IsamCloseAll();
    ::unsetenv("CARDORA_PRINTER");
  }
  void OpenWith(const std::vector<TestCard>& cards) {
    MakeCardDatabase(database_, cards);
    // The operations address the file by the fixed number CARD_FILE, so it has to be open under
    // that number.
    int16_t slot = CARD_FILE;
    ASSERT_EQ(isam::IsamOpen(database_, slot), 0);
    ASSERT_EQ(isam::IsamSelectIndex(CARD_FILE, "id"), 0);
  }
  // Closes the file under test because CardIds opens it by itself. Call it last in a test:
  // CARD_FILE is no longer open afterwards.
  std::vector<std::string> Ids() {
    isam::IsamCloseAll();
    return CardIds(database_);
  }
  // Reads without searching or stepping first, so it shows which record the previous operation
  // left current.
  std::string CurrentId() {
    CardRecord record;
    EXPECT_EQ(isam::IsamRead(CARD_FILE, &record, 1), 0);
    return Trim(std::string(record.id, kCardIdLength));
  }
  // Fills the lines from entry 1 on, as the screen numbers them; at most 21 may be given.
  static std::vector<std::string> Lines(std::initializer_list<std::string> first) {
    std::vector<std::string> lines(kInfoLinesSize);
    std::size_t n = 1;
    for (const std::string& line : first)
      lines[n++] = line;
    return lines;
  }

  ScratchDirectory scratch_;
  std::string database_;
  CardRecord record_ = BlankCardRecord();
  std::array<char, kCardIdLength> search_key_{};
};

TEST_F(CardOperationsTest, ANewCardIsAddedAndBecomesCurrentEvenUnderAnIdThatIsTaken) {
  OpenWith({{"B", "", {}}});
  SaveCard(record_, "C     ", Lines({"new"}), "c.gif", 0);
  EXPECT_EQ(CurrentId(), "C");
  // The id B is already in the file; the index definition has option 0, which lets several cards
  // share an id.
  SaveCard(record_, "B     ", Lines({"another B"}), "", 0);
  EXPECT_EQ(CurrentId(), "B");
  EXPECT_EQ(isam::IsamRecordCount(CARD_FILE), 3);
  EXPECT_EQ(Ids(), (std::vector<std::string>{"B", "B", "C"}));
}

TEST_F(CardOperationsTest, AShownCardIsRewrittenInPlaceAndFollowsItsNewId) {
  OpenWith({{"A", "", {}}, {"M", "m.gif", {"old"}}, {"Z", "", {}}});
  // The search makes M the current record, and that is the one the update then rewrites.
  SearchCard("M", record_, search_key_);
  SaveCard(record_, "ZZ", Lines({"moved"}), "", -1);
  EXPECT_EQ(isam::IsamRecordCount(CARD_FILE), 3) << "no copy";
  isam::IsamCloseAll();
  const auto cards = testing::CardsInIdOrder(database_);
  ASSERT_EQ(cards.size(), 3u);
  // The new id ZZ sorts after Z, so the card moves from second place to third.
  EXPECT_EQ(Trim(std::string(cards[2].id, 6)), "ZZ");
  EXPECT_EQ(Trim(std::string(cards[2].info, 25)), "moved");
  EXPECT_EQ(Trim(std::string(cards[2].picture, 25)), "") << "the picture name as saved";
}

TEST_F(CardOperationsTest, SearchFindsTheFirstIdNotBelowOrElseTheLast) {
  OpenWith({{"BAKER", "", {}}, {"ADAMS", "", {}}, {"DAVIS", "", {}}});
  struct Case {
    const char* typed;
    const char* found;
  };
  // In id order the file holds ADAMS, BAKER, DAVIS. BZ lies above BAKER and so finds DAVIS, while
  // ZZZZZZ lies above them all and falls back to the last card. For davis the answer is DAVIS
  // whether case is ignored or small letters sort after capitals.
  for (const Case& c : {Case{"BAKER", "BAKER"}, Case{"B", "BAKER"}, Case{"BZ", "DAVIS"},
                        Case{"A", "ADAMS"}, Case{"ZZZZZZ", "DAVIS"}, Case{"davis", "DAVIS"}}) {
    // Blanking the record keeps the card found in the previous round from passing for this one's
    // result.
    record_ = BlankCardRecord();
    SearchCard(FixedLength(c.typed, kCardIdLength), record_, search_key_);
    EXPECT_EQ(Trim(std::string(record_.id, kCardIdLength)), c.found) << c.typed;
    // The key keeps the id as typed, padded to six characters, and not the id that was found.
    EXPECT_EQ(std::string(search_key_.data(), kCardIdLength), FixedLength(c.typed, kCardIdLength));
  }
}

TEST_F(CardOperationsTest, PrintAppendsThePrintoutToThePrinterFile) {
  const auto printer = scratch_.path() / "printer.txt";
  ::setenv("CARDORA_PRINTER", printer.c_str(), 1);
  const CardRecord card = RecordOf({"P1", "", {"hello"}});
  // Printing twice shows that the second printout follows the first instead of replacing it.
  PrintCard(card);
  PrintCard(card);
  EXPECT_EQ(ReadWholeFile(printer), CardPrintout(card) + CardPrintout(card));
}

TEST_F(CardOperationsTest, APrinterThatFailsRaisesThePrinterError) {
  ::setenv("CARDORA_PRINTER", scratch_.path().c_str(), 1);  // a directory: cannot be written
  // No card file is opened here, since PrintCard works from the record alone. Its error arrives as
  // a RaisedError exception, so reaching the line after the call means that none was raised.
  try {
    PrintCard(RecordOf({"P1", "", {}}));
    ADD_FAILURE() << "no error raised";
  } catch (const ui::kernel::RaisedError& error) {
    EXPECT_EQ(error.Number(), platform::kPrinterError);
  }
}

}  // namespace
}  // namespace cardora::app
