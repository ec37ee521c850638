// cardora-db for the everyday care of a shared card file, run as a program:
// reading a file the user may only read, waits that end when they should,
// help, cards of one id, imports of ids the file has, backup, compaction
// and repair, and the faults a new user and a reliability probe found.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "isam/file_description.h"
#include "isam/isam.h"
#include "tools/tool_test_support.h"

namespace {

namespace fs = std::filesystem;
using cardora::tools::testing::ExpectOneLineMessage;
using cardora::tools::testing::ReadFile;
using cardora::tools::testing::Result;
using cardora::tools::testing::Snapshot;
using cardora::tools::testing::WriteFile;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Cards as CSV: each row id, picture, text.
std::string Csv(const std::vector<std::vector<std::string>>& rows) {
  std::string csv = "id,picture,text\n";
  for (const auto& row : rows)
    csv += row[0] + "," + row[1] + "," + row[2] + "\n";
  return csv;
}

// The number of records a clean check reports ("...: clean: B blocks, R
// records, I indexes"), -1 for any other answer.
int CheckedRecords(const Result& check) {
  const std::size_t at = check.out.find(" blocks, ");
  if (check.exit_status != 0 || at == std::string::npos) return -1;
  return std::stoi(check.out.substr(at + 9));
}

// Another program's lock on a range of the file, held until it goes away.
class HeldRange {
 public:
  HeldRange(const std::string& path, off_t start, off_t length)
      : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
  }
  ~HeldRange() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldRange(const HeldRange&) = delete;
  HeldRange& operator=(const HeldRange&) = delete;
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

class CareTest : public cardora::tools::testing::CardoraDbProgramTest {
 protected:
  // Runs the command until it waits, then presses Ctrl+C: it must end at
  // once (within two seconds), with 130.
  Result InterruptedWhileItWaits(const std::vector<std::string>& arguments, int tag) {
    const pid_t pid = Start(arguments, "", tag);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "it did not wait";
    const auto interrupted = Clock::now();
    ::kill(pid, SIGINT);
    const Result result = Finish(pid, tag);
    EXPECT_EQ(result.exit_status, 130) << result.err;
    EXPECT_LT(SecondsSince(interrupted), 2.0);
    return result;
  }

  // A new card file holding the cards.
  void MakeCards(const std::string& csv) {
    ASSERT_EQ(Run({"create", Db()}).exit_status, 0);
    WriteFile(Path("seed.csv"), csv);
    const Result import = Run({"import", Db(), Path("seed.csv").string()});
    ASSERT_EQ(import.exit_status, 0) << import.err;
  }
  std::string Export(const std::string& db) {
    const Result exported = Run({"export", db, "-", "--format", "jsonl"});
    EXPECT_EQ(exported.exit_status, 0) << exported.err;
    return exported.out;
  }
};

// Reading commands on a file of mode 0444, run by a user who may only read
// it (nobody, as the tests run as root): each works and the file's bytes and
// modification time stay as they were; a change is refused in words.
TEST_F(CareTest, ReadingCommandsWorkForAUserWhoMayOnlyReadTheFile) {
  MakeCards(Csv({{"A", "a.gif", "the word"}, {"B", "", "one"}, {"B", "", "two"}}));
  ASSERT_EQ(::chmod(Db().c_str(), 0444), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  fs::create_directory(Path("copies"));
  ASSERT_EQ(::chmod(Path("copies").c_str(), 0777), 0);
  const uid_t reader = ::getuid() == 0 ? 65534 : 0;  // nobody; or this user, who is no root
  const auto before = Snapshot(Db());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a write would move the time
  const std::string copy = Path("copies/copy.dat").string();
  const std::vector<std::vector<std::string>> commands = {
      {"list", Db()},
      {"show", Db(), "B"},
      {"show", Db(), "a", "--near"},
      {"export", Db(), "-"},
      {"export", Db(), Path("copies/cards.vcf").string()},
      {"count", Db()},
      {"find", Db(), "word"},
      {"print", Db(), "A", "--output", "-"},
      {"backup", Db(), copy},
      {"check", Db()},
      {"info", Db()},
  };
  for (const auto& command : commands) {
    const Result result = Finish(Start(command, "", 1, RLIM_INFINITY, reader), 1);
    if (result.exit_status == 126) GTEST_SKIP() << "cannot run as user " << reader;
    EXPECT_EQ(result.exit_status, 0) << command[0] << ": " << result.err;
    EXPECT_TRUE(Snapshot(Db()) == before) << command[0];
  }
  EXPECT_EQ(Run({"check", copy}).exit_status, 0);
  EXPECT_EQ(Run({"count", copy}).out, "3\n");
  const Result add = Finish(Start({"add", Db(), "C"}, "", 2, RLIM_INFINITY, reader), 2);
  EXPECT_EQ(add.exit_status, 1);
  ExpectOneLineMessage(add);
  EXPECT_NE(add.err.find("cannot open " + Db() + ": access denied"), std::string::npos) << add.err;
  EXPECT_TRUE(Snapshot(Db()) == before);
}

// --lock-wait bounds every wait, the open's for the header too; 0 gives up
// at once; Ctrl+C ends a wait without limit and a bounded one at once.
TEST_F(CareTest, WaitsEndAfterTheLockWaitOrOnCtrlC) {
  ASSERT_EQ(Run({"create", Db()}).exit_status, 0);
  ASSERT_EQ(Run({"add", Db(), "held", "--text", "HELD-CARD-TEXT"}).exit_status, 0);
  {
    HeldRange header(Db(), 0, 512);
    ASSERT_TRUE(header.held());
    const struct {
      std::vector<std::string> arguments;
      double at_least, below;
    } bounded[] = {{{"show", Db(), "held", "--lock-wait", "36"}, 1.8, 10.0},
                   {{"count", Db(), "--lock-wait", "0"}, 0.0, 1.0},
                   {{"add", Db(), "new", "--lock-wait", "18"}, 0.9, 10.0}};
    for (const auto& c : bounded) {
      const auto start = Clock::now();
      const Result result = Run(c.arguments);
      const double seconds = SecondsSince(start);
      SCOPED_TRACE(c.arguments[0]);
      EXPECT_EQ(result.exit_status, 1);
      ExpectOneLineMessage(result);
      EXPECT_NE(result.err.find("a lock on the file was not obtained (status -8)"),
                std::string::npos)
          << result.err;
      EXPECT_GE(seconds, c.at_least);
      EXPECT_LT(seconds, c.below);
    }
    // Without --lock-wait the wait for the header has no limit: Ctrl+C.
    const Result result = InterruptedWhileItWaits({"show", Db(), "held"}, 3);
    EXPECT_NE(result.err.find("interrupted"), std::string::npos) << result.err;
  }
  // A wait of its own length (a card's block, 10 seconds): Ctrl+C ends it
  // at once, and the command does not go on.
  const std::string bytes = ReadFile(Db());
  cardora::isam::DatabaseInfo info;
  ASSERT_FALSE(cardora::isam::InspectDatabase(Db(), false, info).has_value());
  const std::size_t at = bytes.find("HELD-CARD-TEXT");
  ASSERT_NE(at, std::string::npos);
  HeldRange block(Db(), static_cast<off_t>(at / info.block_size * info.block_size),
                  info.block_size);
  ASSERT_TRUE(block.held());
  EXPECT_EQ(InterruptedWhileItWaits({"show", Db(), "held"}, 4).out, "");
}

// A walk that cannot go on (a card's block held past --lock-wait) fails as
// a whole: export leaves the output it was to replace as it was and list
// prints nothing, where cards that cannot be read at all are only left out.
TEST_F(CareTest, AWalkThatCannotGoOnGivesNoPartOfItsOutput) {
  ASSERT_EQ(Run({"create", Db()}).exit_status, 0);
  for (const char* id : {"aa", "bb", "zz"})
    ASSERT_EQ(Run({"add", Db(), id, "--text", std::string("CARD-TEXT-") + id}).exit_status, 0);
  const std::string bytes = ReadFile(Db());
  cardora::isam::DatabaseInfo info;
  ASSERT_FALSE(cardora::isam::InspectDatabase(Db(), false, info).has_value());
  const std::size_t first = bytes.find("CARD-TEXT-aa");
  const std::size_t last = bytes.find("CARD-TEXT-zz");
  ASSERT_NE(last, std::string::npos);
  ASSERT_NE(first / info.block_size, last / info.block_size) << "the last card has a block alone";
  const std::string output = Path("cards.csv").string();
  WriteFile(output, "the export before\n");
  HeldRange block(Db(), static_cast<off_t>(last / info.block_size * info.block_size),
                  info.block_size);
  ASSERT_TRUE(block.held());
  const Result exported = Run({"export", Db(), output, "--lock-wait", "18"});
  EXPECT_EQ(exported.exit_status, 1);
  EXPECT_NE(exported.err.find("cannot read a card"), std::string::npos) << exported.err;
  EXPECT_EQ(ReadFile(output), "the export before\n");
  const Result listed = Run({"list", Db(), "--lock-wait", "18"});
  EXPECT_EQ(listed.exit_status, 1);
  EXPECT_EQ(listed.out, "");
}

// backup while four programs add and delete cards: every copy checks clean
// and its count of cards is the number of cards in it, a state the file
// really had.
TEST_F(CareTest, ABackupWhileFourProgramsChangeTheFileHoldsAStateItHad) {
  std::vector<std::vector<std::string>> seed;
  for (int i = 0; i < 200; ++i)
    seed.push_back({"S" + std::to_string(i), "", "seed " + std::to_string(i)});
  MakeCards(Csv(seed));
  const std::string stop = Path("stop").string();
  std::vector<pid_t> writers;
  for (int w = 0; w < 4; ++w) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      std::mt19937 random(static_cast<uint32_t>(w));
      for (int i = 0; !fs::exists(stop) && i < 100000; ++i) {
        const std::string id = "W" + std::to_string(w) + "x" + std::to_string(random() % 20);
        const std::vector<std::string> arguments =
            random() % 3 != 0 ? std::vector<std::string>{"add", Db(), id, "--text", "by writer"}
                              : std::vector<std::string>{"delete", Db(), id, "--all"};
        Finish(Start(arguments, "", 100 + w), 100 + w);
      }
      ::_exit(0);
    }
    writers.push_back(pid);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (int n = 0; n < 6; ++n) {
    const std::string copy = Path("copy" + std::to_string(n) + ".dat").string();
    const Result backup = Run({"backup", Db(), copy});
    EXPECT_EQ(backup.exit_status, 0) << backup.err;
    const int records = CheckedRecords(Run({"check", copy}));
    EXPECT_GE(records, 0) << copy;
    EXPECT_EQ(Run({"count", copy}).out, std::to_string(records) + "\n");
    EXPECT_NE(backup.out.find(std::to_string(records) + " cards"), std::string::npos) << backup.out;
    if (HasFailure()) break;
  }
  WriteFile(stop, "");
  for (pid_t pid : writers)
    ::waitpid(pid, nullptr, 0);
  // Into a directory: under the file's name.
  fs::create_directory(Path("backups"));
  ASSERT_EQ(Run({"backup", Db(), Path("backups").string()}).exit_status, 0);
  EXPECT_EQ(ReadFile(Path("backups/cards.dat")), ReadFile(Db()));
  const Result itself = Run({"backup", Db(), Db()});
  EXPECT_EQ(itself.exit_status, 1);
  EXPECT_NE(itself.err.find("is the file itself"), std::string::npos) << itself.err;
}

// compact after 90% of 10,000 cards were deleted: at most a fifth of the
// size, the same cards, a clean check, the old file as FILE.bak; while
// another program has the file open it is refused and changes nothing.
TEST_F(CareTest, CompactAfterDeletingNineTenthsShrinksTheFileToAFifth) {
  std::vector<std::vector<std::string>> cards;
  for (int i = 0; i < 10000; ++i) {
    cards.push_back(
        {i % 10 == 0 ? "K" + std::to_string(i) : "GONE", "", "card " + std::to_string(i)});
  }
  MakeCards(Csv(cards));
  const Result deleted = Run({"delete", Db(), "gone", "--all"});
  ASSERT_EQ(deleted.out, "deleted 9000 cards\n") << deleted.err;
  const std::string cards_before = Export(Db());
  const std::string before = ReadFile(Db());

  int16_t slot = 0;
  ASSERT_EQ(cardora::isam::IsamOpen(Db(), slot), 0);
  const std::string while_open = ReadFile(Db());
  const Result refused = Run({"compact", Db()});
  EXPECT_EQ(refused.exit_status, 1);
  ExpectOneLineMessage(refused);
  EXPECT_NE(refused.err.find("another program has it open"), std::string::npos) << refused.err;
  EXPECT_TRUE(ReadFile(Db()) == while_open);
  EXPECT_FALSE(fs::exists(Db() + ".bak"));
  ASSERT_EQ(cardora::isam::IsamClose(slot), 0);

  const Result compacted = Run({"compact", Db()});
  ASSERT_EQ(compacted.exit_status, 0) << compacted.err;
  EXPECT_NE(compacted.out.find("1000 cards"), std::string::npos) << compacted.out;
  EXPECT_LE(fs::file_size(Db()) * 5, before.size());
  EXPECT_EQ(Export(Db()), cards_before);
  EXPECT_EQ(Run({"check", Db()}).exit_status, 0);
  EXPECT_TRUE(ReadFile(Db() + ".bak") == before);
}

// repair on a sound file saves everything; on copies damaged in bytes,
// blocks, length or the header it never fails, the new file checks clean
// and holds the cards whose bytes are intact; the damaged file stays as it
// was.
TEST_F(CareTest, RepairSavesTheCardsOfDamagedCopies) {
  std::vector<std::vector<std::string>> cards;
  for (int i = 0; i < 300; ++i)
    cards.push_back({"R" + std::to_string(i % 97), "", "card number " + std::to_string(i)});
  MakeCards(Csv(cards));
  const std::string sound = ReadFile(Db());
  Result repaired = Run({"repair", Db()});
  ASSERT_EQ(repaired.exit_status, 0) << repaired.err;
  EXPECT_NE(repaired.out.find("300 cards saved, 0 cards lost"), std::string::npos) << repaired.out;
  EXPECT_EQ(Export(Db() + ".repaired"), Export(Db()));
  EXPECT_TRUE(ReadFile(Db()) == sound);
  const Result again = Run({"repair", Db()});
  EXPECT_EQ(again.exit_status, 1);
  EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;

  std::mt19937 random(5);
  constexpr std::size_t kBlock = 1536;
  for (int copy = 0; copy < 12; ++copy) {
    std::string damaged = sound;
    if (copy % 4 == 0) {
      for (int i = 0; i < 120; ++i)
        damaged[random() % damaged.size()] = static_cast<char>(random());
    } else if (copy % 4 == 1) {
      const std::size_t block = 1 + random() % (damaged.size() / kBlock - 1);
      damaged.replace(block * kBlock, kBlock, kBlock, '\x5A');
    } else if (copy % 4 == 2) {
      damaged.resize(kBlock * 2 + random() % (damaged.size() - kBlock * 2));
    } else {
      damaged.replace(0, kBlock, kBlock, '\0');  // the header is gone
    }
    const std::string path = Path("damaged" + std::to_string(copy) + ".dat").string();
    WriteFile(path, damaged);
    SCOPED_TRACE("copy " + std::to_string(copy));
    const Result result = Run({"repair", path, "--output", path + ".new"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(Run({"check", path + ".new"}).exit_status, 0);
    EXPECT_TRUE(ReadFile(path) == damaged);
    if (copy % 4 == 3) {
      EXPECT_NE(result.out.find("300 cards saved"), std::string::npos) << result.out;
      EXPECT_NE(result.out.find("its header cannot be read"), std::string::npos) << result.out;
    }
  }
}

TEST_F(CareTest, EveryCommandHasHelpWithAnExample) {
  const Result by_command = Run({"help", "import"});
  EXPECT_EQ(by_command.exit_status, 0);
  EXPECT_EQ(by_command.out.rfind("usage: cardora-db import FILE INPUT", 0), 0u) << by_command.out;
  EXPECT_NE(by_command.out.find("example:\n  cardora-db import "), std::string::npos);
  for (const std::vector<std::string>& asked :
       {std::vector<std::string>{"import", "--help"}, {"import", "-h"}, {"import", Db(), "-h"}}) {
    const Result result = Run(asked);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, by_command.out);
  }
  for (const std::vector<std::string>& asked :
       {std::vector<std::string>{"help"}, {"-h"}, {"--help"}}) {
    const Result result = Run(asked);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out.rfind("usage: cardora-db COMMAND", 0), 0u) << result.out;
    EXPECT_NE(result.out.find("  repair   "), std::string::npos) << result.out;
  }
  const Result unknown = Run({"help", "frobnicate"});
  EXPECT_EQ(unknown.exit_status, 2);
  ExpectOneLineMessage(unknown);
}

// What is cut to fit a card is said on standard error, naming the card and
// the input line; the card goes in.
TEST_F(CareTest, ACutIdLineOrTextIsWarnedOfWithTheCardAndTheLine) {
  ASSERT_EQ(Run({"create", Db()}).exit_status, 0);
  const Result add = Run(
      {"add", Db(), "smith7x", "--text", "Jo Smith\nA line that is far longer than a card holds"});
  EXPECT_EQ(add.exit_status, 0);
  EXPECT_EQ(add.err,
            "cardora-db: warning: the id: card \"SMITH7\": the id \"smith7x\" is cut to 6 "
            "characters: \"SMITH7\"\n"
            "cardora-db: warning: --text: line 2: card \"SMITH7\": line 2 of the text is cut to "
            "25 characters\n");
  std::string many_lines;
  for (int i = 1; i <= 23; ++i)
    many_lines += "line " + std::to_string(i) + "\n";
  WriteFile(Path("long.txt"), many_lines);
  const Result from_file = Run({"add", Db(), "L", "--text-file", Path("long.txt").string()});
  EXPECT_EQ(from_file.exit_status, 0);
  EXPECT_EQ(from_file.err, "cardora-db: warning: " + Path("long.txt").string() +
                               ": line 22: card \"L\": the text has 23 lines; a card holds 21, "
                               "the lines after them are left out\n");
  WriteFile(Path("in.csv"),
            "id,picture,text\nA,,short\nB,,\"first\n" + std::string(30, 'x') + "\"\n");
  const Result import = Run({"import", Db(), Path("in.csv").string()});
  EXPECT_EQ(import.exit_status, 0);
  EXPECT_EQ(import.err, "cardora-db: warning: " + Path("in.csv").string() +
                            ": line 4: card \"B\": line 2 of the text is cut to 25 characters\n");
  EXPECT_EQ(Run({"count", Db()}).out, "4\n");
}

// The cards of an id several cards share: show numbers them all, delete
// refuses to choose and says how many, --nth and --all choose.
TEST_F(CareTest, CardsOfASharedIdAreShownNumberedAndADeleteMustChoose) {
  MakeCards(Csv({{"MU", "b.gif", "second"}, {"MU", "a.gif", "first"}, {"OK", "", "alone"}}));
  const Result shown = Run({"show", Db(), "mu"});
  EXPECT_EQ(shown.exit_status, 0);
  EXPECT_EQ(shown.out,
            "card 1 of 2\nid: MU\npicture: a.gif\n\nfirst\n"
            "\ncard 2 of 2\nid: MU\npicture: b.gif\n\nsecond\n");
  EXPECT_EQ(Run({"show", Db(), "ok"}).out, "id: OK\npicture: \n\nalone\n");

  const Result refused = Run({"delete", Db(), "mu"});
  EXPECT_EQ(refused.exit_status, 1);
  ExpectOneLineMessage(refused);
  EXPECT_NE(refused.err.find("2 cards have the id \"MU\"; --all deletes them all, --nth N"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(Run({"count", Db()}).out, "3\n");
  const Result too_far = Run({"delete", Db(), "mu", "--nth", "3"});
  EXPECT_EQ(too_far.exit_status, 1);
  EXPECT_NE(too_far.err.find("--nth 3, but 2 cards have the id \"MU\""), std::string::npos)
      << too_far.err;
  EXPECT_EQ(Run({"delete", Db(), "mu", "--nth", "2"}).out, "deleted 1 card\n");
  EXPECT_EQ(Run({"show", Db(), "mu"}).out, "id: MU\npicture: a.gif\n\nfirst\n");
  EXPECT_EQ(Run({"delete", Db(), "mu"}).out, "deleted 1 card\n");
  EXPECT_EQ(Run({"list", Db()}).out, "OK\n");
}

// A second import of the same file: add doubles its cards and says the ids
// were there, skip leaves them out, replace puts them in place; for CSV and
// for vCards alike.
TEST_F(CareTest, ASecondImportOfTheSameFileAddsSkipsOrReplaces) {
  const std::string csv = Csv({{"A", "", "new A"}, {"B", "", "new B"}, {"C", "", "new C"}});
  const std::string vcard =
      "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Jo Smith\r\nN:Smith;Jo;;;\r\nEND:VCARD\r\n";
  const struct {
    const char* mode;
    std::string second_report;
    std::string cards;  // the list afterwards
  } cases[] = {
      {"add",
       "imported 3 cards; 2 ids were in the file already: its cards were added beside the "
       "file's (--on-existing skip or replace leaves them out or puts them in their place)\n",
       "A\nA\nB\nB\nC\nD\n"},
      {"skip", "imported 1 card; 2 ids were in the file already: 2 cards of the input left out\n",
       "A\nB\nC\nD\n"},
      {"replace",
       "imported 3 cards; 2 ids were in the file already: the file's 2 cards of them "
       "replaced\n",
       "A\nB\nC\nD\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    fs::remove(Db());
    MakeCards(Csv({{"A", "", "old A"}, {"B", "", "old B"}, {"D", "", "old D"}}));
    WriteFile(Path("in.csv"), csv);
    const Result second = Run({"import", Db(), Path("in.csv").string(), "--on-existing", c.mode});
    EXPECT_EQ(second.exit_status, 0) << second.err;
    EXPECT_EQ(second.out, c.second_report);
    EXPECT_EQ(Run({"list", Db()}).out, c.cards);
    const std::string shown = Run({"show", Db(), "B"}).out;
    EXPECT_NE(shown.find(std::string(c.mode) == "replace" ? "new B" : "old B"), std::string::npos)
        << shown;
    EXPECT_EQ(Run({"check", Db()}).exit_status, 0);
  }
  WriteFile(Path("jo.vcf"), vcard);
  ASSERT_EQ(Run({"import", Db(), Path("jo.vcf").string()}).exit_status, 0);
  const Result again = Run({"import", Db(), Path("jo.vcf").string(), "--on-existing", "skip"});
  EXPECT_EQ(again.out,
            "imported 0 cards; 1 id was in the file already: 1 card of the input left out\n");
  EXPECT_EQ(Run({"count", Db()}).out, "5\n");
}

// Arguments and files a command cannot take: one line in one shape, "what
// could not be done: why", and nothing changed.
TEST_F(CareTest, WrongArgumentsAndFilesAreNamedAsSuch) {
  ASSERT_EQ(Run({"create", Db()}).exit_status, 0);
  WriteFile(Path("notes.txt"), "not cards\n");
  fs::create_directory(Path("folder"));
  const std::string missing = Path("missing.dat").string();
  const std::string notes = Path("notes.txt").string();
  const std::string folder = Path("folder").string();
  const struct {
    std::vector<std::string> arguments;
    int exit_status;
    std::string message;
  } cases[] = {
      {{"show", Db(), "A", "B"}, 2, "show takes FILE ID; the argument \"B\" is one too many"},
      {{"count", Db(), "x", "y"}, 2, "count takes FILE; the arguments \"x\" \"y\" are too many"},
      {{"list", missing}, 1, "cannot open " + missing + ": No such file or directory"},
      {{"backup", missing, Path("b").string()},
       1,
       "cannot back up " + missing + ": No such file or directory"},
      {{"compact", missing}, 1, "cannot compact " + missing + ": No such file or directory"},
      {{"repair", missing}, 1, "cannot repair " + missing + ": No such file or directory"},
      {{"check", missing}, 2, "cannot check " + missing + ": No such file or directory"},
      {{"create", Db()}, 1, "cannot create " + Db() + ": it already exists"},
      {{"list", notes}, 1, "cannot open " + notes + ": it is not a database"},
      {{"list", folder}, 1, "cannot open " + folder + ": it is a directory, not a database"},
      {{"import", Db(), folder + "/", "--format", "csv"},
       1,
       "cannot read " + folder + "/: it is a directory, not a file"},
      {{"add", Db(), "x", "--text-file", folder},
       1,
       "cannot read " + folder + ": it is a directory, not a file"},
      {{"export", Db(), folder, "--format", "csv"},
       1,
       "cannot write " + folder + ": it is a directory"},
      {{"show", Db(), "x", "--lock-wait", "-1"}, 2, "--lock-wait needs a number of ticks from 0"},
  };
  const std::string before = ReadFile(Db());
  for (const auto& c : cases) {
    const Result result = Run(c.arguments);
    SCOPED_TRACE(c.message);
    EXPECT_EQ(result.exit_status, c.exit_status) << result.err;
    ExpectOneLineMessage(result);
    EXPECT_NE(result.err.find("cardora-db: " + c.message), std::string::npos) << result.err;
  }
  EXPECT_TRUE(ReadFile(Db()) == before);
  EXPECT_EQ(ReadFile(Path("notes.txt")), "not cards\n");
}

// One rule for an input without cards, CSV or JSON Lines: nothing imported,
// said on standard error.
TEST_F(CareTest, AnEmptyInputImportsNoCardInEitherFormat) {
  ASSERT_EQ(Run({"create", Db()}).exit_status, 0);
  for (const char* name : {"empty.csv", "empty.jsonl", "header.csv"}) {
    WriteFile(Path(name), std::string(name) == "header.csv" ? "id,picture,text\r\n" : "");
    const Result result = Run({"import", Db(), Path(name).string()});
    EXPECT_EQ(result.exit_status, 0) << name << ": " << result.err;
    EXPECT_EQ(result.out, "imported 0 cards\n");
    EXPECT_EQ(result.err, "cardora-db: warning: " + Path(name).string() + " holds no cards\n");
  }
}

// A full disk (a small file system when this test may mount one, else a
// limit on the size of the files the program writes): a create leaves no
// file, so the retry is not "already exists"; an export leaves no output
// and says why; both go through once there is room.
TEST_F(CareTest, AFullDiskLeavesNoHalfMadeFileBehind) {
  ASSERT_EQ(Run({"create", Db()}).exit_status, 0);
  std::vector<std::vector<std::string>> cards;
  for (int i = 0; i < 400; ++i)
    cards.push_back({"F" + std::to_string(i), "", std::string(200, 'x')});
  WriteFile(Path("in.csv"), Csv(cards));
  ASSERT_EQ(Run({"import", Db(), Path("in.csv").string()}).exit_status, 0);
  const fs::path small = Path("small");
  const cardora::tools::testing::SmallFileSystem file_system(small, "1m");
  const bool mounted = file_system.mounted();
  if (mounted) file_system.Fill();
  const rlim_t limit = mounted ? RLIM_INFINITY : 1000;
  const std::string db = (small / "new.dat").string();
  const std::string output = (small / "cards.csv").string();
  const Result create = Finish(Start({"create", db}, "", 1, limit), 1);
  EXPECT_EQ(create.exit_status, 1);
  ExpectOneLineMessage(create);
  const Result exported = Finish(Start({"export", Db(), output}, "", 2, limit), 2);
  EXPECT_EQ(exported.exit_status, 1);
  ExpectOneLineMessage(exported);
  EXPECT_NE(exported.err.find(mounted ? "No space left on device" : "File too large"),
            std::string::npos)
      << exported.err;
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(small))
    entries += entry.path().filename() != "filler";
  EXPECT_EQ(entries, 0) << "a half-made file was left behind";
  if (mounted) fs::remove(file_system.Filler());
  EXPECT_EQ(Run({"create", db}).exit_status, 0);
  EXPECT_EQ(Run({"export", Db(), output}).exit_status, 0);
  EXPECT_EQ(ReadFile(output).rfind("id,picture,text\r\nF0,,", 0), 0u);
}

// check's findings say what is damaged in words, the check's own words
// after them, and what to do.
TEST_F(CareTest, CheckFindingsSayWhatIsDamagedAndWhatToDo) {
  MakeCards(Csv({{"C1", "", "first text"}, {"C2", "", "MARKER-TEXT"}, {"C3", "", "third"}}));
  std::string bytes = ReadFile(Db());
  const std::size_t at = bytes.find("MARKER-TEXT");
  ASSERT_NE(at, std::string::npos);
  bytes[at] = 'm';
  WriteFile(Db(), bytes);
  const Result check = Run({"check", Db()});
  EXPECT_EQ(check.exit_status, 1);
  EXPECT_NE(check.out.find(": a card is damaged and cannot be read [record at "), std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("does not match its CRC-32]"), std::string::npos) << check.out;
  ExpectOneLineMessage(check);
  EXPECT_NE(check.err.find("cardora-db repair " + Db() + " saves every card"), std::string::npos)
      << check.err;
}

}  // namespace
