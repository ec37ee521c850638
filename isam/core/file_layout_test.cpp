#include "isam/core/file_layout.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace cardora::isam::core {
namespace {

// The card record: fields of 6, 25 and 525 bytes, one planned index.
constexpr int32_t kCardRecordLength = 6 + 25 + 525;

struct SizeCase {
  int32_t request;
  int32_t expected;
};

TEST(BlockSizeChooseTest, CardRecordRequests) {
  const SizeCase cases[] = {
      {-1, 1536},      // the minimum: the node need of 1456 rounded up
      {0, 48640},      // best fit: 85 slots of 572 bytes exactly
      {1000, 1536},    // rounded to 1024, then raised to the minimum
      {1537, 2048},    // rounded up to the next multiple of 512
      {20000, 20480},  // inside the range: only rounded
      {60000, 48640},  // above the best fit: lowered to it
      {-7, 1536},      // other negative requests: raised to the minimum
  };
  for (const SizeCase& c : cases) {
    EXPECT_EQ(BlockSizeChoose(kCardRecordLength, 3, 1, c.request), c.expected)
        << "request " << c.request;
  }
  EXPECT_EQ(SlotsPerBlock(1536, kCardRecordLength), 2);
  EXPECT_EQ(SlotsPerBlock(48640, kCardRecordLength), 85);
  EXPECT_EQ((48640 - 20) % SlotSize(kCardRecordLength), 0);
}

TEST(BlockSizeChooseTest, NeverBelowNodeNeedAndHonoursEachNeed) {
  struct Definition {
    int32_t record_length, fields, indexes, minimum;
  } cases[] = {
      {0, 0, 0, 1536},                           // nothing at all: the node need alone
      {1, 1, 0, 1536},      {2000, 2, 0, 2048},  // one slot + block header: 2036
      {1500, 2, 0, 1536},                        // 1516 + 20 = 1536 exactly
      {1501, 2, 0, 2048},                        // one byte more no longer fits one slot
      {10, 40, 0, 2560},                         // 40 descriptors: 40 x 48 + 192 = 2112
      {10, 1, 20, 3072},                         // 20 planned indexes: 20 x 144 + 10 = 2890
      {64988, 1, 0, 65024},                      // the largest slot that fits the largest block
  };
  for (const Definition& d : cases) {
    const int32_t minimum = BlockSizeChoose(d.record_length, d.fields, d.indexes, -1);
    EXPECT_EQ(minimum, d.minimum) << "record length " << d.record_length;
    const int32_t best = BlockSizeChoose(d.record_length, d.fields, d.indexes, 0);
    EXPECT_GE(best, minimum);
    EXPECT_LE(best, kLargestBlockSize);
    EXPECT_EQ(best % kBlockSizeUnit, 0);
    // Whatever the size, block 0 holds every descriptor and a data block a slot.
    EXPECT_LE(d.fields, DescriptorsInHeader(minimum));
    EXPECT_GE(SlotsPerBlock(minimum, d.record_length), 1);
  }
}

TEST(BlockSizeChooseTest, NoSizeForDefinitionsThatCannotFit) {
  EXPECT_EQ(BlockSizeChoose(64989, 1, 0, -1), 0);  // slot + block header exceed 65024
  EXPECT_EQ(BlockSizeChoose(65520, 1, 0, 0), 0);   // slot need above 65535
  EXPECT_EQ(BlockSizeChoose(10, 1, 500, -1), 0);   // directory need above 65535
  EXPECT_EQ(BlockSizeChoose(-1, 1, 0, -1), 0);
}

TEST(BlockSizeChooseTest, BestFitPrefersTheSmallerSizeOnEqualWaste) {
  // Slots of 492 bytes waste nothing in 512-byte blocks (below the minimum)
  // and next in 63488-byte ones; every size between wastes something.
  EXPECT_EQ(BlockSizeChoose(476, 1, 0, 0), 63488);
  // Slots of 1024 bytes waste 492 bytes in every size of 1536 + k x 1024
  // and more in the others: the smallest of the tied sizes wins.
  EXPECT_EQ(BlockSizeChoose(1008, 1, 0, 0), 1536);
  // Slots of 19 bytes fill 9216, 18944, 28672, ... exactly: the first wins.
  EXPECT_EQ(BlockSizeChoose(3, 1, 0, 0), 9216);
}

TEST(FileLayoutTest, DupGroupsPerBlock) {
  const struct {
    int32_t block_size, groups;
  } cases[] = {{512, 1}, {639, 1}, {640, 2}, {1024, 3}, {1536, 4}, {2048, 6}, {65024, 203}};
  for (const auto& c : cases) {
    EXPECT_EQ(DupGroupsPerBlock(c.block_size), c.groups) << c.block_size;
  }
  // A new duplicate block of 1536 bytes: 4 headers from 14, data from 142.
  EXPECT_EQ(DupDataAreaOffset(1536), 14 + 4 * 32);
  EXPECT_EQ(DupBlockInitialFreeBytes(1536), 1536 - 14 - 4 * 32);
}

TEST(FileLayoutTest, LittleEndianAccessors) {
  uint8_t bytes[8] = {};
  WriteLong(bytes, 1, -2);
  EXPECT_EQ(bytes[1], 0xFE);
  EXPECT_EQ(bytes[2], 0xFF);
  EXPECT_EQ(bytes[4], 0xFF);
  EXPECT_EQ(bytes[5], 0x00);
  EXPECT_EQ(ReadLong(bytes, 1), -2);
  WriteWord(bytes, 5, 0x1234);
  EXPECT_EQ(bytes[5], 0x34);
  EXPECT_EQ(bytes[6], 0x12);
  WriteWord(bytes, 6, 0xFFFF);  // a block number above 32767 survives as unsigned
  EXPECT_EQ(ReadUnsignedWord(bytes, 6), 0xFFFF);
  EXPECT_EQ(ReadWord(bytes, 6), -1);
}

TEST(FileLayoutTest, RecordAddressesAndNodeGeometry) {
  const int32_t address = MakeRecordAddress(65535, 20);
  EXPECT_EQ(RecordAddressBlock(address), 65535);
  EXPECT_EQ(RecordAddressOffset(address), 20);
  EXPECT_EQ(RecordSlotPosition(address, 65024), int64_t{65535} * 65024 + 20);
  EXPECT_EQ(MakeRecordAddress(3, 592), 3 * 65536 + 592);

  // Key of 6 bytes in 1536-byte blocks.
  EXPECT_EQ(BranchCapacity(1536, 6), 150);
  EXPECT_EQ(BranchChildOffset(1536, 6), 32 + 150 * 6);
  EXPECT_EQ(LeafCapacity(1536, 6), 107);  // 1504 / 14
  EXPECT_EQ(LeafRecordOffset(1536, 6), 32 + 107 * 6);
  EXPECT_EQ(LeafDupOffset(1536, 6), 32 + 107 * 10);
  EXPECT_EQ(IndexEntrySize(1), 80);

  EXPECT_EQ(ChangeCounterNext(kChangeCounterStart), INT32_MIN + 1);
  EXPECT_EQ(ChangeCounterNext(INT32_MAX), INT32_MIN + 1);
  EXPECT_EQ(ChangeCounterNext(-1), 0);
}

}  // namespace
}  // namespace cardora::isam::core
