// cardora-db run as a program, the way users and scripts run it.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "isam/file_description.h"
#include "isam/isam.h"
#include "platform/host/second_client_test_support.h"
#include "tools/tool_test_support.h"

namespace {

namespace fs = std::filesystem;
using cardora::tools::testing::ExpectOneLineMessage;
using cardora::tools::testing::ReadFile;
using cardora::tools::testing::Result;
using cardora::tools::testing::Snapshot;
using cardora::tools::testing::WriteFile;

// Fixture for cardora-db on its own test file. Tests with several processes send part of the work
// through SecondClientDb(), so that where a volume is mounted twice, locks and journals are tried
// between two clients.
class CardoraDbTest : public cardora::tools::testing::CardoraDbProgramTest {
 protected:
  // The database as a second client of a network file system sees it (the
  // tests across two mounts of a volume); anywhere else Db() itself.
  std::string SecondClientDb() const {
    return cardora::platform::host::testing::SecondClientPath(Db());
  }
};

// Whether process pid has path open for writing, asked until it has (true)
// or ten seconds have passed (false).
bool WaitUntilOpenForWriting(pid_t pid, const std::string& path) {
  // The links in /proc hold resolved paths, so the wanted path must be resolved as well or a
  // symbolic link in it would never match. canonical needs the file to exist.
  const fs::path wanted = fs::canonical(path);
  const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    // The error code keeps a process that has gone from throwing here: the iterator is then at its
    // end, and the loop tries again until the deadline.
    for (const auto& entry : fs::directory_iterator(fds, error)) {
      std::error_code link_error;
      // A descriptor closed in the meantime gives an empty path, which is not the wanted one.
      if (fs::read_symlink(entry.path(), link_error) != wanted) continue;
      std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" +
                         entry.path().filename().string());
      std::string key;
      std::string flags;
      while (info >> key >> flags) {
        // fdinfo gives the flags in octal, hence base 8. For 0100002 the access bits are 2,
        // O_RDWR, which is the one mode that counts here; a descriptor for reading is passed over.
        if (key == "flags:" && (std::stoi(flags, nullptr, 8) & O_ACCMODE) == O_RDWR) return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A card as the export should show it. Its values are already in the form the tool stores, such as
// ids in capitals of at most 6 characters, so that input and export can be compared byte for byte.
struct TestCard {
  std::string id;
  std::string picture;
  std::vector<std::string> lines;  // no trailing blanks, last one not empty
};

// The card's text as the CSV holds it, also used as the last sort key: line feeds between the
// lines, none after the last.
std::string Joined(const TestCard& card) {
  std::string text;
  for (std::size_t i = 0; i < card.lines.size(); ++i)
    text += (i ? "\n" : "") + card.lines[i];
  return text;
}

// 1,000 cards with repeated ids and text that needs CP437 beyond ASCII,
// quoting (commas, quotes, line breaks) and escapes, in export order.
std::vector<TestCard> ThousandCards() {
  // UTF-8 text, with literals split where a hex escape would otherwise take in the next letter or
  // digit.
  const std::vector<std::string> words = {"Smith,",
                                          "\"Jo\"",
                                          "M\xC3\xBCller",
                                          "Stra\xC3\x9F"
                                          "e",
                                          "caf\xC3\xA9",
                                          "\xC2\xBD",
                                          "\xC2\xA3"
                                          "5",
                                          "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90",
                                          "\xE2\x96\x91",
                                          "\xCF\x80",
                                          "a\\b",
                                          "tel:",
                                          "'x'",
                                          "Z\xC3\xBCrich",
                                          "\xE2\x88\x9A",
                                          "10%",
                                          "{}"};
  // A fixed seed gives the same cards on every run. Remainders are taken instead of a standard
  // distribution, because the generator's numbers are fixed by the standard and a distribution's
  // results are not.
  std::mt19937 random(1234);
  std::vector<TestCard> cards;
  const auto pick = [&](int n) { return static_cast<int>(random() % n); };
  for (int i = 0; i < 1000; ++i) {
    TestCard card;
    // About 600 distinct ids: many cards share theirs.
    const int id_number = pick(600);
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Seeding with the number makes the id a function of it: two cards that draw the same number
    // get the same id, which is how the duplicates arise. Length is 1 to 6, the width of the id
    // field.
    std::mt19937 id_random(id_number);
    const int id_length = 1 + static_cast<int>(id_random() % 6);
    for (int c = 0; c < id_length; ++c)
      card.id += kAlphabet[id_random() % 36];
    if (pick(3) != 0) card.picture = "pic" + std::to_string(pick(50)) + ".gif";
    // 0 to 21 lines; 21 is the number of lines a card has.
    const int line_count = pick(22);
    for (int l = 0; l < line_count; ++l) {
      std::string line;
      int columns = 0;
      const int word_count = pick(5);
      for (int w = 0; w < word_count; ++w) {
        const std::string& word = words[pick(static_cast<int>(words.size()))];
        int word_columns = 0;
        // Counts characters and not bytes by leaving out UTF-8 continuation bytes, which have the
        // form 10xxxxxx: Müller is 7 bytes and 6 columns.
        for (char c : word)
          word_columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        // The 1 is for the blank before the word, so a line stays within 25 columns and the import
        // has nothing to cut. It is counted for a line's first word too.
        if (columns + word_columns + 1 > 25) break;
        if (!line.empty()) line += ' ', ++columns;
        line += word;
        columns += word_columns;
      }
      card.lines.push_back(line);
    }
    // A stored card does not tell empty lines at its end from no lines, so they would not come
    // back from the export. Empty lines in the middle stay.
    while (!card.lines.empty() && card.lines.back().empty())
      card.lines.pop_back();
    cards.push_back(card);
  }
  // Cards that share an id are ordered by picture and then by text, which is the order the export
  // is compared against.
  std::sort(cards.begin(), cards.end(), [](const TestCard& a, const TestCard& b) {
    return std::make_tuple(a.id, a.picture, Joined(a)) <
           std::make_tuple(b.id, b.picture, Joined(b));
  });
  return cards;
}

// Must quote exactly where the exporter does, as the results are compared byte for byte: at a
// comma, a quote, a line break, or a blank at either end. The word "Jo" with its quotes becomes
// """Jo""".
std::string CsvQuoted(const std::string& value) {
  if (value.find_first_of(",\"\n") == std::string::npos && value.find(' ') != 0 &&
      (value.empty() || value.back() != ' ')) {
    return value;
  }
  std::string out = "\"";
  for (char c : value)
    out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Rows end in CR LF, while line breaks inside a quoted text stay single line feeds.
std::string AsCsv(const std::vector<TestCard>& cards) {
  std::string out = "id,picture,text\r\n";
  for (const auto& card : cards) {
    out +=
        CsvQuoted(card.id) + "," + CsvQuoted(card.picture) + "," + CsvQuoted(Joined(card)) + "\r\n";
  }
  return out;
}

// Escaping quotes and backslashes is enough for these cards: their lines hold no control
// characters, and letters beyond ASCII are written as UTF-8. For example a\b becomes "a\\b".
std::string JsonQuoted(const std::string& value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string AsJsonLines(const std::vector<TestCard>& cards) {
  std::string out;
  for (const auto& card : cards) {
    out += "{\"id\": " + JsonQuoted(card.id) + ", \"picture\": " + JsonQuoted(card.picture) +
           ", \"lines\": [";
    // The export writes all 21 lines, so a card with 2 lines gets 19 empty strings after them.
    for (int l = 0; l < 21; ++l) {
      out += (l ? ", " : "") +
             JsonQuoted(l < static_cast<int>(card.lines.size()) ? card.lines[l] : "");
    }
    out += "]}\n";
  }
  return out;
}

TEST_F(CardoraDbTest, ImportThenExportGivesBackTheInputInBothFormats) {
  const auto cards = ThousandCards();
  const std::pair<std::string, std::string> formats[] = {{"csv", AsCsv(cards)},
                                                         {"jsonl", AsJsonLines(cards)}};
  // Each format goes through a file, through standard output and through standard input, with a
  // new database for each import.
  for (const auto& [format, input] : formats) {
    SCOPED_TRACE(format);
    const std::string db = Path(format + ".dat").string();
    ASSERT_EQ(Run({"create", db}).exit_status, 0);
    const fs::path input_file = Path("input." + format);
    WriteFile(input_file, input);
    Result import = Run({"import", db, input_file.string()});
    ASSERT_EQ(import.exit_status, 0) << import.err;
    EXPECT_EQ(import.out, "imported 1000 cards\n");
    EXPECT_EQ(Run({"count", db}).out, "1000\n");

    // Standard output has no file name to take a format from, so it is given here; the same holds
    // for the import from standard input below.
    Result exported = Run({"export", db, "-", "--format", format});
    ASSERT_EQ(exported.exit_status, 0) << exported.err;
    // Compared inside EXPECT_TRUE so that a difference does not print two texts of a thousand
    // cards.
    EXPECT_TRUE(exported.out == input) << "the export differs from the input";
    // Into a file, the name's ending chooses the format.
    ASSERT_EQ(Run({"export", db, Path("again." + format).string()}).exit_status, 0);
    EXPECT_TRUE(ReadFile(Path("again." + format)) == input);

    // From standard input, into a second file.
    const std::string copy = Path("copy-" + format + ".dat").string();
    ASSERT_EQ(Run({"create", copy}).exit_status, 0);
    ASSERT_EQ(Run({"import", copy, "-", "--format", format}, input).exit_status, 0);
    EXPECT_TRUE(Run({"export", copy, "--format", format}).out == input);
    EXPECT_EQ(Run({"check", db}).exit_status, 0);
  }
}

TEST_F(CardoraDbTest, AnImportWithACharacterOutsideCp437AddsNothingAndNamesTheLine) {
  ASSERT_EQ(Run({"create", Db()}).exit_status, 0);
  ASSERT_EQ(Run({"add", Db(), "keep"}).exit_status, 0);
  const std::string before = ReadFile(Db());
  struct Case {
    std::string name;
    std::string input;
    std::string where;
  };
  const Case cases[] = {
      {"bad.csv",
       "id,picture,text\r\nA,,x\r\nB,,\"one\ntwo\r\n\"\r\nC,,\"fine\nthe \xE2\x82\xAC sign\"\r\n",
       "bad.csv: line 7: the character U+20AC"},
      {"bad.jsonl", "{\"id\": \"A\"}\n{\"id\": \"B\", \"lines\": [\"\\u20ac\"]}\n",
       "bad.jsonl: line 2: the character U+20AC"},
  };
  for (const Case& c : cases) {
    WriteFile(Path(c.name), c.input);
    Result result = Run({"import", Db(), Path(c.name).string()});
    EXPECT_EQ(result.exit_status, 1);
    ExpectOneLineMessage(result);
    EXPECT_NE(result.err.find(c.where), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("nothing was imported"), std::string::npos) << result.err;
  }
  // Card A comes before the bad one in both files and is acceptable, so unchanged bytes show that
  // the whole input is checked before a card is written.
  EXPECT_TRUE(ReadFile(Db()) == before);
  EXPECT_EQ(Run({"count", Db()}).out, "1\n");
}

TEST_F(CardoraDbTest, AddShowListAndDeleteWorkOnNormalisedIds) {
  ASSERT_EQ(Run({"create", Db()}).exit_status, 0);
  // The id is put in capitals and cut to 6 characters, SMITH7. In the text, blanks at a line's end
  // go, the empty line stays, and the third line is cut after 25 characters, at "Leeds and b".
  ASSERT_EQ(Run({"add", Db(), "smith7x", "--picture", "sm.gif", "--text",
                 "Jo Smith  \n\n12 Long Road, Leeds and beyond the hills"})
                .exit_status,
            0);
  WriteFile(Path("text.txt"), "M\xC3\xBCller\r\nZ\xC3\xBCrich\n");
  ASSERT_EQ(Run({"add", Db(), "Mu", "--text-file", Path("text.txt").string()}).exit_status, 0);
  ASSERT_EQ(Run({"add", Db(), "MU"}).exit_status, 0);

  Result show = Run({"show", Db(), "SMITH7"});
  ASSERT_EQ(show.exit_status, 0) << show.err;
  EXPECT_EQ(show.out, "id: SMITH7\npicture: sm.gif\n\nJo Smith\n\n12 Long Road, Leeds and b\n");
  // There is no card N, so --near gives the next id in order: MU sorts before N and SMITH7 after
  // it.
  EXPECT_EQ(Run({"show", Db(), "n", "--near"}).out.substr(0, 10), "id: SMITH7");
  Result missing = Run({"show", Db(), "zz"});
  EXPECT_EQ(missing.exit_status, 1);
  ExpectOneLineMessage(missing);
  // ZZ lies after the last id, so even --near has nothing to give.
  EXPECT_EQ(Run({"show", Db(), "zz", "--near"}).exit_status, 1);

  EXPECT_EQ(Run({"list", Db()}).out, "MU\nMU\nSMITH7  sm.gif\n");
  Result deleted = Run({"delete", Db(), "mu", "--all"});
  EXPECT_EQ(deleted.exit_status, 0) << deleted.err;
  EXPECT_EQ(deleted.out, "deleted 2 cards\n");
  // Both MU cards are gone, so a further delete has to fail and not count as done.
  EXPECT_EQ(Run({"delete", Db(), "mu"}).exit_status, 1);
  EXPECT_EQ(Run({"list", Db()}).out, "SMITH7  sm.gif\n");
  EXPECT_EQ(Run({"check", Db()}).exit_status, 0);
}

TEST_F(CardoraDbTest, CheckTellsCleanDamagedAndForeignFilesApartWithoutChangingThem) {
  using namespace cardora::isam;
  ASSERT_EQ(Run({"create", Db()}).exit_status, 0);
  auto cards = ThousandCards();
  // A text that stands nowhere else, in plain ASCII, so that its bytes can be found in the file as
  // they are.
  cards[500].lines = {"MARKER-OF-THIS-CARD"};
  WriteFile(Path("in.csv"), AsCsv(cards));
  ASSERT_EQ(Run({"import", Db(), Path("in.csv").string()}).exit_status, 0);
  const std::string sound = ReadFile(Db());

  // A copy with one flipped byte inside a record.
  std::string flipped = sound;
  const std::size_t marker = flipped.find("MARKER-OF-THIS-CARD");
  ASSERT_NE(marker, std::string::npos);
  // Changes the K of MARKER, 0x4B, to k, 0x6B. The record still holds readable text, so the damage
  // has to be found by its check sum.
  flipped[marker + 3] ^= 0x20;
  WriteFile(Path("flipped.dat"), flipped);

  // A copy whose second index leaf is overwritten by the first: the tree's
  // links, keys and block numbers no longer agree.
  cardora::isam::DatabaseInfo info;
  ASSERT_FALSE(cardora::isam::InspectDatabase(Db(), true, info).has_value());
  std::vector<std::size_t> leaves;
  // block_types is indexed by block number, so n times the block size is where a block starts in
  // the file; the copy below relies on that.
  for (std::size_t n = 0; n < info.block_types.size(); ++n) {
    if (cardora::isam::BlockTypeName(info.block_types[n]) == "index leaf") leaves.push_back(n);
  }
  // The damage needs two leaves; a thousand cards are there to make the index large enough.
  ASSERT_GE(leaves.size(), 2u);
  std::string broken = sound;
  const std::size_t block_size = static_cast<std::size_t>(info.block_size);
  broken.replace(leaves[1] * block_size, block_size, sound, leaves[0] * block_size, block_size);
  WriteFile(Path("broken-link.dat"), broken);

  WriteFile(Path("text.dat"), std::string(4000, 'x'));
  WriteFile(Path("empty.dat"), "");
  WriteFile(Path("zeros.dat"), std::string(2048, '\0'));

  // The three results of check: 0 for a sound file, 1 for a database with damage, reported on
  // standard output, and 2 for something that is no database or cannot be opened, with one message
  // line.
  const std::pair<std::string, int> cases[] = {
      {Db(), 0},
      {Path("flipped.dat").string(), 1},
      {Path("broken-link.dat").string(), 1},
      {Path("text.dat").string(), 2},
      {Path("empty.dat").string(), 2},
      {Path("zeros.dat").string(), 2},
      {Path("missing.dat").string(), 2},
  };
  for (const auto& [file, expected] : cases) {
    SCOPED_TRACE(file);
    const auto before = Snapshot(file);
    Result check = Run({"check", file});
    EXPECT_EQ(check.exit_status, expected) << check.out << check.err;
    if (expected == 1) {
      EXPECT_FALSE(check.out.empty());
    }
    if (expected == 2) {
      ExpectOneLineMessage(check);
    }
    // info reads the same files, and neither changes them.
    Result info = Run({"info", file});
    // info still succeeds on the two damaged databases, since their headers are intact; it fails
    // just where check gives 2.
    EXPECT_EQ(info.exit_status, expected == 2 ? 2 : 0) << info.err;
    EXPECT_TRUE(Snapshot(file) == before);
  }
  EXPECT_FALSE(fs::exists(Path("missing.dat")));
}

TEST_F(CardoraDbTest, ReadingCommandsLeaveTheFileAsItWas) {
  ASSERT_EQ(Run({"create", Db()}).exit_status, 0);
  ASSERT_EQ(Run({"add", Db(), "a1", "--text", "x"}).exit_status, 0);
  ASSERT_EQ(Run({"add", Db(), "b2"}).exit_status, 0);
  const std::string before = ReadFile(Db());
  // Includes a show that finds no card: a command that fails must leave the file alone as well.
  const std::vector<std::vector<std::string>> commands = {
      {"list", Db()},        {"show", Db(), "a1"},   {"show", Db(), "a", "--near"},
      {"export", Db(), "-"}, {"count", Db()},        {"info", Db()},
      {"check", Db()},       {"show", Db(), "none"},
  };
  for (const auto& command : commands) {
    Run(command);
    EXPECT_TRUE(ReadFile(Db()) == before) << command[0];
  }
  Result info = Run({"info", Db()});
  // 556 bytes are 6 for the id, 25 for the picture name and 525 for the text, which is 21 lines of
  // 25.
  EXPECT_NE(info.out.find("records: 2 of 556 bytes"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("open count: 0"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("  id  duplicates allowed"), std::string::npos) << info.out;
  // The card definition: three text fields at 0, 6 and 31 in 1536-byte blocks.
  EXPECT_NE(info.out.find("blocks of 1536 bytes"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("  id  type 15, 6 bytes at offset 0\n"
                          "  picture  type 15, 25 bytes at offset 6\n"
                          "  info  type 15, 525 bytes at offset 31\n"),
            std::string::npos)
      << info.out;
}

TEST_F(CardoraDbTest, WrongArgumentsAndFilesGiveOneLineAndChangeNothing) {
  WriteFile(Path("notes.txt"), "these are notes, not cards\n");
  ASSERT_EQ(Run({"create", Db()}).exit_status, 0);
  const std::string notes_before = ReadFile(Path("notes.txt"));
  struct Case {
    std::vector<std::string> arguments;
    int exit_status;
    std::string message_part;
  };
  // Status 2 is for a command line that makes no sense, 1 for a command that was understood and
  // failed. The export to a name beside the database succeeds, which shows that the next case is
  // refused for naming the database itself.
  const Case cases[] = {
      {{}, 2, "no command"},
      {{"lsit", Db()}, 2, "unknown command"},
      {{"add", Db()}, 2, "add needs FILE ID"},
      {{"import", Db(), "cards.txt"}, 2, "--format"},
      {{"list", Path("nothing.dat").string()}, 1, "No such file"},
      {{"add", Path("nothing.dat").string(), "x"}, 1, "No such file"},
      {{"list", Path("notes.txt").string()}, 1, "not a database"},
      {{"add", Path("notes.txt").string(), "x"}, 1, "not a database"},
      {{"create", Db()}, 1, "already exists"},
      {{"add", Db(), "x", "--picture", "\xE2\x82\xAC"}, 1, "--picture: the character U+20AC"},
      {{"add", Db(), "x", "--text", "ok\n\xE2\x82\xAC"}, 1, "--text: line 2: the character"},
      {{"add", Db(), "x", "--text-file", Path("none.txt").string()},
       1,
       "cannot read " + Path("none.txt").string() + ": No such file"},
      {{"import", Db(), Path("none.csv").string()},
       1,
       "cannot read " + Path("none.csv").string() + ": No such file"},
      {{"export", Db(), Db() + ".csv", "--format", "csv"}, 0, ""},
      {{"export", Db(), Db(), "--format", "csv"}, 1, "is the database itself"},
      // Names and ids from the command line never break the message's line.
      {{"show", Db(), "a\nb"}, 1, "id \"a?b\": the control character U+000A"},
      {{"two\nlines", Db()}, 2, "unknown command \"two?lines\""},
  };
  for (const Case& c : cases) {
    Result result = Run(c.arguments);
    EXPECT_EQ(result.exit_status, c.exit_status) << c.message_part << ": " << result.err;
    if (c.exit_status != 0) {
      ExpectOneLineMessage(result);
      EXPECT_NE(result.err.find(c.message_part), std::string::npos) << result.err;
    }
  }
  // Neither list nor add makes a database that is not there.
  EXPECT_FALSE(fs::exists(Path("nothing.dat")));
  EXPECT_TRUE(ReadFile(Path("notes.txt")) == notes_before);
  EXPECT_EQ(Run({"count", Db()}).out, "0\n");
  EXPECT_EQ(Run({"check", Db()}).exit_status, 0);
}

TEST_F(CardoraDbTest, ManyProcessesAddAndDeleteAtOnce) {
  ASSERT_EQ(Run({"create", Db()}).exit_status, 0);
  // 16 processes run, 8 that add and 8 that delete, with 10 commands each. 80 cards go in before
  // and 80 are deleted, so the 80 added ones must remain.
  constexpr int kWriters = 8;
  constexpr int kPerWriter = 10;
  // Cards for the deleting processes to take away.
  std::string seed = "id,picture,text\r\n";
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kPerWriter; ++i)
      seed += "D" + std::to_string(w) + "N" + std::to_string(i) + ",,old\r\n";
  }
  WriteFile(Path("seed.csv"), seed);
  ASSERT_EQ(Run({"import", Db(), Path("seed.csv").string()}).exit_status, 0);

  // Each process runs its commands one after another; all processes at once,
  // half of them through a second client where there is one.
  std::vector<pid_t> pids;
  // Odd and even numbers split the adding processes (0 to 7) and the deleting ones (8 to 15)
  // alike, so both clients add and delete.
  for (int w = 0; w < 2 * kWriters; ++w) {
    const std::string db = w % 2 == 0 ? Db() : SecondClientDb();
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The forked process is a copy of the test program. It leaves through _exit with its number
      // of failures, at most 10, and so runs none of the test's own cleanup.
      int failures = 0;
      for (int i = 0; i < kPerWriter; ++i) {
        // The last argument numbers the run's output files. 1000 + w * 100 + i differs for each
        // run, so processes working at once do not write over each other's output.
        const pid_t child =
            Start(w < kWriters
                      ? std::vector<std::string>{"add", db,
                                                 "A" + std::to_string(w) + "N" + std::to_string(i),
                                                 "--text", "added by " + std::to_string(w)}
                      : std::vector<std::string>{"delete", db,
                                                 "D" + std::to_string(w - kWriters) + "N" +
                                                     std::to_string(i)},
                  "", 1000 + w * 100 + i);
        int status = 0;
        ::waitpid(child, &status, 0);
        failures += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      }
      ::_exit(failures);
    }
    pids.push_back(pid);
  }
  for (std::size_t w = 0; w < pids.size(); ++w) {
    int status = 0;
    ::waitpid(pids[w], &status, 0);
    // Shows the messages of the process's first command, number i = 0; later ones are in the files
    // numbered after it.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "process " << w << ": " << ReadFile(Path("err." + std::to_string(1000 + w * 100)));
  }
  Result check = Run({"check", Db()});
  EXPECT_EQ(check.exit_status, 0) << check.out;
  EXPECT_EQ(Run({"count", Db()}).out, std::to_string(kWriters * kPerWriter) + "\n");
  const std::string list = Run({"list", Db()}).out;
  // A D can come only from a seeded id, because the added ids consist of A, N and digits and have
  // no picture.
  EXPECT_EQ(list.find("D"), std::string::npos);
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_NE(list.find("A" + std::to_string(w) + "N" + std::to_string(kPerWriter - 1)),
              std::string::npos);
  }
  // Each program counts itself out of the header when it closes the file; a number left over would
  // mean that an update of the header was lost.
  EXPECT_NE(Run({"info", Db()}).out.find("open count: 0"), std::string::npos);
}

TEST_F(CardoraDbTest, CtrlCEndsALockWaitCleanly) {
  ASSERT_EQ(Run({"create", Db()}).exit_status, 0);
  const std::string before = ReadFile(Db());
  // Another program holds the header.
  const int fd = ::open(Db().c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The braces leave l_pid at 0, as an open file description lock requires. Such a lock lasts as
  // long as a descriptor of this open does, so O_CLOEXEC above matters: a child that kept a copy
  // would hold the lock after this process closes its own.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 512;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);

  // 18 ticks are about a second. The interrupt below comes some 300 milliseconds after the file is
  // open, well inside the wait.
  const pid_t pid = Start({"add", Db(), "x", "--lock-wait", "18"}, "", 7);
  // Once the program has the database open for writing it is past its
  // checks and waits for the header; a little later still it is waiting.
  EXPECT_TRUE(WaitUntilOpenForWriting(pid, Db()));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status = 0;
  // With WNOHANG a result of 0 means that the child is still running. Had it ended, this call
  // would have collected it and returned its pid.
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the program did not wait for the lock";
  ::kill(pid, SIGINT);
  // The lock is released after the program has ended, so that it is the signal and not a free lock
  // that stops the wait.
  Result result = Finish(pid, 7);
  ::close(fd);
  // 128 + 2, the number of SIGINT, as shells report it.
  EXPECT_EQ(result.exit_status, 130);
  ExpectOneLineMessage(result);
  EXPECT_NE(result.err.find("interrupted"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("(status -"), std::string::npos) << result.err;
  EXPECT_TRUE(ReadFile(Db()) == before);
}

TEST_F(CardoraDbTest, LockWaitBoundsTheWaitForACardAnotherProgramHolds) {
  using namespace cardora::isam;
  ASSERT_EQ(Run({"create", Db()}).exit_status, 0);
  ASSERT_EQ(Run({"add", Db(), "held", "--text", "HELD-CARD-TEXT"}).exit_status, 0);
  const std::string bytes = ReadFile(Db());
  DatabaseInfo info;
  ASSERT_FALSE(InspectDatabase(Db(), false, info).has_value());
  const int32_t block_size = info.block_size;
  const std::size_t at = bytes.find("HELD-CARD-TEXT");
  ASSERT_NE(at, std::string::npos);
  // Another program holds the card's data block.
  const int fd = ::open(Db().c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // Rounds down to the start of the block that holds the text: with blocks of 1536 bytes, offset
  // 5000 gives 3 × 1536 = 4608.
  lock.l_start = static_cast<off_t>(at / block_size * block_size);
  lock.l_len = block_size;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);

  const auto start = std::chrono::steady_clock::now();
  // The header stays free, so the program gets as far as reading the card and waits there.
  Result result = Run({"show", Db(), "held", "--lock-wait", "36"});
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::close(fd);
  EXPECT_EQ(result.exit_status, 1);
  ExpectOneLineMessage(result);
  EXPECT_NE(result.err.find("lock"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("(status -"), std::string::npos) << result.err;
  // 36 ticks are about two seconds.
  EXPECT_GE(seconds, 1.8);
  // The upper bound is wide, for slow machines; it shows that the wait ends at all.
  EXPECT_LT(seconds, 10.0);
  EXPECT_EQ(Run({"show", Db(), "held"}).exit_status, 0);
}

TEST_F(CardoraDbTest, InfoAndCheckServeAnyFileOfTheEngine) {
  using namespace cardora::isam;
  const std::string path = Path("parts.dat").string();
  {
    // Not the card layout: a 4-byte code, as the key, and a 40-byte name make the 44 bytes of the
    // record below.
    std::vector<FieldDef> fields = {{"code", 5, 0, 0}, {"name", 14, 40, 0}};
    int32_t block_size = 0;
    int32_t initial_size = 0;
    int16_t slot = 0;
    ASSERT_EQ(IsamCreate(path, block_size, initial_size, fields, 1, slot), 0);
    ASSERT_EQ(IsamCreateIndex(slot, "by code", 1, {"code"}), 0);
    uint8_t record[44] = {7, 0, 0, 0, 'b', 'o', 'l', 't'};
    ASSERT_EQ(IsamAdd(slot, record, 1), 0);
    // Closed before the tool runs, so that the snapshot is of a finished file that nobody has
    // open.
    ASSERT_EQ(IsamClose(slot), 0);
  }
  const auto before = Snapshot(path);
  Result info = Run({"info", path});
  EXPECT_EQ(info.exit_status, 0) << info.err;
  FileSystemKind kind;
  // The expected text is taken from the engine's own answer, so the test holds on whatever file
  // system it runs.
  ASSERT_EQ(IsamFileSystemKind(path, kind), 0);
  EXPECT_NE(info.out.find("\nfile system: " + kind.type +
                          (kind.network ? " (a network file system)\n" : "\n")),
            std::string::npos)
      << info.out;
  // The warning about network file systems is for files on one only.
  if (!kind.network) {
    EXPECT_EQ(info.err, "");
  }
  EXPECT_NE(info.out.find("  name  type 14, 40 bytes at offset 4"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("  by code  unique keys, key of 4 bytes"), std::string::npos) << info.out;
  EXPECT_EQ(Run({"check", path}).exit_status, 0);
  EXPECT_EQ(Run({"count", path}).out, "1\n");
  // info, check and count need no more than the engine's file format. list and add need the card's
  // fields and refuse the file.
  Result list = Run({"list", path});
  EXPECT_EQ(list.exit_status, 1);
  ExpectOneLineMessage(list);
  EXPECT_NE(list.err.find("is not a card database"), std::string::npos) << list.err;
  EXPECT_EQ(Run({"add", path, "x"}).exit_status, 1);
  EXPECT_TRUE(Snapshot(path).first == before.first);
}

TEST_F(CardoraDbTest, DamagedFilesGiveMessagesNeverACrashOrAChange) {
  ASSERT_EQ(Run({"create", Db()}).exit_status, 0);
  auto cards = ThousandCards();
  // Each of 24 copies goes through 6 commands, so a smaller database keeps the 144 runs short.
  cards.resize(300);
  WriteFile(Path("in.csv"), AsCsv(cards));
  ASSERT_EQ(Run({"import", Db(), Path("in.csv").string()}).exit_status, 0);
  const std::string sound = ReadFile(Db());
  std::mt19937 random(99);
  // Written without the file name, which goes in after the command's name below.
  const std::vector<std::vector<std::string>> commands = {
      {"check"}, {"info"}, {"count"}, {"list"}, {"export", "-"}, {"show", "A"}};
  for (int copy = 0; copy < 24; ++copy) {
    std::string damaged = sound;
    // Copies 5, 11, 17 and 23 are cut to a random length, which may be 0; the other 20 get changed
    // bytes.
    if (copy % 6 == 5) {
      damaged.resize(random() % damaged.size());
    } else {
      // A burst of changed bytes somewhere after the first 16 header bytes.
      const std::size_t at = 16 + random() % (damaged.size() - 64);
      // 1 to 24 writes fall in a window of 48 bytes. The 64 taken off above keep the window inside
      // the file: its last byte is at most at size - 2.
      const int count = 1 + static_cast<int>(random() % 24);
      for (int i = 0; i < count; ++i)
        damaged[at + random() % 48] = static_cast<char>(random());
    }
    const std::string path = Path("damaged" + std::to_string(copy) + ".dat").string();
    WriteFile(path, damaged);
    for (const auto& command : commands) {
      std::vector<std::string> arguments = {command[0], path};
      arguments.insert(arguments.end(), command.begin() + 1, command.end());
      Result result = Run(arguments);
      SCOPED_TRACE(command[0] + " on copy " + std::to_string(copy));
      // 0 to 2 are the statuses the tool uses for its own results; a higher one is taken for a
      // crash.
      EXPECT_LE(result.exit_status, 2) << result.err;
      if (result.exit_status != 0) {
        // One line, after a line for each card that list and export left out.
        std::istringstream lines(result.err);
        int others = 0;
        for (std::string message; std::getline(lines, message);) {
          // Counts the messages that are not about a single card left out. There must be exactly
          // one, the reason for the failure.
          others += message.find(" cannot be read and is left out: ") == std::string::npos;
        }
        EXPECT_EQ(others, 1) << result.err;
      }
      EXPECT_TRUE(ReadFile(path) == damaged);
    }
  }
}

TEST_F(CardoraDbTest, AnImportThatFailsHalfWayTakesItsCardsBack) {
  ASSERT_EQ(Run({"create", Db()}).exit_status, 0);
  for (const char* id : {"K1", "K2", "K3"})
    ASSERT_EQ(Run({"add", Db(), id}).exit_status, 0);
  auto cards = ThousandCards();
  cards.resize(200);
  WriteFile(Path("in.csv"), AsCsv(cards));
  // Another program holds the blocks the file will grow into, a few blocks on.
  const int fd = ::open(Db().c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // Locks may cover bytes beyond the end of a file. This one begins 20 blocks after the present
  // end, so the import can write its first new blocks and is stopped later by a block it cannot
  // lock.
  lock.l_start = static_cast<off_t>(fs::file_size(Db()) + 20 * 1536);
  lock.l_len = 2000 * 1536;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
  Result result = Run({"import", Db(), Path("in.csv").string(), "--lock-wait", "18"});
  ::close(fd);
  EXPECT_EQ(result.exit_status, 1);
  ExpectOneLineMessage(result);
  EXPECT_NE(result.err.find("cannot import card "), std::string::npos) << result.err;
  // It failed after some cards were in.
  EXPECT_EQ(result.err.find("card 1 of"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("nothing was imported"), std::string::npos) << result.err;
  // The three cards added before are still there and none of the 200; check then shows that the
  // index agrees.
  EXPECT_EQ(Run({"count", Db()}).out, "3\n");
  EXPECT_EQ(Run({"list", Db()}).out, "K1\nK2\nK3\n");
  Result check = Run({"check", Db()});
  EXPECT_EQ(check.exit_status, 0) << check.out;
}

// Cards of one id (and of ids of their own) as CSV, for imports.
std::string GeneratedCsv(int count, const std::string& prefix, bool one_id) {
  // The header line is 16 characters with its line feed, which a caller joining two of these texts
  // has to cut from the second. With one_id each card gets the bare prefix as its id; otherwise
  // the number is added, so the prefix must be short enough to fit 6 characters.
  std::string csv = "id,picture,text\n";
  for (int i = 0; i < count; ++i) {
    csv +=
        (one_id ? prefix : prefix + std::to_string(i)) + ",p.gif,card " + std::to_string(i) + "\n";
  }
  return csv;
}

int CountOf(const std::string& out) {
  // A command that failed prints no number, and stoi would throw on empty text; -1 equals no count
  // a test expects.
  return out.empty() ? -1 : std::stoi(out);
}

// The tool killed at random moments of an import and of a delete --all: the
// file holds all of the batch or none of it, and checks clean.
TEST_F(CardoraDbTest, AnImportOrADeleteAllKilledAtAnyMomentIsAllOrNothing) {
  ASSERT_EQ(Run({"create", Db()}).exit_status, 0);
  // 150 cards with ids of their own and 120 under GRP, 270 in all; substr(16) drops the second
  // header line.
  WriteFile(Path("base.csv"),
            GeneratedCsv(150, "B", false) + GeneratedCsv(120, "GRP", true).substr(16));
  ASSERT_EQ(Run({"import", Db(), Path("base.csv").string()}).exit_status, 0);
  const std::string base = ReadFile(Db());
  WriteFile(Path("more.csv"), GeneratedCsv(400, "M", false));
  // The import makes 270 + 400 = 670 cards, and the delete leaves 270 - 120 = 150. Any other
  // number, apart from 270 itself, means that part of a batch stayed.
  struct Case {
    std::vector<std::string> arguments;
    int whole;  // the count when the batch is in
  } cases[] = {{{"import", Db(), Path("more.csv").string()}, 670},
               {{"delete", Db(), "GRP", "--all"}, 150}};
#ifdef CARDORA_SANITIZED
  // Fewer runs in a build with sanitizers, where each takes longer.
  int runs = 8;
#else
  int runs = 30;
#endif
  // As for the engine's crash tests, CARDORA_CRASH_RUNS sets the number.
  if (const char* setting = std::getenv("CARDORA_CRASH_RUNS"))
    runs = std::max(1, std::atoi(setting));
  std::mt19937 random(77);
  for (const Case& c : cases) {
    // How long a whole run takes, to spread the kills over it.
    WriteFile(Db(), base);
    // Measured anew for each command, as the import and the delete take different times.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Run(c.arguments).exit_status, 0);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
    int in = 0;
    int out = 0;
    for (int run = 0; run < runs; ++run) {
      // Each run starts from the same bytes. A journal left from before belongs to other contents
      // and must go as well, or the next program would roll it back into the fresh file.
      WriteFile(Db(), base);
      fs::remove(Db() + "-journal");
      const pid_t pid = Start(c.arguments, "", 1);
      // From 0 to the whole time in microseconds. The + 1 takes in the last value and keeps the
      // divisor from being 0. A program that has already ended stays a zombie until Finish, so the
      // signal cannot reach another process.
      std::this_thread::sleep_for(std::chrono::microseconds(random() % (whole + 1)));
      ::kill(pid, SIGKILL);
      Finish(pid, 1);
      SCOPED_TRACE(c.arguments[0] + " killed, run " + std::to_string(run));
      // The programs after the kill work through another client where there
      // is one: they find the journal and roll the change back from there.
      const int count = CountOf(Run({"count", SecondClientDb()}).out);
      EXPECT_TRUE(count == 270 || count == c.whole) << count;
      in += count == c.whole;
      out += count == 270;
      Result check = Run({"check", SecondClientDb()});
      EXPECT_EQ(check.exit_status, 0) << check.out << check.err;
      // A journal still there would be applied again to a file that has moved on.
      EXPECT_FALSE(fs::exists(Db() + "-journal"));
      // Stops at the first failure, with the file as that run left it.
      if (HasFailure()) return;
    }
    // At least one kill must have come before the batch was complete, or no rollback has been
    // tried.
    EXPECT_GT(out, 0);
  }
}

// A file system that fills up (a small one when this test may mount one,
// else a limit on the file's size): the import that does not fit is rolled
// back, the file checks clean without a torn block at its end, and later
// changes go through once there is room.
TEST_F(CardoraDbTest, AFullDiskRollsTheImportBackAndLaterOnesGoThrough) {
  const fs::path small = Path("small");
  // Mounting may not be allowed where the test runs, so mounted() decides between the two ways of
  // running out of room; the steps after that are the same.
  const cardora::tools::testing::SmallFileSystem file_system(small, "3m");
  const bool mounted = file_system.mounted();
  const std::string db = (small / "cards.dat").string();
  ASSERT_EQ(Run({"create", db}).exit_status, 0);
  WriteFile(Path("first.csv"), GeneratedCsv(200, "F", false));
  ASSERT_EQ(Run({"import", db, Path("first.csv").string()}).exit_status, 0);
  // The size the rollback has to bring back: a file that stayed longer would keep blocks of the
  // failed import at its end.
  const auto size = fs::file_size(db);
  // More than the room left: a filler takes all but a little of it.
  if (mounted) file_system.Fill();
  WriteFile(Path("big.csv"), GeneratedCsv(3000, "G", false));
  // Without the mount the file may grow by 200 blocks, 307,200 bytes, while 3000 records of 556
  // bytes need 1,668,000. The limit is given to this one run, so later commands have room without
  // further steps.
  const rlim_t limit = mounted ? RLIM_INFINITY : static_cast<rlim_t>(size + 200 * 1536);
  Result full = Finish(Start({"import", db, Path("big.csv").string()}, "", 2, limit), 2);
  EXPECT_EQ(full.exit_status, 1);
  EXPECT_NE(full.err.find("the disk is full"), std::string::npos) << full.err;
  EXPECT_NE(full.err.find("nothing was imported"), std::string::npos) << full.err;
  EXPECT_EQ(fs::file_size(db), size);
  EXPECT_EQ(CountOf(Run({"count", db}).out), 200);
  Result check = Run({"check", db});
  EXPECT_EQ(check.exit_status, 0) << check.out << check.err;
  // With room again, the same import goes through.
  if (mounted) fs::remove(file_system.Filler());
  EXPECT_EQ(Run({"import", db, Path("big.csv").string()}).exit_status, 0);
  // The 200 cards from before and all 3000 of the import that had failed.
  EXPECT_EQ(CountOf(Run({"count", db}).out), 3200);
  EXPECT_EQ(Run({"check", db}).exit_status, 0);
}

// check on a file eight other programs are changing reads only states the
// file really had: it finds nothing (also through a second client, with
// half the writers on each).
TEST_F(CardoraDbTest, CheckWhileEightProgramsWriteFindsNothing) {
  ASSERT_EQ(Run({"create", Db()}).exit_status, 0);
  std::vector<pid_t> writers;
  const std::string stop = Path("stop").string();
  for (int w = 0; w < 8; ++w) {
    const std::string db = w % 2 == 0 ? Db() : SecondClientDb();
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Each writer has a seed of its own, so they do different things; which command meets which
      // still depends on timing.
      std::mt19937 random(static_cast<uint32_t>(w));
      // The file named stop ends the writers. The bound ends them too if the test itself dies
      // before it can make that file.
      for (int i = 0; !fs::exists(stop) && i < 100000; ++i) {
        const std::string id = "W" + std::to_string(w) + "x" + std::to_string(random() % 30);
        // Two adds to one delete on average, so cards pile up and the blocks and index keep
        // changing. With 30 ids for each writer a delete often finds several cards, and sometimes
        // none, so the status is not looked at.
        const bool add = random() % 3 != 0;
        const std::vector<std::string> args =
            add ? std::vector<std::string>{"add", db, id, "--text", "from " + std::to_string(w)}
                : std::vector<std::string>{"delete", db, id, "--all"};
        // The pointers lead into args, which lives until the tool has been waited for; execv takes
        // them without const but does not change them.
        std::vector<char*> argv{const_cast<char*>(CARDORA_DB_PROGRAM)};
        for (const auto& a : args)
          argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const pid_t tool = ::fork();
        if (tool == 0) {
          // The tool's output is thrown away, as failed deletes would fill the test's own output
          // with messages.
          const int null = ::open("/dev/null", O_WRONLY);
          ::dup2(null, 1);
          ::dup2(null, 2);
          ::execv(CARDORA_DB_PROGRAM, argv.data());
          ::_exit(127);
        }
        int status = 0;
        ::waitpid(tool, &status, 0);
      }
      ::_exit(0);
    }
    writers.push_back(pid);
  }
  // Gives the writers time to start, so that the checks run against a file in use.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int checks = 0;
  for (; checks < 12; ++checks) {
    Result check = Run({"check", SecondClientDb()});
    EXPECT_EQ(check.exit_status, 0) << check.out << check.err;
    // Leaves the loop and not the test: the writers still have to be stopped and waited for, or
    // they would go on after the test's directory is gone.
    if (check.exit_status != 0) break;
  }
  WriteFile(stop, "");
  for (pid_t pid : writers)
    ::waitpid(pid, nullptr, 0);
  EXPECT_EQ(Run({"check", Db()}).exit_status, 0);
  EXPECT_GT(CountOf(Run({"count", Db()}).out), 0);
}

// The header bytes every command trusts: a changed tag, which every other
// command refuses, and reserved bytes that are not zero.
TEST_F(CardoraDbTest, CheckFindsAChangedTagAndChangedReservedBytes) {
  ASSERT_EQ(Run({"create", Db()}).exit_status, 0);
  ASSERT_EQ(Run({"add", Db(), "one"}).exit_status, 0);
  const std::string sound = ReadFile(Db());
  // Each offset lies in the field named beside it, such as 81 in bytes 80 to 83; 1000 is in the
  // rest of the 1536-byte header block.
  const struct {
    std::size_t at;
    const char* finding;
  } cases[] = {{16, "tag"},
               {20, "tag"},
               {15, "reserved header bytes 14..15"},
               {81, "reserved header bytes 80..83"},
               {170, "reserved header bytes 154..191"},
               {1000, "not zero after its field descriptors"}};
  for (const auto& c : cases) {
    std::string damaged = sound;
    // XOR with a value other than 0 changes the byte whatever it was, and each case starts from
    // the sound bytes, so there is one fault at a time.
    damaged[c.at] = static_cast<char>(damaged[c.at] ^ 0x5A);
    WriteFile(Db(), damaged);
    Result check = Run({"check", Db()});
    EXPECT_EQ(check.exit_status, 1) << c.at;
    EXPECT_NE(check.out.find(c.finding), std::string::npos) << c.at << ": " << check.out;
  }
}

TEST_F(CardoraDbTest, ListAndExportGoPastACardThatCannotBeRead) {
  ASSERT_EQ(Run({"create", Db()}).exit_status, 0);
  for (const char* id : {"c1", "c2", "c3", "c4", "c5"}) {
    ASSERT_EQ(Run({"add", Db(), id, "--text", std::string("text of ") + id}).exit_status, 0);
  }
  std::string bytes = ReadFile(Db());
  const std::size_t at = bytes.find("text of c3");
  ASSERT_NE(at, std::string::npos);
  // Only the case of one letter changes, so the length, the layout and the index stay right and
  // the check sum alone gives the card away.
  bytes[at] = 'T';  // its CRC no longer matches
  WriteFile(Db(), bytes);
  Result list = Run({"list", Db()});
  EXPECT_EQ(list.exit_status, 1);
  // The damaged card is the middle one, so C4 and C5 show that the listing goes on after it.
  EXPECT_EQ(list.out, "C1\nC2\nC4\nC5\n");
  EXPECT_NE(list.err.find("cannot be read and is left out: a card's check sum does not match"),
            std::string::npos)
      << list.err;
  EXPECT_NE(list.err.find("(block "), std::string::npos) << list.err;
  EXPECT_NE(list.err.find("1 of 5 cards could not be read"), std::string::npos) << list.err;
  Result exported = Run({"export", Db(), Path("out.csv").string()});
  // The file is written with the cards that could be read, but the status still says that the
  // export is not complete.
  EXPECT_EQ(exported.exit_status, 1);
  const std::string csv = ReadFile(Path("out.csv"));
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 5) << csv;  // the header and four cards
  // count says how many cards the file holds, the damaged one too, as check
  // does, which names the damage.
  EXPECT_EQ(Run({"count", Db()}).out, "5\n");
  Result check = Run({"check", Db()});
  EXPECT_EQ(check.exit_status, 1);
  EXPECT_NE(check.out.find("does not match its CRC-32"), std::string::npos) << check.out;
  // None of the commands, check included, tries to mend the file.
  EXPECT_EQ(ReadFile(Db()), bytes);
}

TEST_F(CardoraDbTest, ASyncSettingItDoesNotKnowIsRefused) {
  ASSERT_EQ(Run({"create", Db()}).exit_status, 0);
  // The names are accepted in either case of letters. Each also serves as the id of the card added
  // under it, which makes the 3 cards counted at the end.
  for (const char* level : {"off", "NORMAL", "full"}) {
    ::setenv("CARDORA_SYNC", level, 1);
    EXPECT_EQ(Run({"add", Db(), level}).exit_status, 0) << level;
  }
  ::setenv("CARDORA_SYNC", "fast", 1);
  Result result = Run({"add", Db(), "x"});
  ::unsetenv("CARDORA_SYNC");
  // Refused like a wrong argument, with status 2, and before the card is added.
  EXPECT_EQ(result.exit_status, 2);
  ExpectOneLineMessage(result);
  EXPECT_NE(result.err.find("CARDORA_SYNC"), std::string::npos) << result.err;
  EXPECT_EQ(Run({"count", Db()}).out, "3\n");
}

}  // namespace
