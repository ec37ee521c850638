// Database files damaged outside the engine: every operation gives a status,
// none crashes or loops, and a file that is only read stays as it was.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "isam/core/engine_state.h"
#include "isam/core/file_layout.h"
#include "isam/isam.h"
#include "isam/records_test_support.h"

namespace cardora::isam {

using namespace core;

using namespace core;
namespace {

using testing::Card;
using testing::FileBytes;
using testing::kCardLength;
using testing::WriteFileBytes;
using Record = std::vector<uint8_t>;

class DamagedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineReset();
    path_ = dir_.File("sound.dat");
    const int16_t slot = testing::CreateCardFile(path_);
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i) {
      Record card = Card("c" + std::to_string(random() % 120), "text " + std::to_string(i));
      ASSERT_EQ(IsamAdd(slot, card.data(), 0), 0);
      addresses_.push_back(IsamCurrentRecord(slot));
    }
    for (int i = 0; i < 300; i += 7) {
      ASSERT_EQ(IsamGoto(slot, addresses_[i]), 0);
      ASSERT_EQ(IsamDelete(slot), 0);
    }
    ASSERT_EQ(IsamClose(slot), 0);
    EngineReset();
    sound_ = FileBytes(path_);
  }
  void TearDown() override { EngineReset(); }

  testing::TempDirectory dir_;
  std::string path_;
  std::vector<int32_t> addresses_;
  std::vector<uint8_t> sound_;
};

TEST_F(DamagedFileTest, ChangedRecordBytesAndAddressesOutsideDataBlocks) {
  const int32_t address = addresses_[1];
  std::vector<uint8_t> damaged = sound_;
  damaged[static_cast<std::size_t>(address >> 16) * 1536 + (address & 0xFFFF) + 16 + 40] ^= 0x20;
  WriteFileBytes(path_, damaged);

  int16_t slot = 0;
  ASSERT_EQ(IsamOpen(path_, slot), 0);
  Record read(kCardLength, 'u');
  EXPECT_EQ(IsamReadAt(slot, address, read.data(), 0), kStatusBadCrc);
  EXPECT_EQ(read, Record(kCardLength, 'u'));
  ASSERT_EQ(IsamGoto(slot, address), 0);  // physical order: no read
  EXPECT_EQ(IsamRead(slot, read.data(), 0), kStatusBadCrc);
  // Nor are its keys removed on the strength of damaged bytes.
  EXPECT_EQ(IsamDelete(slot), kStatusBadCrc);

  // Block 1 is the index directory, block 3 the index's first leaf.
  for (int32_t block : {1, 3}) {
    EXPECT_EQ(IsamReadAt(slot, MakeRecordAddress(block, 20), read.data(), 0), kStatusNotDataBlock)
        << block;
  }
  EXPECT_EQ(IsamReadAt(slot, MakeRecordAddress(60000, 20), read.data(), 0), kStatusBadBlock);
  EXPECT_EQ(read, Record(kCardLength, 'u'));
  ASSERT_EQ(IsamClose(slot), 0);
  // Only read: the file is as it was.
  EXPECT_EQ(FileBytes(path_), damaged);
}

// Counts in the header at the top of their range stay there: an add or a
// delete neither wraps them round nor drops the blocks they count.
TEST_F(DamagedFileTest, CountsAtTheirLimitDoNotWrap) {
  const std::string path = dir_.File("counts.dat");
  int16_t slot = testing::CreateCardFile(path);
  std::vector<int32_t> added;
  for (const char* id : {"a", "b", "c"}) {  // two slots a block: the second block is on the stack
    Record card = Card(id);
    ASSERT_EQ(IsamAdd(slot, card.data(), 0), 0);
    added.push_back(IsamCurrentRecord(slot));
  }
  ASSERT_EQ(IsamClose(slot), 0);
  EngineReset();
  std::vector<uint8_t> bytes = FileBytes(path);
  for (std::size_t at : {file_header::kFillCount, file_header::kRecordCount}) {
    for (int b = 0; b < 4; ++b)
      bytes[at + b] = b == 3 ? 0x7F : 0xFF;
  }
  WriteFileBytes(path, bytes);

  slot = 0;
  ASSERT_EQ(IsamOpen(path, slot), 0);
  ASSERT_EQ(IsamGoto(slot, added[0]), 0);
  ASSERT_EQ(IsamDelete(slot), 0);  // its full block goes back onto the stack
  EXPECT_EQ(IsamRecordCount(slot), INT32_MAX - 1);
  for (const char* id : {"d", "e", "f"}) {
    Record card = Card(id);
    ASSERT_EQ(IsamAdd(slot, card.data(), 0), 0);
    if (id[0] == 'd') {
      EXPECT_EQ(IsamCurrentRecord(slot), added[0]) << "the freed slot is reused";
    }
  }
  EXPECT_EQ(IsamRecordCount(slot), INT32_MAX);
  ASSERT_EQ(IsamClose(slot), 0);
}

// Copies of the sound file damaged at random: opens, walks both ways in
// both orders, finds, reads and the integrity check give statuses only.
TEST_F(DamagedFileTest, RandomDamageGivesStatusesOnly) {
  std::mt19937 random(20261222);
  const std::size_t blocks = sound_.size() / 1536;
  int opened = 0;
  for (int round = 0; round < 160; ++round) {
    std::vector<uint8_t> damaged = sound_;
    const int kind = round % 4;
    if (kind == 0) {
      // A few bytes anywhere.
      for (int i = 0; i < 1 + static_cast<int>(random() % 8); ++i) {
        damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
      }
    } else if (kind == 1) {
      // A block overwritten with noise, zeros or another block's bytes.
      const std::size_t block = 1 + random() % (blocks - 1);
      const std::size_t source = random() % blocks;
      const int fill = static_cast<int>(random() % 3);
      for (std::size_t i = 0; i < 1536; ++i) {
        damaged[block * 1536 + i] = fill == 0   ? static_cast<uint8_t>(random())
                                    : fill == 1 ? 0
                                                : sound_[source * 1536 + i];
      }
    } else if (kind == 2) {
      damaged.resize(random() % damaged.size());
    } else {
      // Links and counts: longs in the structures' headers.
      for (int i = 0; i < 3; ++i) {
        const std::size_t block = random() % blocks;
        const std::size_t at = block * 1536 + 2 + 4 * (random() % 8);
        const int32_t value = static_cast<int32_t>(random() % (blocks + 3)) - 1;
        for (int b = 0; b < 4; ++b)
          damaged[at + b] = static_cast<uint8_t>(value >> (8 * b));
      }
    }
    const std::string path = dir_.File("damaged" + std::to_string(round) + ".dat");
    WriteFileBytes(path, damaged);
    SCOPED_TRACE("round " + std::to_string(round));

    (void)testing::IntegrityFindings(path);
    int16_t slot = 0;
    const int16_t open_status = IsamOpen(path, slot);
    if (open_status != 0) {
      EXPECT_EQ(FileBytes(path), damaged) << "a failed open changed the file";
      continue;
    }
    ++opened;
    Record read(kCardLength);
    for (const char* index : {"", "id"}) {
      if (IsamSelectIndex(slot, index) != 0) continue;
      for (int direction = 0; direction < 2; ++direction) {
        if ((direction == 0 ? IsamFirst(slot) : IsamLast(slot)) != 0) continue;
        for (int step = 0; step < 400 && IsamCurrentRecord(slot) != 0; ++step) {
          (void)IsamRead(slot, read.data(), 0);
          if ((direction == 0 ? IsamNext(slot) : IsamPrev(slot)) != 0) break;
        }
      }
      for (int i = 0; i < 6; ++i) {
        Record key = Card("c" + std::to_string(random() % 130));
        (void)IsamFind(slot, key.data(), static_cast<int16_t>(i % 5));
        (void)IsamRead(slot, read.data(), 0);
        (void)IsamNext(slot);
      }
    }
    for (int i = 0; i < 10; ++i) {
      (void)IsamReadAt(slot, addresses_[random() % addresses_.size()], read.data(), 0);
      (void)IsamGoto(slot, addresses_[random() % addresses_.size()]);
    }
    (void)IsamRecordCount(slot);
    (void)IsamClose(slot);
    EngineReset();
  }
  EXPECT_GT(opened, 20);
}

}  // namespace
}  // namespace cardora::isam
