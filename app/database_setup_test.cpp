// The card database's set-up at start-up and the program's two ways of
// giving up: the set-up messages and the fatal error screen.
#include "app/database_setup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "app/card_file_test_support.h"
#include "app/fatal_error.h"
#include "app/number_format.h"
#include "app/program_end.h"
#include "platform/headless_display.h"

namespace cardora::app {
namespace {

using testing::CardIds;
using testing::MakeCardDatabase;
using testing::ReadWholeFile;
using testing::ScratchDirectory;
using testing::TestCard;
using testing::WriteWholeFile;

// A bare file name, so it resolves against the current directory, which SetupTest points at its
// scratch directory.
const std::string kDatabase(kCardDatabaseName);

TEST(NumberFormat, ShortAndLongForms) {
  struct Case {
    int64_t value;
    const char* short_form;
  };
  // Zero goes with the positive numbers and takes the blank in the sign's place: 0 gives " 0",
  // while -5 gives "-5".
  for (const Case& c : {Case{0, " 0"}, Case{5, " 5"}, Case{-5, "-5"}, Case{2, " 2"},
                        Case{-21, "-21"}, Case{1572480, " 1572480"}}) {
    EXPECT_EQ(ShortNumber(c.value), c.short_form) << c.value;
    // The long form adds one blank to the short one, so -21 becomes "-21 ".
    EXPECT_EQ(LongNumber(c.value), std::string(c.short_form) + " ") << c.value;
  }
}

TEST(SetupMessages, ReadAsTheProgramPrintsThem) {
  EXPECT_EQ(OpenFailureLine(-5, kDatabase), "Error -5 opening file : MnemoInfo.Dat");
  // A positive status has a blank where the minus sign would be, hence two blanks before the 2 but
  // only one before the -5 above.
  EXPECT_EQ(OpenFailureLine(2, kDatabase), "Error  2 opening file : MnemoInfo.Dat");
  EXPECT_EQ(CreateFailureLine(-21, kDatabase), "Error : -21  creating database MnemoInfo.Dat");
  EXPECT_EQ(IndexFailureLine(-21, "id", kDatabase), "Error-21  creating index id in MnemoInfo.Dat");
  EXPECT_EQ(CreatingIndexLine(kDatabase), "Creating Index - Please wait . . . (MnemoInfo.Dat)");
  // The length fixes where the line is centred: 50 characters start at column 15, which the
  // first-run test below relies on.
  EXPECT_EQ(CreatingIndexLine(kDatabase).size(), 50u);
}

TEST(SetupMessages, CentredWithHalvesToTheEvenColumn) {
  struct Case {
    std::size_t length;
    int column;
  };
  // The column is 40 less half the length, and a half goes to the even neighbour: 51 characters
  // give 14.5 and so 14, 49 give 15.5 and so 16. A length of 80 gives 0, one to the left of the
  // screen's first column, 1.
  for (const Case& c : {Case{50, 15}, Case{51, 14}, Case{49, 16}, Case{53, 14}, Case{0, 40},
                        Case{80, 0}, Case{1, 40}}) {
    EXPECT_EQ(CentredColumn(c.length), c.column) << c.length << " characters";
  }
}

// A headless display in the 640x480 mode, the current directory an empty one
// of the test's own, the engine stopped at the end.
class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty());
    // Remembered before the change of directory, so that TearDown can leave the scratch directory
    // again.
    old_directory_ = std::filesystem::current_path();
    std::filesystem::current_path(scratch_.path());
    auto display = std::make_unique<platform::HeadlessDisplay>();
    // The plain pointer is taken before the move, which leaves the unique_ptr empty.
    display_ = display.get();
    platform::SetCurrentDisplay(std::move(display));
    ASSERT_TRUE(display_->SetMode(platform::kModeVga));
  }
  void TearDown() override {
    // The engine closes its files while their directory still exists. The process then leaves the
    // directory before scratch_, a member destroyed after TearDown, goes.
    isam::IsamCloseAll();
    std::filesystem::current_path(old_directory_);
  }

  // The text on a row of the text screen, from `column` on, trailing blanks
  // removed.
  std::string RowText(int row, int column = 1) const {
    // Rows and columns count from 1, so the last column is kTextColumns itself. Blanks at the
    // start stay in the result, which lets a test check where a centred line begins.
    std::string text;
    for (int c = column; c <= platform::kTextColumns; ++c)
      text += static_cast<char>(display_->Text().CharAt(row, c));
    return testing::Trim(text);
  }
  // On a failure the set-up ends the process instead of returning, so the tests of failures call
  // it inside an exit test's child process.
  void Open() {
    OpenCardDatabase(kDatabase, kCardFieldCount, kCardBlockSize, kCardInitialSize,
                     kCardIndexCapacity, kCardIndexCount, CARD_FILE);
  }

  ScratchDirectory scratch_;
  std::filesystem::path old_directory_;
  // Not owned here: SetUp hands the unique_ptr to SetCurrentDisplay, and this pointer is good only
  // while that display exists.
  platform::HeadlessDisplay* display_ = nullptr;
};

TEST_F(SetupTest, FirstRunCreatesTheCardFileWithItsIndex) {
  ::testing::internal::CaptureStdout();
  // The set-up message goes two ways, to standard output and to the screen, and the test looks at
  // both.
  Open();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Creating Index - Please wait . . . (MnemoInfo.Dat)\n");
  // The 50 characters start at column 40 - 25 = 15, so 14 blanks stand before them.
  EXPECT_EQ(RowText(11),
            std::string(14, ' ') + "Creating Index - Please wait . . . (MnemoInfo.Dat)")
      << "row 11 from column 15";
  EXPECT_EQ(display_->Text().CharAt(11, 15), 'C');
  // Drawn on the graphics screen in its text cell: row 11 is pixels 160..175.
  int lit = 0;
  for (int y = 160; y < 176; ++y) {
    // Text cells are 8 pixels wide, so column 15 covers x from (15 - 1) * 8 = 112 to 119.
    for (int x = 112; x < 120; ++x)
      lit += display_->Graphics().GetPixel(x, y) != 0 ? 1 : 0;
  }
  // One lit pixel is enough; the shape of the letter is not compared, so another font would pass
  // too.
  EXPECT_GT(lit, 0) << "the C at column 15";
  EXPECT_EQ(isam::IsamIndexName(CARD_FILE), "id") << "moves go in id order from the start";
  EXPECT_EQ(isam::IsamRecordCount(CARD_FILE), 0);

  isam::DatabaseInfo info;
  ASSERT_EQ(isam::InspectDatabase(kDatabase, false, info), std::nullopt);
  // The three fields fill the record without gaps: 6 + 25 + 525 = 556. Each offset below is the
  // sum of the lengths before it, so info starts at 6 + 25 = 31.
  EXPECT_EQ(info.record_length, 556);
  ASSERT_EQ(info.fields.size(), 3u);
  const char* names[] = {"id", "picture", "info"};
  const int32_t offsets[] = {0, 6, 31};
  const int32_t lengths[] = {6, 25, 525};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(info.fields[i].name, names[i]);
    EXPECT_EQ(info.fields[i].type, kCardTextFieldType);
    EXPECT_EQ(info.fields[i].offset, offsets[i]);
    EXPECT_EQ(info.fields[i].length, lengths[i]);
  }
  ASSERT_EQ(info.indexes.size(), 1u);
  EXPECT_EQ(info.indexes[0].name, "id");
  // Two cards may carry the same id; the index does not refuse the second.
  EXPECT_TRUE(info.indexes[0].duplicates_allowed);
  ASSERT_EQ(info.indexes[0].segments.size(), 1u);
  // The single segment covers the whole id field, bytes 0 to 5 of the record.
  EXPECT_EQ(info.indexes[0].segments[0].offset, 0);
  EXPECT_EQ(info.indexes[0].segments[0].length, 6);
}

TEST_F(SetupTest, ALaterRunOpensTheFileAndKeepsItsCards) {
  // B is listed before A, so that reading A first shows the id index at work and not the order of
  // the list.
  MakeCardDatabase(kDatabase, {{"B", "", {"second"}}, {"A", "", {"first"}}});
  ::testing::internal::CaptureStdout();
  Open();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "nothing is created";
  EXPECT_EQ(RowText(11), "");
  EXPECT_EQ(isam::IsamRecordCount(CARD_FILE), 2);
  EXPECT_EQ(isam::IsamIndexName(CARD_FILE), "id");
  CardRecord record;
  ASSERT_EQ(isam::IsamRead(CARD_FILE, &record, 1), 0);
  EXPECT_EQ(record.id[0], 'A') << "standing on the first card in id order";
}

TEST_F(SetupTest, AFileWithoutTheIdIndexGetsIt) {
  {
    int16_t slot = 0;
    int32_t block_size = kCardBlockSize;
    int32_t initial_size = 0;
    std::vector<isam::FieldDef> fields = testing::CardFieldDefs();
    // Creates the file with its fields but no index. The engine reports the slot it used through
    // `slot`, which the calls below need.
    ASSERT_EQ(isam::IsamCreate(kDatabase, block_size, initial_size, fields, 1, slot), 0);
    // Given against the alphabet, so that the order of adding differs from the id order expected
    // at the end.
    for (const char* id : {"ZED", "ALF"}) {
      CardRecord record = testing::RecordOf({id, "", {}});
      ASSERT_EQ(isam::IsamAdd(slot, &record, 1), 0);
    }
    // Closed before Open, so that the set-up meets a finished file on the disk, as a later run
    // would.
    ASSERT_EQ(isam::IsamClose(slot), 0);
  }
  Open();
  EXPECT_EQ(isam::IsamIndexName(CARD_FILE), "id");
  // CardIds goes by the file's name and not by the open slot, so the engine lets go of the file
  // first. Both cards added before the index existed must still be there.
  isam::IsamCloseAll();
  EXPECT_EQ(CardIds(kDatabase), (std::vector<std::string>{"ALF", "ZED"}));
}

// Runs `statement`, which is to end the process with `status`; at the end the
// child writes the text screen's rows that hold text to standard error as
// "row N: [text]" lines, then whether the text mode is on and the card file
// still open, for `pattern` to match.
#define EXPECT_ENDS_SHOWING(statement, status, pattern)                                     \
  EXPECT_EXIT(                                                                              \
      {                                                                                     \
        (void)platform::CurrentDisplay(); /* made before the report is registered */        \
        (void)isam::IsamFileHandle(CARD_FILE);                                              \
        std::atexit([] {                                                                    \
          platform::Display& d = platform::CurrentDisplay();                                \
          for (int row = 1; row <= platform::kTextRows; ++row) {                            \
            std::string text;                                                               \
            for (int c = 1; c <= platform::kTextColumns; ++c)                               \
              text += static_cast<char>(d.Text().CharAt(row, c));                           \
            text = testing::Trim(text);                                                     \
            if (!text.empty()) std::fprintf(stderr, "row %d: [%s]\n", row, text.c_str());   \
          }                                                                                 \
          std::fprintf(stderr, "text mode: %d, file open: %d\n", d.Graphics().IsTextMode(), \
                       isam::IsamFileHandle(CARD_FILE) != -1);                              \
        });                                                                                 \
        statement;                                                                          \
      },                                                                                    \
      ::testing::ExitedWithCode(status), pattern)

TEST_F(SetupTest, AFileOfAnotherKindIsRefusedAndLeftAsItWas) {
  struct Case {
    std::string content;
    int16_t status;
  };
  // Each kind of damage has its own status, and the status must appear in the message, so the two
  // cases cannot stand in for each other.
  const Case cases[] = {
      {"name,phone\nSmith,12345\n", isam::kStatusCannotOpen},       // shorter than a header
      {std::string(600, 'x') + "\n", isam::kStatusWrongBlockType},  // no header of this engine
  };
  // The set-up runs in a child process for each case, so its exit does not end the loop, and the
  // next round simply overwrites the file.
  for (const Case& c : cases) {
    WriteWholeFile(kDatabase, c.content);
    const std::string line = OpenFailureLine(c.status, kDatabase);
    // The report gives a row from column 1 on, so a line centred at column n has n - 1 blanks
    // before it. A line of 37 characters starts at 40 - 18.5 = 21.5, taken to 22, and so has 21
    // blanks. The brackets are escaped because the pattern is a regular expression.
    const std::string centred =
        "row 10: \\[" + std::string(static_cast<std::size_t>(CentredColumn(line.size())) - 1, ' ') +
        line + "\\]";
    // Text mode 0 means that this failure ends the program with the graphics screen still on,
    // unlike the fatal error screen, whose report says 1.
    EXPECT_ENDS_SHOWING(Open(), kExitFailure, centred + "\ntext mode: 0, file open: 0");
    // Parent and child share the scratch directory, so the parent sees whatever the child did to
    // the file.
    EXPECT_EQ(ReadWholeFile(kDatabase), c.content) << "the file is not changed";
  }
}

// A creation that fails says so at the top of the cleared screen and leaves
// no file behind.
TEST_F(SetupTest, ACreationThatFailsLeavesNoFile) {
  // The missing directories make the creation itself fail, and none of them may be made on the
  // way.
  const std::string name = "no/such/directory/" + kDatabase;
  // The pattern accepts any status number, with a blank or a minus sign before its digits, since
  // only the wording and the place on row 1 matter here.
  EXPECT_EXIT(
      {
        std::atexit([] {
          // Runs during the child's exit, when the screen still holds the message. SetUp made the
          // display earlier, so it is there to be read.
          platform::Display& d = platform::CurrentDisplay();
          std::string text;
          for (int c = 1; c <= platform::kTextColumns; ++c)
            text += static_cast<char>(d.Text().CharAt(1, c));
          std::fprintf(stderr, "row 1: [%s]\n", testing::Trim(text).c_str());
        });
        OpenCardDatabase(name, kCardFieldCount, kCardBlockSize, kCardInitialSize,
                         kCardIndexCapacity, kCardIndexCount, CARD_FILE);
      },
      ::testing::ExitedWithCode(kExitFailure),
      "row 1: \\[Error : [ -][0-9]+  creating database no/such/directory/MnemoInfo.Dat\\]");
  EXPECT_TRUE(std::filesystem::is_empty(scratch_.path())) << "nothing made";
}

TEST_F(SetupTest, TheFatalErrorScreenWaitsForAKeyThenClosesTheDatabase) {
  MakeCardDatabase(kDatabase, {{"A", "", {}}});
  // Opened before the exit test, so that the child starts with the card file open and has
  // something to close.
  Open();
  platform::InputScript script;
  std::string message;
  // The key comes only after a wait of 40, so the screen cannot pass the test by ending without
  // waiting.
  ASSERT_TRUE(platform::ParseInputScript("wait 40\nkey Down\n", script, message)) << message;
  display_->LoadScript(std::move(script));
  // Rows 2, 6 and 8 are the empty texts of kFatalErrorLines, and the report skips empty rows. The
  // blank that LongNumber puts after -32 is trimmed away.
  const std::string screen =
      "row 1: \\[Error code : -32\\]\n"
      "row 3: \\[If you are a REGISTERED user, please call tech\\]\n"
      "row 4: \\[support as listed in you manual.\\]\n"
      "row 5: \\[Remember to note the error code number when calling\\]\n"
      "row 7: \\[Press a key to return to DOS.\\]\n"
      "text mode: 1, file open: 0";
  // Exit handlers run in the reverse order of their registration. The one in the statement is
  // registered after the macro's own, so its "waited" line comes out before the rows, as the
  // pattern expects.
  EXPECT_ENDS_SHOWING(
      {
        std::atexit([] {
          auto& d = static_cast<platform::HeadlessDisplay&>(platform::CurrentDisplay());
          // A clock at 40 or more shows that the wait lasted until the scripted key, and an empty
          // queue shows that the key was taken, not just noticed.
          std::fprintf(stderr, "waited: %d, key left: %d\n", d.Clock().Peek() >= 40,
                       d.Keyboard().Queued());
        });
        ShowFatalError(isam::kStatusBadCrc);
      },
      kExitFailure, "waited: 1, key left: 0\n" + screen);
  // The child closed only its own copy; this process still has the file open from Open above and
  // closes it before the check.
  isam::IsamCloseAll();
  isam::DatabaseInfo info;
  ASSERT_EQ(isam::InspectDatabase(kDatabase, false, info), std::nullopt);
  EXPECT_EQ(info.open_count, 0);
}

}  // namespace
}  // namespace cardora::app
