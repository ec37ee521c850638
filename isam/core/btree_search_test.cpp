/*
 * Checks NodeSearchIn against LinearSearch, a plain walk over the keys of a node. The
 * parameterized test sets segments, key length and capacities in the engine's shared index_params,
 * builds sorted nodes in memory, and asks both searches for the same keys in modes 0 and 2.
 * KeyCompare takes its segments from that shared state, so they must be set before keys are sorted
 * or searched. A separate test covers blocks that NodeSearchIn must refuse.
 */
#include "isam/core/btree_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "isam/core/engine_state.h"
#include "isam/core/file_layout.h"
#include "isam/core/status_codes.h"

namespace cardora::isam::core {
namespace {

// The walk from the first key that the node search stands for.
void LinearSearch(const uint8_t* node, const uint8_t* key, int16_t mode, int16_t& position,
                  int16_t& compare) {
  const IndexParams& p = Engine().index_params;
  const int16_t count = ReadWord(node, node::kKeyCount);
  int16_t at = 1;
  int16_t c = 0;
  while (true) {
    if (at > count) {
      // c still holds the comparison with the last key. With three keys all below the search key,
      // the walk ends at 4 and reports position 3 with a positive compare.
      at = count;
      break;
    }
    c = KeyCompare(key, node + NodeKeyOffset(at - 1, p.key_length));
    // Mode 2 walks past equal keys, so it stops at the first greater one; the other mode stops at
    // the first equal key.
    if (c < 0 || (c == 0 && mode != 2)) break;
    ++at;
  }
  // An empty node has no key to compare with, so the answer is fixed at position 1, compare -1.
  if (count == 0) {
    at = 1;
    c = -1;
  }
  position = at;
  compare = c;
}

// name becomes part of the test's name, so it must be unique and use only characters that
// GoogleTest accepts there.
struct SegmentsCase {
  const char* name;
  std::vector<KeySegmentDef> segments;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const SegmentsCase& c, std::ostream* os) {
  *os << c.name;
}

class NodeSearchTest : public ::testing::TestWithParam<SegmentsCase> {
 protected:
  void SetUp() override { EngineReset(); }
  void TearDown() override { EngineReset(); }
};

// Random nodes of keys in the index's order, with equal keys (letters that
// differ only in case compare equal), descending segments and segments that
// report where they differ: the halving finds the position and comparison
// the walk finds, in both modes, for keys in the node and between them.
TEST_P(NodeSearchTest, FindsWhatTheWalkFromTheFirstKeyFinds) {
  IndexParams& p = Engine().index_params;
  p.segments = GetParam().segments;
  p.key_length = 0;
  for (const KeySegmentDef& s : p.segments)
    p.key_length += s.length;
  constexpr int32_t kBlock = 1536;
  p.leaf_capacity = LeafCapacity(kBlock, p.key_length);
  p.branch_capacity = BranchCapacity(kBlock, p.key_length);
  std::mt19937 random(7);
  auto random_key = [&] {
    std::vector<uint8_t> key(static_cast<std::size_t>(p.key_length));
    for (uint8_t& b : key) {
      // Three letters in two cases make equal keys frequent, both byte for byte and by case alone.
      static const char kLetters[] = "aAbBcC";
      b = static_cast<uint8_t>(kLetters[random() % 6]);
    }
    return key;
  };
  std::vector<uint8_t> node(kBlock);
  for (int round = 0; round < 400; ++round) {
    const int16_t type = round % 2 == 0 ? kBlockLeaf : kBlockBranch;
    const int32_t capacity = type == kBlockLeaf ? p.leaf_capacity : p.branch_capacity;
    // The count stays within 0..capacity; round 0 gives an empty leaf.
    const auto count = static_cast<int16_t>(round % (capacity + 1));
    std::vector<std::vector<uint8_t>> keys;
    for (int16_t i = 0; i < count; ++i)
      keys.push_back(random_key());
    // A binary search needs this order. Only the sign counts here, so the larger values of a
    // partial stop sort just as well.
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
      return KeyCompare(a.data(), b.data()) < 0;
    });
    std::fill(node.begin(), node.end(), 0);
    WriteWord(node.data(), node::kType, type);
    WriteWord(node.data(), node::kKeyCount, count);
    for (int16_t i = 0; i < count; ++i) {
      std::memcpy(node.data() + NodeKeyOffset(i, p.key_length), keys[i].data(), keys[i].size());
    }
    for (int probe = 0; probe < 20; ++probe) {
      // Seven of the 20 probes take a stored key. The count test comes first, so an empty node
      // never leads to a remainder by zero.
      const std::vector<uint8_t> key =
          count > 0 && probe % 3 == 0 ? keys[random() % keys.size()] : random_key();
      for (const int16_t mode : {int16_t{0}, int16_t{2}}) {
        int16_t position = 0;
        int16_t compare = 0;
        int16_t expected_position = 0;
        int16_t expected_compare = 0;
        ASSERT_EQ(NodeSearchIn(node.data(), key.data(), mode, position, compare), 0);
        LinearSearch(node.data(), key.data(), mode, expected_position, expected_compare);
        ASSERT_EQ(position, expected_position) << "round " << round << " mode " << mode;
        ASSERT_EQ(compare, expected_compare) << "round " << round << " mode " << mode;
      }
    }
  }
}

// The last two numbers of a segment are the descending and partial stop flags, -1 for on. In
// PartialStops a difference in the second segment compares as +-21.
INSTANTIATE_TEST_SUITE_P(
    Keys, NodeSearchTest,
    ::testing::Values(
        SegmentsCase{"OneTextSegment", {{0, 4, kFieldTypeText, 0, 0}}},
        SegmentsCase{"CaseMattering", {{0, 3, 14, 0, 0}}},
        SegmentsCase{"DescendingSecond", {{0, 2, kFieldTypeText, 0, 0}, {2, 2, 14, -1, 0}}},
        SegmentsCase{"PartialStops",
                     {{0, 1, kFieldTypeText, 0, -1}, {1, 2, kFieldTypeText, 0, -1}}},
        SegmentsCase{"AllDescending",
                     {{0, 2, kFieldTypeText, -1, 0}, {2, 1, kFieldTypeText, -1, 0}}},
        SegmentsCase{"ATypeThatNeverCompares", {{0, 2, kFieldTypeText, 0, 0}, {2, 2, 20, 0, 0}}}),
    [](const ::testing::TestParamInfo<SegmentsCase>& info) { return info.param.name; });

TEST(NodeSearchOutcomeTest, ABlockThatIsNoNodeOrHasTooManyKeysIsRefused) {
  EngineReset();
  IndexParams& p = Engine().index_params;
  p.segments = {{0, 4, kFieldTypeText, 0, 0}};
  p.key_length = 4;
  p.leaf_capacity = LeafCapacity(1536, 4);
  std::vector<uint8_t> node(1536, 0);
  int16_t position = 0;
  int16_t compare = 0;
  const uint8_t key[4] = {'a', 'b', 'c', 'd'};
  WriteWord(node.data(), node::kType, kBlockData);
  EXPECT_EQ(NodeSearchIn(node.data(), key, 0, position, compare), kStatusBadBlock);
  WriteWord(node.data(), node::kType, kBlockLeaf);
  // One key over the capacity is the smallest count that must be refused.
  WriteWord(node.data(), node::kKeyCount, p.leaf_capacity + 1);
  EXPECT_EQ(NodeSearchIn(node.data(), key, 0, position, compare), kStatusNoRecord);
  EngineReset();
}

}  // namespace
}  // namespace cardora::isam::core
