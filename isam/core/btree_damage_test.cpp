// Tree operations on a damaged file end with a status: no crash, no endless
// walk, whatever bytes of the index's blocks are wrong.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "isam/core/btree_delete.h"
#include "isam/core/btree_insert.h"
#include "isam/core/btree_search.h"
#include "isam/core/btree_test_support.h"
#include "isam/core/index_build.h"
#include "isam/services/service_state.h"

namespace cardora::isam::core::testing {
namespace {

class BtreeDamageTest : public BtreeFile {};

TEST_F(BtreeDamageTest, OperationsOnDamagedTreesEndWithAStatus) {
  FileSpec spec;
  spec.field_lengths = {200};
  spec.indexes = {{"key", false, 0}};
  Create(spec);
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> records;
  for (int i = 0; i < 120; ++i) {
    int32_t address = 0;
    ASSERT_EQ(Add({std::to_string(100 + i % 40)}, address), 0);
    records.emplace_back(address, Record({std::to_string(100 + i % 40)}));
  }
  std::ifstream in(path_, std::ios::binary);
  const std::vector<uint8_t> sound((std::istreambuf_iterator<char>(in)), {});
  in.close();
  const size_t blocks = sound.size() / 1536;
  std::mt19937 random(5);
  int failures = 0;
  for (int round = 0; round < 120; ++round) {
    std::vector<uint8_t> bytes = sound;
    for (int i = 0, n = 1 + static_cast<int>(random() % 12); i < n; ++i) {
      // Blocks of the tree and of the duplicate groups, node headers most.
      const size_t block = 2 + random() % (blocks - 2);
      const size_t offset = random() % 3 == 0 ? random() % 1536 : random() % 32;
      bytes[block * 1536 + offset] = static_cast<uint8_t>(random());
    }
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    Select("key");
    const auto& [address, record] = records[random() % records.size()];
    int16_t statuses[5] = {};
    int32_t found = 0;
    statuses[0] = IndexDeleteAll(record.data(), address);
    statuses[1] = IndexInsertAll(record.data(), address);
    Select("key");
    statuses[2] = TreeFirstLast(random() % 2 == 0, found);
    TreeSearchResult result;
    statuses[3] = TreeSearch(Key("123", 200).data(), 2, result);
    statuses[4] = IndexBuild(1, "key");
    for (int16_t s : statuses)
      failures += s != 0;
    // Every lock an operation took is given back, whatever it met.
    ASSERT_EQ(services::LockModeGet(), services::kLockModeRange);
    int held = 0;
    for (const auto& lock : services::detail::State().locks)
      held += lock.handle != 0;
    EXPECT_EQ(held, 0) << "round " << round;
  }
  // Most damage is noticed by one operation or another.
  EXPECT_GT(failures, 0);
}

// A key of 200 bytes in blocks of 1536: seven keys to a leaf.
constexpr int32_t kKey = 200;
constexpr size_t kLeafChains = 32 + 7 * (kKey + 4);

std::vector<uint8_t> WholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

TEST_F(BtreeDamageTest, DamagedGroupLinksAreRefusedBeforeAnythingIsWritten) {
  // A key with one duplicate: one group holding one address. Emptying the
  // group writes its neighbours' links at the offsets its Back and Next
  // name; offsets outside any group header are refused and nothing changes.
  const std::vector<std::pair<const char*, size_t>> cases = {{"Back", 0}, {"Next", 6}};
  for (const auto& [what, field] : cases) {
    FileSpec spec;
    spec.field_lengths = {kKey};
    Create(spec);
    int32_t first = 0;
    int32_t second = 0;
    ASSERT_EQ(Add({"100"}, first), 0);
    ASSERT_EQ(Add({"100"}, second), 0);
    const int32_t group = Get32(ReadBlock(Root()).data(), kLeafChains);
    ASSERT_NE(group, 0);
    std::vector<uint8_t> block = ReadBlock(RecordAddressBlock(group));
    Put32(block, static_cast<size_t>(RecordAddressOffset(group)) + field,
          MakeRecordAddress(RecordAddressBlock(group), 0xFFF0));
    WriteBlock(RecordAddressBlock(group), block);
    const std::vector<uint8_t> before = WholeFile(path_);
    EXPECT_EQ(IndexDeleteAll(Record({"100"}).data(), second), kStatusBadBlock) << what;
    EXPECT_TRUE(WholeFile(path_) == before) << what << ": the file changed";
    TearDown();
    SetUp();
  }
}

TEST_F(BtreeDamageTest, ADuplicateBlockWithAnImpossibleFreeByteCountTakesNoNewGroup) {
  // A new chain starts in the first duplicate block with room; one whose
  // FreeBytes exceeds its data area would place the group before the block.
  FileSpec spec;
  spec.field_lengths = {kKey};
  Create(spec);
  int32_t address = 0;
  ASSERT_EQ(Add({"100"}, address), 0);
  ASSERT_EQ(Add({"100"}, address), 0);
  ASSERT_EQ(Add({"200"}, address), 0);
  const int32_t group = Get32(ReadBlock(Root()).data(), kLeafChains);
  std::vector<uint8_t> block = ReadBlock(RecordAddressBlock(group));
  Put32(block, 10, 0x7FFFFFF0);  // FreeBytes
  WriteBlock(RecordAddressBlock(group), block);
  const std::vector<Pair> before = Pairs("key");
  EXPECT_EQ(Add({"200"}, address), kStatusBadBlock);
  EXPECT_TRUE(Pairs("key") == before);
}

TEST_F(BtreeDamageTest, AParentNamingOneLeafTwiceIsNotMergedWithItself) {
  // Seven ascending keys split the leaf into 100..102 and 103..106; the root
  // is then damaged so that its second child is the first leaf again. A key
  // taken out of that leaf leaves it below the minimum beside "itself".
  FileSpec spec;
  spec.field_lengths = {kKey};
  spec.indexes = {{"key", true, 0}};
  Create(spec);
  std::vector<int32_t> addresses;
  for (int i = 0; i < 7; ++i) {
    int32_t address = 0;
    ASSERT_EQ(Add({std::to_string(100 + i)}, address), 0);
    addresses.push_back(address);
  }
  const int32_t root = Root();
  std::vector<uint8_t> bytes = ReadBlock(root);
  ASSERT_EQ(Get16(bytes.data(), 0), kBlockBranch);
  const size_t children = 32 + 7 * kKey;  // BranchCapacity 7
  Put32(bytes, children + 4, Get32(bytes.data(), children));
  WriteBlock(root, bytes);
  const std::vector<uint8_t> before = WholeFile(path_);
  EXPECT_NE(IndexDeleteAll(Record({"101"}).data(), addresses[1]), 0);
  EXPECT_TRUE(WholeFile(path_) == before) << "the file changed";
}

TEST_F(BtreeDamageTest, ALastGroupWhoseDataRunsPastTheLongsLimitGivesAStatus) {
  FileSpec spec;
  spec.field_lengths = {kKey};
  Create(spec);
  int32_t address = 0;
  ASSERT_EQ(Add({"100"}, address), 0);
  ASSERT_EQ(Add({"100"}, address), 0);
  const int32_t group = Get32(ReadBlock(Root()).data(), kLeafChains);
  std::vector<uint8_t> block = ReadBlock(RecordAddressBlock(group));
  const size_t header = static_cast<size_t>(RecordAddressOffset(group));
  Put32(block, header + 10, 0x7FFFFFF0);  // DataStart
  Put32(block, header + 14, 0x7FFFFFF0);  // DataLength
  WriteBlock(RecordAddressBlock(group), block);
  Select("key");
  int32_t found = 0;
  EXPECT_NE(TreeFirstLast(true, found), 0);
  EXPECT_EQ(found, 0);
}

TEST_F(BtreeDamageTest, ALeafLinkNamingADataBlockIsNotWrittenThrough) {
  // The only leaf's NextLeaf names the data block; the split that the
  // seventh key causes would set that block's PrevLeaf.
  FileSpec spec;
  spec.field_lengths = {kKey};
  spec.indexes = {{"key", true, 0}};
  Create(spec);
  for (int i = 0; i < 6; ++i) {
    int32_t address = 0;
    ASSERT_EQ(Add({std::to_string(100 + i)}, address), 0);
  }
  const int32_t leaf = Root();
  const int32_t data = HeaderLong(file_header::kDataTail);
  std::vector<uint8_t> bytes = ReadBlock(leaf);
  ASSERT_EQ(Get16(bytes.data(), 0), kBlockLeaf);
  Put32(bytes, 22, data);
  WriteBlock(leaf, bytes);
  const std::vector<uint8_t> record = Record({"106"});
  const int32_t address = StoreRecord(record);
  const std::vector<uint8_t> data_before = ReadBlock(data);
  EXPECT_NE(IndexInsertAll(record.data(), address), 0);
  EXPECT_TRUE(ReadBlock(data) == data_before) << "the data block was written";
}

}  // namespace
}  // namespace cardora::isam::core::testing
