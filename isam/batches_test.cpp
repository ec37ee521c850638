// Batches, durability levels and the journal's part in them: a batch is one
// change, whole or not at all, that other programs wait for; a directory
// that takes no journal refuses changes, not reads; a file is made whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "isam/core/byte_range_moves.h"
#include "isam/core/engine_state.h"
#include "isam/core/integrity_check.h"
#include "isam/isam.h"
#include "isam/records_test_support.h"
#include "isam/services/file_services.h"

namespace cardora::isam {
namespace {

namespace fs = std::filesystem;
using testing::Card;
using testing::IdOf;
using testing::kCardLength;
using Record = std::vector<uint8_t>;

using testing::StartChild;
using testing::WaitChild;

class BatchesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::EngineReset();
    path_ = dir_.File("cards.dat");
    slot_ = testing::CreateCardFile(path_);
    for (const char* id : {"A1", "A2", "A3"})
      ASSERT_EQ(Add(slot_, id), 0);
  }
  void TearDown() override {
    services::FileFaultSet(nullptr);
    core::EngineReset();
    unsetenv("CARDORA_SYNC");
  }

  static int16_t Add(int16_t slot, const std::string& id) {
    Record card = Card(id, "text of " + id, "picture of " + id);
    return IsamAdd(slot, card.data(), 1);
  }

  // The ids of the file in id order, read through a slot of its own (under
  // path, by default the file's own name).
  std::vector<std::string> Ids(const std::string& path = "") {
    std::vector<std::string> ids;
    for (const Record& record : testing::RecordsInIdOrder(path.empty() ? path_ : path))
      ids.push_back(IdOf(record));
    return ids;
  }

  int16_t OpenCount() const { return testing::Word(testing::FileBytes(path_), 12); }

  testing::TempDirectory dir_;
  std::string path_;
  int16_t slot_ = 0;
};

const std::vector<std::string> kBefore = {"A1", "A2", "A3"};

TEST_F(BatchesTest, ABatchIsOneChangeThatOtherProgramsWaitFor) {
  ASSERT_EQ(IsamBatchBegin(slot_), 0);
  for (int i = 0; i < 40; ++i)
    ASSERT_EQ(Add(slot_, "B" + std::to_string(i)), 0);
  const std::string path = path_;
  const std::string done = dir_.File("counted");
  const pid_t reader = StartChild([&] {
    int16_t slot = 0;
    if (IsamOpen(path, slot) != 0) return 1;
    const int32_t count = IsamRecordCount(slot);
    std::ofstream(done) << count;
    return IsamClose(slot) == 0 ? 0 : 2;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(done)) << "a reader went on while the batch held the file";
  ASSERT_EQ(IsamBatchCommit(slot_), 0);
  ASSERT_EQ(WaitChild(reader), 0);
  std::ifstream counted(done);
  int32_t count = 0;
  counted >> count;
  EXPECT_EQ(count, 43);
  EXPECT_EQ(Ids().size(), 43u);
  EXPECT_EQ(testing::IntegrityFindings(path_), "");
}

TEST_F(BatchesTest, ABatchNotCommittedLeavesTheFileAsItWas) {
  ASSERT_EQ(IsamClose(slot_), 0);
  const Record before = testing::FileBytes(path_);
  enum class End { kRollBack, kClose, kKilled };
  for (End end : {End::kRollBack, End::kClose, End::kKilled}) {
    SCOPED_TRACE(static_cast<int>(end));
    const std::string path = path_;
    const std::string ready = dir_.File("ready");
    std::filesystem::remove(ready);
    const pid_t child = StartChild([&] {
      // Pages of the batch reach the file early: a rollback must undo them.
      core::Engine().change_spill_bytes = 4096;
      int16_t slot = 0;
      if (IsamOpen(path, slot) != 0) return 1;
      if (IsamBatchBegin(slot) != 0) return 2;
      for (int i = 0; i < 60; ++i) {
        if (Add(slot, "C" + std::to_string(i)) != 0) return 3;
      }
      if (IsamFirst(slot) != 0 || IsamDelete(slot) != 0) return 4;
      if (end == End::kRollBack && IsamBatchRollBack(slot) != 0) return 5;
      if (end == End::kKilled) {
        std::ofstream(ready) << 1;
        pause();
      }
      return IsamClose(slot) == 0 ? 0 : 6;
    });
    // On a network file system, what follows works through another client
    // than the batch's: it sees the killed batch's journal at once.
    const std::string after = services::testing::SecondClientPath(path_);
    if (end == End::kKilled) {
      while (!fs::exists(ready))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      kill(child, SIGKILL);
      EXPECT_TRUE(IsamJournalPresent(after));
      EXPECT_EQ(WaitChild(child), 128 + SIGKILL);
      // Only read: the journal is reported, not rolled back.
      core::IntegrityReport report;
      EXPECT_EQ(core::IntegrityCheck(after, report), kStatusHotJournal);
      EXPECT_EQ(testing::FileBytes(after) == before, false);
    } else {
      EXPECT_EQ(WaitChild(child), 0);
    }
    EXPECT_EQ(Ids(after), kBefore);
    EXPECT_EQ(testing::FileBytes(after), before);
    EXPECT_FALSE(IsamJournalPresent(after));
  }
}

TEST_F(BatchesTest, AnOperationThatFailsInABatchLeavesTheRestOfIt) {
  ASSERT_EQ(IsamCreateIndex(slot_, "picture", 1, {"picture"}), 0);
  ASSERT_EQ(IsamBatchBegin(slot_), 0);
  ASSERT_EQ(Add(slot_, "D1"), 0);
  Record twin = Card("D2", "", "picture of D1");  // the unique index has that picture
  EXPECT_EQ(IsamAdd(slot_, twin.data(), 1), kStatusDuplicateKey);
  ASSERT_EQ(Add(slot_, "D3"), 0);
  ASSERT_EQ(IsamBatchCommit(slot_), 0);
  EXPECT_EQ(Ids(), (std::vector<std::string>{"A1", "A2", "A3", "D1", "D3"}));
  EXPECT_EQ(testing::IntegrityFindings(path_), "");
}

TEST_F(BatchesTest, BatchCallsOutOfTurnAreRefused) {
  EXPECT_EQ(IsamBatchCommit(slot_), kStatusNoRecord);
  EXPECT_EQ(IsamBatchRollBack(slot_), kStatusNoRecord);
  ASSERT_EQ(IsamBatchBegin(slot_), 0);
  EXPECT_EQ(IsamBatchBegin(slot_), kStatusNoRecord);
  ASSERT_EQ(IsamBatchCommit(slot_), 0);
  EXPECT_EQ(IsamBatchBegin(9), kStatusBadSlot);
}

TEST_F(BatchesTest, TheDurabilityLevelComesFromTheSettingOrTheCall) {
  const struct {
    const char* setting;
    int16_t level;
  } cases[] = {{nullptr, kDurabilityFull}, {"normal", kDurabilityNormal}, {"OFF", kDurabilityOff},
               {"Full", kDurabilityFull},  {"fast", kDurabilityFull},     {"", kDurabilityFull}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "(none)");
    if (c.setting) {
      setenv("CARDORA_SYNC", c.setting, 1);
    } else {
      unsetenv("CARDORA_SYNC");
    }
    core::EngineReset();
    EXPECT_EQ(IsamDurability(), c.level);
  }
  EXPECT_EQ(IsamSetDurability(kDurabilityNormal), 0);
  EXPECT_EQ(IsamDurability(), kDurabilityNormal);
  EXPECT_EQ(IsamSetDurability(3), kStatusNoRecord);
  EXPECT_EQ(IsamDurability(), kDurabilityNormal);
}

// The same at every level: only "off" writes without a journal.
TEST_F(BatchesTest, WithoutAWritableDirectoryChangesAreRefusedAndReadsGoOn) {
  ASSERT_EQ(IsamSelectIndex(slot_, "id"), 0);
  // Root may write anywhere: the refusal of the directory is made by the
  // file services' seam instead.
  const bool as_root = geteuid() == 0;
  if (as_root) {
    services::FileFaultSet([](services::FileCall call, int16_t) {
      return call == services::FileCall::kCreate ? int16_t{5} : int16_t{0};
    });
  } else {
    ASSERT_EQ(chmod(dir_.path().c_str(), 0555), 0);
  }
  EXPECT_EQ(Add(slot_, "E1"), kStatusJournalUnavailable);
  EXPECT_EQ(IsamBatchBegin(slot_), kStatusJournalUnavailable);
  EXPECT_EQ(IsamCreateIndex(slot_, "picture", 0, {"picture"}), kStatusJournalUnavailable);
  Record read(kCardLength);
  ASSERT_EQ(IsamFirst(slot_), 0);
  EXPECT_EQ(IsamRead(slot_, read.data(), 1), 0);
  EXPECT_EQ(IdOf(read), "A1");
  EXPECT_EQ(IsamDelete(slot_), kStatusJournalUnavailable);
  EXPECT_EQ(IsamClose(slot_), 0);
  EXPECT_EQ(Ids(), kBefore);
  if (!as_root) {
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  }
  services::FileFaultSet(nullptr);
  EXPECT_EQ(testing::IntegrityFindings(path_), "");
  EXPECT_EQ(OpenCount(), 0);
}

// Made under a private name and published whole: whatever call fails, and
// wherever the program dies, the file of that name is complete or absent.
TEST_F(BatchesTest, AFileWithItsIndexIsMadeWholeOrNotAtAll) {
  const std::string path = dir_.File("new.dat");
  auto make = [&] {
    std::vector<FieldDef> fields = testing::CardFields();
    int32_t block_size = -1;
    int32_t initial_size = 0;
    int16_t slot = 0;
    return IsamCreateDatabase(path, block_size, initial_size, fields, 2,
                              {{"id", 0, {"id"}}, {"picture", 0, {"picture"}}}, slot);
  };
  int calls_total = 0;
  for (int failing = 1;; ++failing) {
    SCOPED_TRACE("call " + std::to_string(failing));
    const pid_t child = StartChild([&] {
      int calls = 0;
      services::FileFaultSet([&](services::FileCall, int16_t) -> int16_t {
        if (++calls == failing) _exit(9);
        return 0;
      });
      return make() == 0 ? 0 : 1;
    });
    const int end = WaitChild(child);
    ASSERT_TRUE(end == 0 || end == 9);
    if (fs::exists(path)) {
      int16_t slot = 0;
      ASSERT_EQ(IsamOpen(path, slot), 0);
      EXPECT_EQ(IsamSelectIndex(slot, "picture"), 0);
      EXPECT_EQ(IsamClose(slot), 0);
      EXPECT_EQ(testing::IntegrityFindings(path), "");
    } else {
      EXPECT_EQ(end, 9);
    }
    if (end == 0) {
      calls_total = failing;
      break;
    }
    fs::remove(path);
    if (HasFailure()) return;
  }
  EXPECT_GT(calls_total, 10);
  // Those that died left their private files; one that lives through a
  // failure leaves nothing at all.
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    if (entry.path().filename().string().rfind("new.dat", 0) == 0) fs::remove(entry.path());
  }
  for (int failing = 1; failing < calls_total; failing += 3) {
    fs::remove(path);
    int calls = 0;
    services::FileFaultSet([&](services::FileCall call, int16_t) {
      return ++calls == failing && call != services::FileCall::kDelete ? int16_t{29} : int16_t{0};
    });
    const int16_t status = make();
    services::FileFaultSet(nullptr);
    if (status == 0) continue;
    EXPECT_FALSE(fs::exists(path)) << "call " << failing;
    int leftovers = 0;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      leftovers += entry.path().filename().string().rfind("new.dat", 0) == 0;
    }
    EXPECT_EQ(leftovers, 0) << "call " << failing;
  }
}

// A file that holds the largest number of blocks says so when it needs
// another one, and the add leaves nothing behind.
TEST_F(BatchesTest, AFileAtItsLargestSizeSaysSo) {
  ASSERT_EQ(IsamClose(slot_), 0);
  // 65535 blocks after block 0 (the new ones are holes of zeros).
  fs::resize_file(path_, uintmax_t{65536} * 1536);
  ASSERT_EQ(IsamOpen(path_, slot_), 0);
  // The stack of blocks with free slots is empty: the add needs a new block.
  EXPECT_EQ(Add(slot_, "A4"), 0);
  EXPECT_EQ(Add(slot_, "A5"), kStatusFileFull);
  EXPECT_EQ(IsamRecordCount(slot_), 4);
  EXPECT_EQ(fs::file_size(path_), uintmax_t{65536} * 1536);
}

// A byte-range move on the file of an open slot is one change: a failing
// write leaves the file as it was.
TEST_F(BatchesTest, AByteRangeMoveOnAnOpenFileIsOneChange) {
  const int16_t handle = IsamFileHandle(slot_);
  const Record before = testing::FileBytes(path_);
  int writes = 0;
  services::FileFaultSet([&](services::FileCall call, int16_t) {
    return call == services::FileCall::kWrite && ++writes == 2 ? int16_t{29} : int16_t{0};
  });
  EXPECT_EQ(core::FileSwapRanges2(handle, 1536 + 100, 1536 + 700, 1536 + 1300, 100), 29);
  services::FileFaultSet(nullptr);
  EXPECT_EQ(testing::FileBytes(path_), before);
  ASSERT_EQ(core::FileSwapRanges(handle, 1536 + 100, 1536 + 700, 100), 0);
  Record swapped = before;
  std::swap_ranges(swapped.begin() + 1536 + 100, swapped.begin() + 1536 + 200,
                   swapped.begin() + 1536 + 700);
  EXPECT_EQ(testing::FileBytes(path_), swapped);
}

}  // namespace
}  // namespace cardora::isam
