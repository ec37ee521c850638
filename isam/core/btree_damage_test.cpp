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

namespace cardora::isam::testing {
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
  }
  // Most damage is noticed by one operation or another.
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace cardora::isam::testing
