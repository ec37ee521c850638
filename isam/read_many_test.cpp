// IsamReadMany: a run of reads and steps in one call gives what the single
// IsamRead and IsamNext give, record for record and failure for failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "isam/core/engine_state.h"
#include "isam/isam.h"
#include "isam/records_test_support.h"
#include "isam/services/file_services.h"

namespace cardora::isam {
namespace {

using testing::AwaitFlag;
using testing::Card;
using testing::kCardLength;
using testing::Raise;
using Record = std::vector<uint8_t>;

// Where a slot's cursor stands.
struct Cursor {
  int32_t current;
  int16_t end;
  int16_t beginning;
  bool operator==(const Cursor&) const = default;
};
Cursor CursorOf(int16_t slot) {
  return {IsamCurrentRecord(slot), IsamEof(slot), IsamBof(slot)};
}

class ReadManyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::EngineReset();
    ASSERT_EQ(IsamSetDurability(kDurabilityOff), 0);
    path_ = dir_.File("cards.dat");
    slot_ = testing::CreateCardFile(path_);
  }
  void TearDown() override {
    services::FileFaultSet(nullptr);
    core::EngineReset();
  }

  // Cards with many equal ids, so that the index has duplicate chains, some
  // deleted again so that data blocks have gaps.
  void Fill(int count) {
    std::mt19937 random(3);
    std::vector<int32_t> added;
    for (int i = 0; i < count; ++i) {
      Record card =
          Card("id" + std::to_string(random() % (count / 4 + 1)), "card " + std::to_string(i));
      ASSERT_EQ(IsamAdd(slot_, card.data(), 0), 0);
      added.push_back(IsamCurrentRecord(slot_));
    }
    for (std::size_t i = 0; i < added.size(); i += 7) {
      ASSERT_EQ(IsamGoto(slot_, added[i]), 0);
      ASSERT_EQ(IsamDelete(slot_), 0);
    }
  }

  testing::TempDirectory dir_;
  std::string path_;
  int16_t slot_ = 0;
};

// Two slots walk the file side by side, one a run of count at a time, the
// other read and step by read and step: the same records, the cursor in the
// same place after every run, through the index (with its duplicates) and
// in physical order.
TEST_F(ReadManyTest, ARunGivesWhatItsReadsAndStepsGive) {
  Fill(700);
  for (const char* index : {"id", ""}) {
    for (const int32_t count : {1, 2, 7, 100, 2000}) {
      SCOPED_TRACE(std::string("index \"") + index + "\", runs of " + std::to_string(count));
      int16_t single = 0;
      int16_t many = 0;
      ASSERT_EQ(IsamOpen(path_, single), 0);
      ASSERT_EQ(IsamOpen(path_, many), 0);
      ASSERT_EQ(IsamSelectIndex(single, index), 0);
      ASSERT_EQ(IsamSelectIndex(many, index), 0);
      std::vector<uint8_t> run(static_cast<std::size_t>(count) * kCardLength);
      std::vector<int32_t> addresses(static_cast<std::size_t>(count));
      int runs = 0;
      while (IsamCurrentRecord(many) != 0) {
        int32_t read = -1;
        bool step_failed = true;
        ASSERT_EQ(IsamReadMany(many, run.data(), count, 3, read, addresses.data(), &step_failed),
                  0);
        EXPECT_FALSE(step_failed);
        ASSERT_GE(read, 1);
        ++runs;
        for (int32_t i = 0; i < read; ++i) {
          ASSERT_NE(IsamCurrentRecord(single), 0) << i;
          EXPECT_EQ(addresses[static_cast<std::size_t>(i)], IsamCurrentRecord(single)) << i;
          Record record(kCardLength);
          ASSERT_EQ(IsamRead(single, record.data(), 3), 0);
          ASSERT_TRUE(std::equal(record.begin(), record.end(), run.begin() + i * kCardLength)) << i;
          ASSERT_EQ(IsamNext(single), 0);
        }
        ASSERT_EQ(CursorOf(many), CursorOf(single)) << "after run " << runs;
        // The kept CRC is the last record's, as after its read and step.
        EXPECT_EQ(IsamCurrentCrc(many), IsamCurrentCrc(single));
      }
      EXPECT_EQ(IsamCurrentRecord(single), 0);
      EXPECT_EQ(IsamEof(many), core::kTrue);
      EXPECT_EQ(runs, (IsamRecordCount(many) + count - 1) / count);
      ASSERT_EQ(IsamClose(single), 0);
      ASSERT_EQ(IsamClose(many), 0);
    }
  }
  // Nothing to read from: the end, or arguments out of range.
  int32_t read = 5;
  Record one(kCardLength);
  ASSERT_EQ(IsamLast(slot_), 0);
  ASSERT_EQ(IsamNext(slot_), 0);
  EXPECT_EQ(IsamReadMany(slot_, one.data(), 1, 3, read), kStatusNoRecord);  // at the end
  EXPECT_EQ(read, 0);
  ASSERT_EQ(IsamFirst(slot_), 0);
  EXPECT_EQ(IsamReadMany(slot_, one.data(), 0, 3, read), kStatusNoRecord);
  EXPECT_EQ(IsamReadMany(slot_, nullptr, 1, 3, read), kStatusNoRecord);
  EXPECT_EQ(IsamReadMany(slot_, one.data(), 1, 6, read), kStatusNoRecord);
  EXPECT_EQ(IsamReadMany(9, one.data(), 1, 3, read), kStatusBadSlot);
}

// A run makes fewer reads of the file than it reads blocks: every block
// once, neighbours together; the single steps read at least one a record.
TEST_F(ReadManyTest, ARunReadsEachBlockOnceAndNeighboursTogether) {
  Fill(300);
  ASSERT_EQ(IsamSelectIndex(slot_, "id"), 0);
  int reads = 0;
  services::FileFaultSet([&reads](services::FileCall call, int16_t) {
    if (call == services::FileCall::kRead) ++reads;
    return int16_t{0};
  });
  std::vector<uint8_t> run(static_cast<std::size_t>(400) * kCardLength);
  int32_t read = 0;
  ASSERT_EQ(IsamReadMany(slot_, run.data(), 400, 3, read), 0);
  const int32_t records = IsamRecordCount(slot_);
  ASSERT_EQ(read, records);
  // Two cards a data block: half as many blocks as cards, and the leaves.
  EXPECT_LT(reads, records / 4);
  const int run_reads = reads;
  reads = 0;
  ASSERT_EQ(IsamFirst(slot_), 0);
  Record record(kCardLength);
  while (IsamCurrentRecord(slot_) != 0) {
    ASSERT_EQ(IsamRead(slot_, record.data(), 3), 0);
    ASSERT_EQ(IsamNext(slot_), 0);
  }
  EXPECT_GT(reads, records);
  EXPECT_LT(run_reads * 10, reads);
}

// A card that cannot be read stops the run on it, as its read would; the
// step past it goes on. A step that fails stops it on the last card read.
TEST_F(ReadManyTest, AFailureStopsTheRunWhereTheSingleStepsStop) {
  for (int i = 0; i < 300; ++i) {
    Record card = Card("c" + std::to_string(1000 + i), "text " + std::to_string(i));
    ASSERT_EQ(IsamAdd(slot_, card.data(), 0), 0);
  }
  ASSERT_EQ(IsamClose(slot_), 0);
  std::vector<uint8_t> bytes = testing::FileBytes(path_);
  // The text of card c1010 no longer matches its CRC.
  const std::string text = "text 10 ";
  const auto at = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
  ASSERT_NE(at, bytes.end());
  *at = 'T';
  // The first leaf's next leaf made a data block: the step past its last key
  // fails.
  constexpr std::size_t kBlock = 1536;
  const auto directory = static_cast<std::size_t>(testing::Long(bytes, 100));
  const auto root = static_cast<std::size_t>(testing::Long(bytes, directory * kBlock + 10 + 30));
  ASSERT_EQ(testing::Word(bytes, root * kBlock), 6) << "a tree of two levels";
  constexpr std::size_t kBranchChildren = 32 + (kBlock - 36) / (6 + 4) * 6;
  const auto first_leaf =
      static_cast<std::size_t>(testing::Long(bytes, root * kBlock + kBranchChildren));
  const int16_t first_leaf_keys = testing::Word(bytes, first_leaf * kBlock + 14);
  const int32_t data_block = testing::Long(bytes, 118);
  for (int b = 0; b < 4; ++b)
    bytes[first_leaf * kBlock + 22 + b] = static_cast<uint8_t>(data_block >> (8 * b));
  testing::WriteFileBytes(path_, bytes);

  slot_ = 0;
  ASSERT_EQ(IsamOpen(path_, slot_), 0);
  ASSERT_EQ(IsamSelectIndex(slot_, "id"), 0);
  std::vector<uint8_t> run(static_cast<std::size_t>(500) * kCardLength);
  std::vector<int32_t> addresses(500);
  int32_t read = 0;
  bool step_failed = true;
  EXPECT_EQ(IsamReadMany(slot_, run.data(), 500, 3, read, addresses.data(), &step_failed),
            kStatusBadCrc);
  EXPECT_FALSE(step_failed);
  ASSERT_EQ(read, 10);
  const int32_t damaged = IsamCurrentRecord(slot_);
  EXPECT_NE(damaged, 0);
  EXPECT_EQ(IsamCurrentCrc(slot_), 0u);
  Record record(kCardLength);
  EXPECT_EQ(IsamRead(slot_, record.data(), 3), kStatusBadCrc);
  ASSERT_EQ(IsamNext(slot_), 0);
  EXPECT_EQ(IsamReadMany(slot_, run.data(), 500, 3, read, addresses.data(), &step_failed),
            kStatusWrongBlockType);
  EXPECT_TRUE(step_failed);
  EXPECT_EQ(read, first_leaf_keys - 11);
  EXPECT_EQ(IsamCurrentRecord(slot_), addresses[static_cast<std::size_t>(read - 1)]);
  ASSERT_EQ(IsamRead(slot_, record.data(), 3), 0);
  EXPECT_EQ(testing::IdOf(record), "c" + std::to_string(1000 + first_leaf_keys - 1));
  EXPECT_EQ(IsamNext(slot_), kStatusWrongBlockType);
}

// A data block another program holds (a range it locked itself) is waited
// for as a single read waits: up to LockWait in lock mode 3, then the run
// stops on the card in it, as that read fails.
TEST_F(ReadManyTest, ABlockAnotherProgramHoldsIsWaitedForAsByASingleRead) {
  std::vector<int32_t> addresses;
  for (int i = 0; i < 40; ++i) {
    Record card = Card("c" + std::to_string(10 + i));
    ASSERT_EQ(IsamAdd(slot_, card.data(), 0), 0);
    addresses.push_back(IsamCurrentRecord(slot_));
  }
  const int32_t held = addresses[20];
  const int64_t position = int64_t{held >> 16} * IsamBlockSize(slot_);
  const int32_t block_size = IsamBlockSize(slot_);
  const std::string path = path_;
  const std::string locked = dir_.File("locked");
  for (const bool long_enough : {false, true}) {
    SCOPED_TRACE(long_enough ? "held past the wait" : "held for a moment");
    std::filesystem::remove(locked);
    const pid_t child = testing::StartChild([&] {
      int16_t other = 0;
      if (IsamOpen(path, other) != 0) return 1;
      const int16_t handle = IsamFileHandle(other);
      if (IsamLockRange(handle, static_cast<int32_t>(position), block_size, 0) != 0) return 2;
      Raise(locked);
      std::this_thread::sleep_for(std::chrono::milliseconds(long_enough ? 3000 : 300));
      IsamUnlockRange(handle, static_cast<int32_t>(position), block_size);
      return IsamClose(other) == 0 ? 0 : 3;
    });
    ASSERT_TRUE(AwaitFlag(locked));
    ASSERT_EQ(IsamSelectIndex(slot_, "id"), 0);
    IsamSetLockWait(18);
    std::vector<uint8_t> run(static_cast<std::size_t>(40) * kCardLength);
    int32_t read = 0;
    if (long_enough) {
      EXPECT_EQ(IsamReadMany(slot_, run.data(), 40, 3, read), kStatusLockFailed);
      EXPECT_EQ(read, 20);
      EXPECT_EQ(IsamCurrentRecord(slot_), held);
      // Nothing of the cards after those read is left in the buffer.
      EXPECT_TRUE(
          std::all_of(run.begin() + 20 * kCardLength, run.end(), [](uint8_t b) { return b == 0; }));
    } else {
      EXPECT_EQ(IsamReadMany(slot_, run.data(), 40, 3, read), 0);
      EXPECT_EQ(read, 40);
      for (int i = 0; i < 40; ++i) {
        EXPECT_TRUE(std::equal(run.begin() + i * kCardLength, run.begin() + (i + 1) * kCardLength,
                               Card("c" + std::to_string(10 + i)).begin()))
            << i;
      }
    }
    EXPECT_EQ(testing::WaitChild(child), 0);
  }
}

// Another program's soft lock on a card ends the run before it; the next run
// waits for it as a read does.
TEST_F(ReadManyTest, ASoftLockedCardEndsTheRunBeforeIt) {
  std::vector<int32_t> addresses;
  for (int i = 0; i < 20; ++i) {
    Record card = Card("c" + std::to_string(10 + i));
    ASSERT_EQ(IsamAdd(slot_, card.data(), 0), 0);
    addresses.push_back(IsamCurrentRecord(slot_));
  }
  const std::string path = path_;
  const std::string locked = dir_.File("locked");
  const std::string release = dir_.File("release");
  const int32_t held = addresses[5];
  const pid_t child = testing::StartChild([&] {
    int16_t other = 0;
    if (IsamOpen(path, other) != 0) return 1;
    Record mine(kCardLength);
    if (IsamReadAt(other, held, mine.data(), 2) != 0) return 2;
    Raise(locked);
    AwaitFlag(release);
    return IsamClose(other) == 0 ? 0 : 3;
  });
  ASSERT_TRUE(AwaitFlag(locked));
  ASSERT_EQ(IsamSelectIndex(slot_, "id"), 0);
  IsamSetLockWait(18);
  std::vector<uint8_t> run(static_cast<std::size_t>(20) * kCardLength);
  int32_t read = 0;
  // The run ends before the card without a wait, so the user's Esc is not
  // asked for (and a key not taken); on the card itself a read waits.
  int checks = 0;
  LockAbortCheckSet([&checks] {
    ++checks;
    return true;
  });
  EXPECT_EQ(IsamReadMany(slot_, run.data(), 20, 2, read), 0);
  EXPECT_EQ(read, 5);
  EXPECT_EQ(checks, 0);
  EXPECT_EQ(IsamReadMany(slot_, run.data(), 20, 2, read), kStatusBusy);
  EXPECT_EQ(checks, 1);
  LockAbortCheckSet(nullptr);
  ASSERT_EQ(IsamUnlockAll(slot_), 0);
  ASSERT_EQ(IsamFirst(slot_), 0);

  EXPECT_EQ(IsamReadMany(slot_, run.data(), 20, 4, read), 0);
  EXPECT_EQ(read, 5);
  EXPECT_EQ(IsamCurrentRecord(slot_), held);
  EXPECT_EQ(IsamReadMany(slot_, run.data(), 20, 4, read), kStatusBusy);
  EXPECT_EQ(read, 0);
  Raise(release);
  EXPECT_EQ(testing::WaitChild(child), 0);
  EXPECT_EQ(IsamReadMany(slot_, run.data(), 20, 4, read), 0);
  EXPECT_EQ(read, 15);
  ASSERT_EQ(IsamUnlockAll(slot_), 0);
}

}  // namespace
}  // namespace cardora::isam
