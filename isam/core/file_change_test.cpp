// Changes made whole: what is written under block 0's range stays in the
// change until the hold ends; a failed operation, a failing call while the
// change is committed, or a writer that dies at any moment leave the file
// exactly as it was before the change.
#include "isam/core/file_change.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "isam/core/attached_file_test_support.h"
#include "isam/core/engine_state.h"
#include "isam/core/file_context.h"
#include "isam/core/file_layout.h"
#include "isam/core/little_endian_test_support.h"
#include "isam/core/rollback_journal.h"
#include "isam/core/status_codes.h"
#include "isam/services/file_services.h"
#include "isam/services/test_support.h"

namespace cardora::isam::core::testing {
namespace {

constexpr int32_t kBlock = 1536;
constexpr int32_t kBlocks = 8;
constexpr int16_t kOpeners = 3;

class FileChangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineReset();
    path_ = dir_.File("changed.dat");
    std::vector<uint8_t> bytes(static_cast<size_t>(kBlock) * kBlocks);
    for (size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<uint8_t>(i * 7 + i / 512);
    Put32(bytes, 0, 0);
    Put16(bytes, file_header::kOpenCount, kOpeners);
    WriteFileBytes(bytes);
    original_ = bytes;
    Attach();
  }
  void TearDown() override { EngineReset(); }

  // The file as this program's slot 1, under path (by default its own name;
  // another client's name of the same file on a network file system).
  void Attach(const std::string& path = "") {
    if (const int16_t old = Engine().file_state.handle; old != 0) {
      ChangesDetach(old);
      services::FileClose(old);
    }
    const std::string& name = path.empty() ? path_ : path;
    FileState state;
    state.block_size = kBlock;
    AttachToSlotOne(name, state, false);
    ChangesAttach(Engine().file_state.handle, name, true);
    ChangesSlotSet(Engine().file_state.handle, 1);
  }

  std::vector<uint8_t> Disk(const std::string& path = "") const {
    std::ifstream in(path.empty() ? path_ : path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  void WriteFileBytes(const std::vector<uint8_t>& bytes) const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  bool JournalThere(const std::string& path = "") const {
    return JournalPresent(services::FileResolvedName(path.empty() ? path_ : path));
  }
  // No journal, or one emptied because it could not be deleted: nothing
  // that a rollback would put back.
  bool NoJournalToRollBack() const {
    struct stat info {};
    const std::string name = JournalName(services::FileResolvedName(path_));
    return stat(name.c_str(), &info) != 0 || info.st_size == 0;
  }

  // Writes that touch an existing page in part, two pages across a block
  // boundary, the open counter, and a block appended at the end.
  void SomeWrites() {
    const std::vector<uint8_t> word = {0xAA, 0xBB};
    ASSERT_EQ(FileWriteAt(700, word.data(), 2), kStatusOk);
    std::vector<uint8_t> run(900, 0x5C);
    ASSERT_EQ(FileWriteAt(kBlock * 3 - 400, run.data(), 900), kStatusOk);
    ASSERT_EQ(WriteWordAt(file_header::kOpenCount, 77), kStatusOk);
    std::vector<uint8_t> block(kBlock, 0x11);
    ASSERT_EQ(FileWriteAt(int64_t{kBlock} * kBlocks, block.data(), kBlock), kStatusOk);
  }
  // What SomeWrites makes of the file.
  std::vector<uint8_t> Changed() const {
    std::vector<uint8_t> bytes = original_;
    bytes[700] = 0xAA;
    bytes[701] = 0xBB;
    std::fill_n(bytes.begin() + kBlock * 3 - 400, 900, 0x5C);
    Put16(bytes, file_header::kOpenCount, 77);
    bytes.resize(bytes.size() + kBlock, 0x11);
    return bytes;
  }

  services::testing::TemporaryDirectory dir_;
  std::string path_;
  std::vector<uint8_t> original_;
};

TEST_F(FileChangeTest, WritesStayInTheChangeUntilTheHoldEndsAndThenAllArrive) {
  HeaderHold hold;
  ASSERT_EQ(hold.status(), kStatusOk);
  SomeWrites();
  // This program reads what it wrote; the file itself is untouched.
  std::vector<uint8_t> read(static_cast<size_t>(kBlock) * (kBlocks + 1));
  ASSERT_EQ(FileReadAt(0, read.data(), static_cast<int32_t>(read.size())), kStatusOk);
  EXPECT_EQ(read, Changed());
  int32_t blocks = 0;
  ASSERT_EQ(FileBlockCount(blocks), kStatusOk);
  EXPECT_EQ(blocks, kBlocks + 1);
  EXPECT_EQ(Disk(), original_);
  EXPECT_EQ(hold.Finish(kStatusOk), kStatusOk);
  EXPECT_EQ(Disk(), Changed());
  EXPECT_FALSE(JournalThere());
}

// A change reads each page of the file once; what it wrote stands before
// what it read, also once its pages were written early.
TEST_F(FileChangeTest, EachPageIsReadOnceAndNeverStandsForAChangedOne) {
  int reads = 0;
  services::FileFaultSet([&reads](services::FileCall call, int16_t) {
    if (call == services::FileCall::kRead) ++reads;
    return int16_t{0};
  });
  ASSERT_EQ(DurabilitySet(kDurabilityOff), kStatusOk);
  Engine().change_spill_bytes = 4 * 512;
  HeaderHold batch;
  ASSERT_EQ(ChangeBatchBegin(), kStatusOk);
  std::vector<uint8_t> read(kBlock);
  ASSERT_EQ(FileReadAt(kBlock * 3, read.data(), kBlock), kStatusOk);
  const int first_reads = reads;
  EXPECT_EQ(first_reads, 1);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(FileReadAt(kBlock * 3 + 100, read.data(), 600), kStatusOk);
    int32_t value = 0;
    ASSERT_EQ(ReadLongAt(kBlock * 3 + 1000, value), kStatusOk);
  }
  EXPECT_EQ(reads, first_reads);
  const std::vector<uint8_t> mine(kBlock, 0x6D);
  ASSERT_EQ(FileWriteAt(kBlock * 3, mine.data(), kBlock), kStatusOk);
  ASSERT_EQ(FileReadAt(kBlock * 3, read.data(), kBlock), kStatusOk);
  EXPECT_EQ(read, mine);
  // Enough more to be written early: the block is read again from the file,
  // where it is the changed one now.
  for (int32_t b = 4; b < kBlocks; ++b)
    ASSERT_EQ(FileWriteAt(int64_t{kBlock} * b, mine.data(), kBlock), kStatusOk);
  ASSERT_EQ(FileReadAt(kBlock * 3, read.data(), kBlock), kStatusOk);
  EXPECT_EQ(read, mine);
  ChangeBatchEnd(false);
  EXPECT_EQ(batch.Finish(kStatusOk), kStatusOk);
  services::FileFaultSet(nullptr);
  EXPECT_EQ(Disk(), original_);
}

TEST_F(FileChangeTest, AFailedOperationLeavesNothingBehind) {
  HeaderHold hold;
  SomeWrites();
  EXPECT_EQ(hold.Finish(kStatusDuplicateKey), kStatusDuplicateKey);
  EXPECT_EQ(Disk(), original_);
  EXPECT_FALSE(JournalThere());
  // A hold that is never finished ends as a failed one.
  {
    HeaderHold forgotten;
    SomeWrites();
  }
  EXPECT_EQ(Disk(), original_);
}

TEST_F(FileChangeTest, EveryFailingCallOfTheCommitLeavesTheFileAsItWas) {
  for (int16_t level : {kDurabilityFull, kDurabilityNormal}) {
    ASSERT_EQ(DurabilitySet(level), kStatusOk);
    int failing = 1;
    for (;; ++failing) {
      WriteFileBytes(original_);
      HeaderHold hold;
      ASSERT_EQ(hold.status(), kStatusOk);
      SomeWrites();
      int calls = 0;
      services::FileFaultSet([&](services::FileCall, int16_t) {
        return ++calls == failing ? int16_t{30} : int16_t{0};
      });
      const int16_t status = hold.Finish(kStatusOk);
      services::FileFaultSet(nullptr);
      SCOPED_TRACE("level " + std::to_string(level) + ", call " + std::to_string(failing));
      if (calls < failing) {
        EXPECT_EQ(status, kStatusOk);
        EXPECT_EQ(Disk(), Changed());
        break;
      }
      if (status == kStatusOk) {
        // A delete of the journal that failed, and the journal emptied
        // instead: the change is in.
        EXPECT_EQ(Disk(), Changed());
      } else {
        EXPECT_EQ(Disk(), original_);
      }
      EXPECT_TRUE(NoJournalToRollBack());
      if (HasFailure()) return;
    }
    EXPECT_GE(failing, level == kDurabilityFull ? 8 : 5);
  }
}

// A writer that dies at any call of its commit: the next program's first
// hold puts the file back and no longer counts the dead one as an opener.
// On a network file system the next one works through another client: it
// sees the dead writer's journal at once.
TEST_F(FileChangeTest, AWriterThatDiesAtAnyMomentIsRolledBackByTheNextOne) {
  const std::string next_name = services::testing::SecondClientPath(path_);
  std::vector<uint8_t> before = original_;
  Put16(before, file_header::kOpenCount, kOpeners - 1);
  int rolled_back = 0;
  int dying = 1;
  for (;; ++dying) {
    WriteFileBytes(original_);
    const pid_t child = fork();
    if (child == 0) {
      Attach();
      HeaderHold hold;
      SomeWrites();
      int calls = 0;
      services::FileFaultSet([&](services::FileCall, int16_t) -> int16_t {
        if (++calls == dying) _exit(9);
        return 0;
      });
      _exit(hold.Finish(kStatusOk) == kStatusOk ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    SCOPED_TRACE("died at call " + std::to_string(dying));
    const bool died = WEXITSTATUS(status) == 9;
    if (!died) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_EQ(Disk(), Changed());
      break;
    }
    Attach(next_name);
    const bool hot = JournalThere(next_name);
    {
      HeaderHold next;
      ASSERT_EQ(next.status(), kStatusOk);
    }
    EXPECT_FALSE(JournalThere(next_name));
    const std::vector<uint8_t> now = Disk(next_name);
    // Died before its journal was whole: the file was never touched; after
    // that and before the journal went: put back, the dead writer counted
    // out; later: the change is whole.
    EXPECT_TRUE(now == original_ || (hot && now == before) || now == Changed());
    rolled_back += now == before;
    if (HasFailure()) return;
  }
  EXPECT_GE(dying, 8);
  EXPECT_GE(rolled_back, 3);
}

TEST_F(FileChangeTest, AtFullTheJournalReachesTheDiskBeforeTheFileIsWritten) {
  ASSERT_EQ(DurabilitySet(kDurabilityFull), kStatusOk);
  const int16_t database = Engine().file_state.handle;
  std::vector<std::pair<services::FileCall, bool>> calls;  // (call, on the database)
  HeaderHold hold;
  SomeWrites();
  services::FileFaultSet([&](services::FileCall call, int16_t handle) {
    calls.emplace_back(call, handle == database);
    return int16_t{0};
  });
  ASSERT_EQ(hold.Finish(kStatusOk), kStatusOk);
  services::FileFaultSet(nullptr);
  auto first = [&](services::FileCall call, bool on_database) {
    for (size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].first == call && calls[i].second == on_database) return i;
    }
    return calls.size();
  };
  using services::FileCall;
  const size_t database_written = first(FileCall::kWrite, true);
  ASSERT_LT(database_written, calls.size());
  EXPECT_LT(first(FileCall::kCreate, false), first(FileCall::kCommit, false));
  EXPECT_LT(first(FileCall::kCommit, false), database_written);
  EXPECT_LT(first(FileCall::kDirectoryCommit, false), database_written);
  EXPECT_LT(first(FileCall::kCommit, true), first(FileCall::kDelete, false));
  EXPECT_LT(database_written, first(FileCall::kCommit, true));
}

TEST_F(FileChangeTest, AtNormalNothingIsForcedAndASmallChangeNeedsNoJournal) {
  ASSERT_EQ(DurabilitySet(kDurabilityNormal), kStatusOk);
  int forced = 0;
  int journals = 0;
  services::FileFaultSet([&](services::FileCall call, int16_t) {
    forced += call == services::FileCall::kCommit || call == services::FileCall::kDirectoryCommit;
    journals += call == services::FileCall::kCreate;
    return int16_t{0};
  });
  {
    HeaderHold hold;
    SomeWrites();
    ASSERT_EQ(hold.Finish(kStatusOk), kStatusOk);
  }
  EXPECT_EQ(forced, 0);
  EXPECT_EQ(journals, 1);
  // The open counter alone: one write a dying program cannot tear.
  for (int16_t level : {kDurabilityNormal, kDurabilityFull}) {
    ASSERT_EQ(DurabilitySet(level), kStatusOk);
    HeaderHold hold;
    ASSERT_EQ(WriteWordAt(file_header::kOpenCount, 5), kStatusOk);
    ASSERT_EQ(hold.Finish(kStatusOk), kStatusOk);
  }
  services::FileFaultSet(nullptr);
  EXPECT_EQ(journals, 1);
  EXPECT_EQ(Get16(Disk().data(), file_header::kOpenCount), 5);
}

TEST_F(FileChangeTest, TheJournalHasTheDatabasesPermissions) {
  ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
  int mode = -1;
  services::FileEventObserverSet([&](const services::FileEvent& event) {
    struct stat info {};
    if (event.kind == services::FileEvent::kCreated && stat(event.name.c_str(), &info) == 0) {
      mode = static_cast<int>(info.st_mode & 07777);
    }
  });
  HeaderHold hold;
  SomeWrites();
  ASSERT_EQ(hold.Finish(kStatusOk), kStatusOk);
  services::FileEventObserverSet(nullptr);
  EXPECT_EQ(mode, 0640);
}

// A batch that writes its pages early still rolls back whole, and one of its
// operations that fails after the early write leaves the rest of the batch.
TEST_F(FileChangeTest, ABatchLargerThanItsMemoryStillRollsBackWhole) {
  // Even without a journal for its commit.
  ASSERT_EQ(DurabilitySet(kDurabilityOff), kStatusOk);
  Engine().change_spill_bytes = 2048;
  HeaderHold batch;
  ASSERT_EQ(ChangeBatchBegin(), kStatusOk);
  std::vector<uint8_t> block(kBlock, 0x33);
  {
    HeaderHold operation;
    for (int32_t b = 1; b < kBlocks + 4; ++b)
      ASSERT_EQ(FileWriteAt(int64_t{kBlock} * b, block.data(), kBlock), kStatusOk);
    ASSERT_EQ(operation.Finish(kStatusOk), kStatusOk);
  }
  EXPECT_NE(Disk(), original_);  // written early
  EXPECT_TRUE(JournalThere());
  const std::vector<uint8_t> after_first = [&] {
    std::vector<uint8_t> bytes = original_;
    bytes.resize(static_cast<size_t>(kBlock) * (kBlocks + 3));
    std::fill(bytes.begin() + kBlock, bytes.end(), 0x33);
    return bytes;
  }();
  {
    HeaderHold operation;
    std::vector<uint8_t> other(kBlock, 0x44);
    for (int32_t b = 2; b < kBlocks + 6; ++b)
      ASSERT_EQ(FileWriteAt(int64_t{kBlock} * b, other.data(), kBlock), kStatusOk);
    EXPECT_EQ(operation.Finish(kStatusDiskFull), kStatusDiskFull);
  }
  std::vector<uint8_t> read(after_first.size());
  ASSERT_EQ(FileReadAt(0, read.data(), static_cast<int32_t>(read.size())), kStatusOk);
  EXPECT_EQ(read, after_first);
  ChangeBatchEnd(false);
  EXPECT_EQ(batch.Finish(kStatusOk), kStatusOk);
  EXPECT_EQ(Disk(), original_);
  EXPECT_FALSE(JournalThere());
}

}  // namespace
}  // namespace cardora::isam::core::testing
