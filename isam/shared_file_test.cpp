// Programs sharing one database file: real processes (fork), each with an
// engine of its own and its own open of the file.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "isam/core/engine_state.h"
#include "isam/isam.h"
#include "isam/records_test_support.h"
#include "isam/services/services.h"

namespace cardora::isam {

using namespace core;

using namespace core;
namespace {

using services::testing::SecondClientPath;
using testing::Card;
using testing::IdOf;
using testing::kCardLength;
using Record = std::vector<uint8_t>;

using testing::StartChild;
using testing::WaitChild;

using testing::AwaitFlag;
using testing::Raise;

// Reads the lock count straight from the file, so a test sees what is stored there and not what
// the engine reports. The high 16 bits of an address are the block, the low 16 the offset in it,
// and the count sits 4 bytes into the record: address 0x00020010 gives 2 * 1536 + 16 + 4 = 3092.
int16_t LockCountInFile(const std::string& path, int32_t address) {
  const std::vector<uint8_t> bytes = testing::FileBytes(path);
  const std::size_t at = static_cast<std::size_t>(address >> 16) * 1536 + (address & 0xFFFF) + 4;
  // A file too short to hold the word gives -100, which no test here expects as a count, so the
  // comparison fails instead of reading past the end.
  return at + 2 <= bytes.size() ? testing::Word(bytes, at) : -100;
}

// The engine is reset on both sides of a test so that no open slot passes from one to the next.
// TearDown runs before dir_ is destroyed, so the engine lets go of the file before its directory
// goes.
class SharedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineReset();
    path_ = dir_.File("shared.dat");
  }
  void TearDown() override { EngineReset(); }
  testing::TempDirectory dir_;
  std::string path_;
};

TEST_F(SharedFileTest, UpdateOfARecordAnotherProgramRewroteIsRefused) {
  int16_t slot = testing::CreateCardFile(path_);
  Record card = Card("card", "original");
  ASSERT_EQ(IsamAdd(slot, card.data(), 0), 0);
  const int32_t address = IsamCurrentRecord(slot);
  Record read(kCardLength);
  // This read fixes what the slot knows of the record; the later update is judged against it.
  ASSERT_EQ(IsamRead(slot, read.data(), 0), 0);

  const std::string path = SecondClientPath(path_);
  const pid_t child = StartChild([&] {
    // Each step that fails in the child has an exit code of its own, since a failed assertion in a
    // forked process would not reach the parent's test result. WaitChild gives 0 only when the
    // whole sequence worked.
    int16_t other = 0;
    if (IsamOpen(path, other) != 0) return 1;
    Record mine(kCardLength);
    if (IsamReadAt(other, address, mine.data(), 0) != 0) return 2;
    Record changed = Card("card", "rewritten elsewhere");
    if (IsamUpdate(other, changed.data(), 0) != 0) return 3;
    return IsamClose(other) == 0 ? 0 : 4;
  });
  // The child must be finished before the update below, or the rewrite might not be in the file
  // yet.
  ASSERT_EQ(WaitChild(child), 0);

  Record mine = Card("card", "my change");
  EXPECT_EQ(IsamUpdate(slot, mine.data(), 0), kStatusRecordChanged);
  // Shows that the refused update wrote nothing, and also brings the slot up to date for the
  // retry.
  ASSERT_EQ(IsamRead(slot, read.data(), 0), 0);
  EXPECT_EQ(read, Card("card", "rewritten elsewhere"));
  // Read again, the change goes through.
  EXPECT_EQ(IsamUpdate(slot, mine.data(), 0), 0);
}

TEST_F(SharedFileTest, SoftLocksOfAnotherProgram) {
  int16_t slot = testing::CreateCardFile(path_);
  Record card = Card("locked");
  ASSERT_EQ(IsamAdd(slot, card.data(), 0), 0);
  const int32_t address = IsamCurrentRecord(slot);

  const std::string path = SecondClientPath(path_);
  // Flag files order the two processes: the parent waits until the lock is taken, the child keeps
  // it until the parent has tried every mode.
  const std::string locked = dir_.File("locked.flag");
  const std::string release = dir_.File("release.flag");
  const pid_t child = StartChild([&] {
    int16_t other = 0;
    if (IsamOpen(path, other) != 0) return 1;
    Record mine(kCardLength);
    if (IsamReadAt(other, address, mine.data(), 2) != 0) return 2;  // takes a soft lock
    Raise(locked);
    if (!AwaitFlag(release)) return 3;
    return IsamClose(other) == 0 ? 0 : 4;  // the close gives the lock back
  });
  ASSERT_TRUE(AwaitFlag(locked));
  EXPECT_EQ(LockCountInFile(path_, address), 1);

  // Mode 4 waits LockWait ticks for the lock to go, then gives up.
  EXPECT_EQ(IsamSetLockWait(18), 18);
  ASSERT_EQ(IsamGoto(slot, address), 0);
  // The filler shows below that a read giving up leaves the caller's buffer untouched.
  Record read(kCardLength, 'u');
  const int32_t start = services::TickCount();
  EXPECT_EQ(IsamRead(slot, read.data(), 4), kStatusBusy);
  const int32_t waited = services::TickCount() - start;
  // 18 ticks are about one second. The upper bound of 90 ticks leaves room for a slow machine but
  // still catches a wait that ignores the setting.
  EXPECT_GE(waited, 18);
  EXPECT_LT(waited, 18 * 5);
  EXPECT_EQ(read, Record(kCardLength, 'u'));
  // Ignored by plain reads; an update in mode 3 refuses at once.
  ASSERT_EQ(IsamReadAt(slot, address, read.data(), 0), 0);
  Record changed = Card("locked", "change");
  EXPECT_EQ(IsamUpdate(slot, changed.data(), 3), kStatusBusy);
  // Modes 2 (read) and 1 (update) wait for the lock to go until the user
  // presses Esc.
  int checks = 0;
  // The callback answers true at its third call, so a count of exactly 3 proves that the wait kept
  // asking and stopped at the first true.
  LockAbortCheckSet([&checks] { return ++checks >= 3; });
  EXPECT_EQ(IsamReadAt(slot, address, read.data(), 2), kStatusBusy);
  EXPECT_EQ(checks, 3);
  checks = 0;
  EXPECT_EQ(IsamUpdate(slot, changed.data(), 1), kStatusBusy);
  EXPECT_EQ(checks, 3);
  // The callback refers to the local variable checks, so it has to be removed before the test
  // returns.
  LockAbortCheckSet(nullptr);
  // This program holds no soft lock on it: releasing one changes nothing.
  EXPECT_EQ(IsamUnlockRecord(slot), kStatusSoftLockNotHeld);
  EXPECT_EQ(LockCountInFile(path_, address), 1);

  Raise(release);
  ASSERT_EQ(WaitChild(child), 0);
  EXPECT_EQ(LockCountInFile(path_, address), 0);
  // With the other program's lock gone, mode 4 succeeds and takes a soft lock itself, which raises
  // the count to 1 again.
  EXPECT_EQ(IsamReadAt(slot, address, read.data(), 4), 0);
  EXPECT_EQ(LockCountInFile(path_, address), 1);
  EXPECT_EQ(IsamUnlockRecord(slot), 0);
  EXPECT_EQ(LockCountInFile(path_, address), 0);
}

// A read waiting for another program's soft lock holds nothing meanwhile:
// the holder needs the header lock to let its soft lock go.
TEST_F(SharedFileTest, AReadWaitingForASoftLockLetsItsHolderReleaseIt) {
  int16_t slot = testing::CreateCardFile(path_);
  Record card = Card("waited");
  ASSERT_EQ(IsamAdd(slot, card.data(), 0), 0);
  const int32_t address = IsamCurrentRecord(slot);
  const std::string path = path_;
  // The two modes end their waits differently: 2 asks the abort check, 4 counts LockWait ticks.
  // Each must leave the holder free to unlock.
  for (const int16_t mode : {int16_t{2}, int16_t{4}}) {
    SCOPED_TRACE(mode);
    const std::string locked = dir_.File("locked" + std::to_string(mode));
    const std::string waiting = dir_.File("waiting" + std::to_string(mode));
    const pid_t child = StartChild([&] {
      int16_t other = 0;
      if (IsamOpen(path, other) != 0) return 1;
      Record mine(kCardLength);
      if (IsamReadAt(other, address, mine.data(), 2) != 0) return 2;
      Raise(locked);
      if (!AwaitFlag(waiting)) return 3;
      // The flag is raised just before the parent's read, because the parent cannot signal from
      // inside it. The pause gives that read time to start waiting.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const auto start = std::chrono::steady_clock::now();
      if (IsamUnlockRecord(other) != 0) return 4;
      // An unlock slower than two seconds means that the waiting reader stood in its way.
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(2)) return 5;
      return IsamClose(other) == 0 ? 0 : 6;
    });
    ASSERT_TRUE(AwaitFlag(locked));
    // Given up after ten seconds, should the holder never get through.
    const auto start = std::chrono::steady_clock::now();
    LockAbortCheckSet(
        [start] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(10); });
    // 182 ticks are about ten seconds, so mode 4 gives up after about the same time as the abort
    // check ends mode 2.
    IsamSetLockWait(182);
    ASSERT_EQ(IsamGoto(slot, address), 0);
    Raise(waiting);
    Record read(kCardLength);
    EXPECT_EQ(IsamRead(slot, read.data(), mode), 0);
    EXPECT_EQ(read, card);
    LockAbortCheckSet(nullptr);
    EXPECT_EQ(WaitChild(child), 0);
    EXPECT_EQ(LockCountInFile(path_, address), 1);  // this program's own now
    // Left in place, this lock would make the next round's child wait in its own mode 2 read.
    ASSERT_EQ(IsamUnlockRecord(slot), 0);
  }
}

TEST_F(SharedFileTest, SoftLockTableHoldsOneHundredAndOne) {
  int16_t slot = testing::CreateCardFile(path_);
  std::vector<int32_t> addresses;
  // One record more than the table has room for: 0 to 100 get locks, 101 is the one refused.
  for (int i = 0; i < 102; ++i) {
    Record card = Card("r" + std::to_string(i));
    ASSERT_EQ(IsamAdd(slot, card.data(), 0), 0);
    addresses.push_back(IsamCurrentRecord(slot));
  }
  Record read(kCardLength);
  for (int i = 0; i < 101; ++i)
    ASSERT_EQ(IsamReadAt(slot, addresses[i], read.data(), 2), 0) << i;
  EXPECT_EQ(IsamReadAt(slot, addresses[101], read.data(), 2), kStatusSoftLockTableFull);
  // The refusal must not leave a count in the file that nobody would ever take back.
  EXPECT_EQ(LockCountInFile(path_, addresses[101]), 0);
  // An add whose soft lock finds no room adds nothing either.
  Record refused = Card("refused");
  EXPECT_EQ(IsamAdd(slot, refused.data(), 4), kStatusSoftLockTableFull);
  EXPECT_EQ(IsamRecordCount(slot), 102);
  EXPECT_EQ(refused, Card("refused"));
  ASSERT_EQ(IsamUnlockAll(slot), 0);
  for (int i = 0; i < 102; ++i)
    EXPECT_EQ(LockCountInFile(path_, addresses[i]), 0) << i;
  // Released, the table takes locks again.
  EXPECT_EQ(IsamReadAt(slot, addresses[101], read.data(), 2), 0);
  EXPECT_EQ(LockCountInFile(path_, addresses[101]), 1);

  // Adds and updates take and release soft locks as their mode says; an
  // update in mode 5 by the holder goes through its own lock.
  Record card = Card("new");
  ASSERT_EQ(IsamAdd(slot, card.data(), 4), 0);
  const int32_t added = IsamCurrentRecord(slot);
  EXPECT_EQ(LockCountInFile(path_, added), 1);
  ASSERT_EQ(IsamRead(slot, read.data(), 0), 0);
  card = Card("new", "changed");
  EXPECT_EQ(IsamUpdate(slot, card.data(), 3), kStatusBusy);  // its own lock counts too
  EXPECT_EQ(IsamUpdate(slot, card.data(), 5), 0);
  // Mode 5 also gives the lock back once the update is done.
  EXPECT_EQ(LockCountInFile(path_, added), 0);
}

// Four programs at once, each on ids of its own, all in the one index and
// the same data blocks; on a network file system, two through each client.
TEST_F(SharedFileTest, FourProgramsChangingOneFileAtOnce) {
  // The file is made and closed before the forks, so that the children inherit no open slot and
  // each opens the file for itself.
  int16_t slot = testing::CreateCardFile(path_);
  ASSERT_EQ(IsamClose(slot), 0);
  EngineReset();

  constexpr int kPrograms = 4;
  constexpr int kOperations = 400;
  const std::string start = dir_.File("start.flag");
  std::vector<pid_t> children;
  for (int program = 0; program < kPrograms; ++program) {
    const std::string path = program % 2 == 0 ? path_ : SecondClientPath(path_);
    const std::string report = dir_.File("program" + std::to_string(program) + ".txt");
    children.push_back(StartChild([=] {
      // A fixed seed per program repeats its random draws from run to run; only the interleaving
      // of the programs varies.
      std::mt19937 random(static_cast<uint32_t>(1000 + program));
      int16_t mine = 0;
      if (IsamOpen(path, mine) != 0) return 1;
      if (services::LockModeGet() != 2) return 4;
      // Holds the early children back until all four have been started, so that their work
      // overlaps.
      if (!AwaitFlag(start)) return 5;
      if (IsamSelectIndex(mine, "id") != 0) return 2;
      std::map<int32_t, Record> written;  // address -> what this program wrote last
      for (int op = 0; op < kOperations; ++op) {
        // Below 50 adds, 50 to 79 updates, 80 and up deletes. Updates below 65 keep the record's
        // id; those from 65 on use the newly drawn one, which can move the record's index entry.
        const int choice = static_cast<int>(random() % 100);
        // Program 2 draws from c0 to c59. Ids repeat within a program, so the map is keyed by
        // address and not by id.
        const std::string id =
            std::string(1, static_cast<char>('a' + program)) + std::to_string(random() % 60);
        if (written.empty() || choice < 50) {
          Record card = Card(id, "from " + std::to_string(program) + " op " + std::to_string(op));
          if (IsamAdd(mine, card.data(), 0) != 0) return 10;
          written[IsamCurrentRecord(mine)] = card;
          continue;
        }
        auto it = written.begin();
        std::advance(it, random() % written.size());
        Record read(kCardLength);
        if (IsamReadAt(mine, it->first, read.data(), 0) != 0) return 11;
        // No other program changes these records, so any difference means a lost or misplaced
        // write.
        if (read != it->second) return 12;
        if (choice < 80) {
          Record card = Card(choice < 65 ? IdOf(read) : id,
                             "changed by " + std::to_string(program) + " op " + std::to_string(op));
          if (IsamUpdate(mine, card.data(), 0) != 0) return 13;
          it->second = card;
        } else {
          if (IsamGoto(mine, it->first) != 0) return 14;
          if (IsamDelete(mine) != 0) return 15;
          written.erase(it);
        }
      }
      // The child's map is gone when it exits, so the parent gets it through a file: one line per
      // record, the address, a blank, then the record's bytes.
      std::ofstream out(report);
      for (const auto& [address, record] : written) {
        out << address << ' ' << std::string(record.begin(), record.end()) << '\n';
      }
      out.close();
      return IsamClose(mine) == 0 ? 0 : 3;
    }));
  }
  Raise(start);
  for (pid_t child : children)
    EXPECT_EQ(WaitChild(child), 0);

  EXPECT_EQ(testing::IntegrityFindings(path_), "");
  slot = 0;
  ASSERT_EQ(IsamOpen(path_, slot), 0);
  int32_t expected_count = 0;
  for (int program = 0; program < kPrograms; ++program) {
    std::ifstream in(dir_.File("program" + std::to_string(program) + ".txt"));
    std::string line;
    while (std::getline(in, line)) {
      ++expected_count;
      // Only the first blank separates; the record text may hold more of them.
      const std::size_t blank = line.find(' ');
      const int32_t address = std::stoi(line.substr(0, blank));
      const std::string text = line.substr(blank + 1);
      Record read(kCardLength);
      ASSERT_EQ(IsamReadAt(slot, address, read.data(), 0), 0);
      EXPECT_EQ(std::string(read.begin(), read.end()), text);
    }
  }
  // Guards against reports that are missing or empty, with which the loops above would check
  // nothing.
  EXPECT_GT(expected_count, 0);
  EXPECT_EQ(IsamRecordCount(slot), expected_count);
  ASSERT_EQ(IsamSelectIndex(slot, "id"), 0);
  int32_t walked = 0;
  // The current record becomes 0 past the last one. The bound stops a walk that runs in circles
  // after expected_count + 1 steps, and the comparison below then fails.
  while (IsamCurrentRecord(slot) != 0 && walked <= expected_count) {
    ++walked;
    ASSERT_EQ(IsamNext(slot), 0);
  }
  EXPECT_EQ(walked, expected_count);
  // The programs shared data blocks: some block holds records of two.
  bool shared_block = false;
  std::map<int32_t, char> owner;
  ASSERT_EQ(IsamSelectIndex(slot, ""), 0);
  for (int guard = 0; IsamCurrentRecord(slot) != 0 && guard <= expected_count; ++guard) {
    Record read(kCardLength);
    ASSERT_EQ(IsamRead(slot, read.data(), 0), 0);
    const int32_t block = IsamCurrentRecord(slot) >> 16;
    // emplace keeps the first letter seen for a block. If block 3 was entered with 'a' and a later
    // record there starts with 'c', two programs have written to it.
    auto [it, fresh] = owner.emplace(block, static_cast<char>(read[0]));
    if (!fresh && it->second != static_cast<char>(read[0])) shared_block = true;
    ASSERT_EQ(IsamNext(slot), 0);
  }
  // Without this the test could pass with each program in blocks of its own, never having tried
  // the shared case.
  EXPECT_TRUE(shared_block);
}

}  // namespace
}  // namespace cardora::isam
