// Writes that fail half-way through a tree change: every insert and delete of
// a run is first tried with its first, second, third ... write failing, and
// after each failure the file must pass the integrity check and the index
// must hold exactly what it held before.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "isam/core/btree_delete.h"
#include "isam/core/btree_insert.h"
#include "isam/core/btree_test_support.h"
#include "isam/services/file_services.h"
#include "isam/services/service_state.h"

namespace cardora::isam::core::testing {
namespace {

class BtreeFaultTest : public BtreeFile {
 protected:
  // Runs op with write number k failing (k = 1, 2, ...) until it succeeds;
  // prepare runs (without failures) before each try, undo after each failed
  // one, before the file is checked. Returns the number of failing steps.
  template <typename Prepare, typename Op, typename Undo>
  int EveryStepFails(const std::vector<Pair>& before, Prepare prepare, Op op, Undo undo) {
    for (int k = 1; k < 200; ++k) {
      prepare();
      int writes = 0;
      services::FileWriteFaultSet([&] { return ++writes == k ? int16_t{29} : int16_t{0}; });
      const int16_t status = op();
      services::FileWriteFaultSet(nullptr);
      if (writes < k) {
        EXPECT_EQ(status, 0) << "without a failing write, step " << k;
        return k - 1;
      }
      EXPECT_NE(status, 0) << "write " << k << " failed but the change reported success";
      int held = 0;
      for (const auto& lock : services::detail::State().locks)
        held += lock.handle != 0;
      EXPECT_EQ(held, 0) << "locks kept after write " << k << " failed";
      undo();
      const std::string findings = Check();
      EXPECT_EQ(findings, "") << "after write " << k << " failed";
      EXPECT_TRUE(Pairs("dups") == before) << "after write " << k << " failed";
      if (!findings.empty()) return k;
    }
    ADD_FAILURE() << "the change never succeeded";
    return 0;
  }
};

TEST_F(BtreeFaultTest, FailedWritesLeaveTheIndexAsItWas) {
  // Keys of 368 bytes: four per node, so splits and merges reach the root
  // often; a small key space gives duplicate chains.
  FileSpec spec;
  spec.field_lengths = {368};
  spec.indexes = {{"dups", false, 0}};
  Create(spec);
  std::mt19937 random(7);
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> stored;
  int steps = 0;
  for (int op = 0; op < 160; ++op) {
    const bool insert = stored.empty() || op < 90 || random() % 3 == 0;
    const std::vector<Pair> before = Pairs("dups");
    if (insert) {
      const std::string text = std::to_string(1000 + random() % 40);
      std::vector<uint8_t> r = Record({text});
      int32_t address = 0;
      // A failed add gives its record back, as the record operations do.
      steps += EveryStepFails(
          before, [&] { address = StoreRecord(r); },
          [&] { return IndexInsertAll(r.data(), address); }, [&] { DropRecord(address); });
      stored.emplace_back(address, r);
      ASSERT_EQ(Check(), "") << "op " << op;
    } else {
      const size_t pick = random() % stored.size();
      const auto [address, r] = stored[pick];
      steps += EveryStepFails(
          before, [] {}, [&] { return IndexDeleteAll(r.data(), address); }, [] {});
      DropRecord(address);
      stored.erase(stored.begin() + static_cast<std::ptrdiff_t>(pick));
      ASSERT_EQ(Check(), "") << "op " << op;
    }
    if (HasFailure()) return;
  }
  EXPECT_GE(Depth(), 3);
  EXPECT_GT(steps, 500);
}

TEST_F(BtreeFaultTest, AnUpdateInLetterCaseThatFailsKeepsTheRecordIndexed) {
  // Keys equal by comparison but other in bytes are taken out and put back
  // in; a failing write at any step must leave the record under its key.
  FileSpec spec;
  spec.field_type = 15;
  spec.field_lengths = {368};
  spec.indexes = {{"ids", true, 0}};
  Create(spec);
  std::vector<int32_t> addresses;
  for (int i = 0; i < 12; ++i) {
    int32_t address = 0;
    ASSERT_EQ(Add({"key" + std::to_string(10 + i)}, address), 0);
    addresses.push_back(address);
  }
  const std::vector<uint8_t> old_record = Record({"key15"});
  const std::vector<uint8_t> new_record = Record({"KEY15"});
  const int32_t address = addresses[5];
  for (int k = 1; k < 200; ++k) {
    int writes = 0;
    services::FileWriteFaultSet([&] { return ++writes == k ? int16_t{29} : int16_t{0}; });
    const int16_t status = IndexUpdateAll(old_record.data(), new_record.data(), address);
    services::FileWriteFaultSet(nullptr);
    if (writes < k) {
      EXPECT_EQ(status, 0);
      break;
    }
    EXPECT_NE(status, 0);
    int listed = 0;
    for (const Pair& pair : Pairs("ids"))
      listed += pair.address == address;
    EXPECT_EQ(listed, 1) << "after write " << k << " failed";
    EXPECT_EQ(Check(), "") << "after write " << k << " failed";
    if (HasFailure()) return;
  }
  const std::vector<Pair> pairs = Pairs("ids");
  ASSERT_EQ(pairs.size(), 12u);
  EXPECT_EQ(pairs[5].key.substr(0, 5), "KEY15");
}

}  // namespace
}  // namespace cardora::isam::core::testing
