// Insert, split, duplicate chains, search and the index maintenance of adds
// and updates.
#include "isam/core/btree_insert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "isam/core/btree_node.h"
#include "isam/core/btree_search.h"
#include "isam/core/btree_test_support.h"
#include "isam/core/index_build.h"

namespace cardora::isam::core::testing {
namespace {

// The index covers field 0 only. Field 1, 8 bytes long, is in no key, so a test can change a
// record there without touching the index.
class BtreeInsertTest : public BtreeFile {
 protected:
  // One index with duplicates on a field of k bytes (200: 7 keys per node).
  void CreateWith(int32_t k, bool unique = false) {
    // The key length sets how many keys a node holds: a leaf takes (1536 - 32) / (k + 8), which is
    // 7 for k = 200 and 94 for k = 8. Long keys therefore split a leaf after a few adds, and short
    // ones keep a whole test in one leaf.
    FileSpec spec;
    spec.field_lengths = {k, 8};
    spec.indexes = {{"key", unique, 0}};
    Create(spec);
  }
  // Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value. A failed
  // add is reported with its key and the test goes on.
  int32_t AddOk(const std::string& key, const std::string& other = "") {
    int32_t address = 0;
    EXPECT_EQ(Add({key, other}, address), 0) << key;
    return address;
  }
  // Keeps the order in which Pairs delivers the addresses, which the duplicate tests rely on to
  // check the order of a chain.
  std::vector<int32_t> AddressesOf(const std::string& key) {
    std::vector<int32_t> out;
    // The pairs hold keys at full field length, so the short text has to be padded the same way
    // before it can compare equal. The string copies the bytes within this statement, so the
    // result of Key need not outlive it.
    const std::string padded(reinterpret_cast<const char*>(Key(key, spec_.field_lengths[0]).data()),
                             static_cast<size_t>(spec_.field_lengths[0]));
    for (const Pair& p : Pairs("key")) {
      if (p.key == padded) out.push_back(p.address);
    }
    return out;
  }
};

TEST_F(BtreeInsertTest, FirstKeyMakesARootLeaf) {
  CreateWith(200);
  // A root of 0 stands for an index without any node; the first insert has to create the leaf and
  // enter it as root.
  EXPECT_EQ(Root(), 0);
  AddOk("m");
  const int32_t root = Root();
  ASSERT_NE(root, 0);
  std::vector<uint8_t> n = ReadBlock(root);
  EXPECT_EQ(Get16(n.data(), 0), kBlockLeaf);
  EXPECT_EQ(Get16(n.data(), 14), 1);
  // The only node of the tree is also the first in the index's list of nodes.
  EXPECT_EQ(EntryLong(index_entry::kNodesFirst), root);
  EXPECT_EQ(Check(), "");
}

TEST_F(BtreeInsertTest, TheCapacityThKeySplitsTheLeafUnderANewRoot) {
  CreateWith(200);
  // After 32 header bytes each key needs 200 bytes, a 4-byte record address and a 4-byte duplicate
  // chain: 1504 / 208 = 7.
  const int32_t capacity = (1536 - 32) / (200 + 8);
  ASSERT_EQ(capacity, 7);
  const std::string keys = "abcdefg";
  // Six keys, a to f, leave the leaf one short of its capacity, so the tree must still have one
  // level. The split comes when the seventh key fills the leaf, not when an eighth finds no room.
  for (int i = 0; i < capacity - 1; ++i)
    AddOk(keys.substr(static_cast<size_t>(i), 1));
  EXPECT_EQ(Depth(), 1);
  AddOk("g");
  ASSERT_EQ(Depth(), 2);
  std::vector<uint8_t> root = ReadBlock(Root());
  EXPECT_EQ(Get16(root.data(), 0), kBlockBranch);
  EXPECT_EQ(Get16(root.data(), 14), 1);
  // The separator is the largest key of the left leaf, the third.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(root.data() + 32), 1), "c");
  // A branch entry is a 200-byte key and a 4-byte child, and the extra 4 bytes in 36 are for the
  // one child more than keys: 1500 / 204 = 7. The child array starts behind all 7 key slots, at 32
  // + 1400 = 1432, however few are in use.
  const int32_t branch_capacity = (1536 - 36) / (200 + 4);
  const int32_t left = Get32(root.data(), static_cast<size_t>(32 + branch_capacity * 200));
  const int32_t right = Get32(root.data(), static_cast<size_t>(32 + branch_capacity * 200 + 4));
  // 7 / 2 = 3, so a to c stay on the left and the other four, d to g, move right.
  EXPECT_EQ(Get16(ReadBlock(left).data(), 14), capacity / 2);
  EXPECT_EQ(Get16(ReadBlock(right).data(), 14), capacity - capacity / 2);
  EXPECT_EQ(Check(), "");

  // A key equal to the separator lies in the left subtree; a key just above
  // it leads right.
  Select("key");
  TreeSearchResult found;
  ASSERT_EQ(TreeSearch(Key("c", 200).data(), 0, found), 0);
  EXPECT_EQ(found.leaf, left);
  EXPECT_EQ(found.position, 3);
  EXPECT_EQ(found.compare, 0);
  EXPECT_EQ(found.path.levels, 2);
  // The entry is negative because the search stopped at root key 1 without passing it, so it went
  // down to the child left of that key.
  EXPECT_EQ(found.path.entry[0], -1);
  // "cc" is above the root's only key, so the path entry is +1 and the child is the one right of
  // it. That leaf begins with d, so the search stops at position 1 with a negative comparison.
  ASSERT_EQ(TreeSearch(Key("cc", 200).data(), 0, found), 0);
  EXPECT_EQ(found.leaf, right);
  EXPECT_EQ(found.position, 1);
  EXPECT_LT(found.compare, 0);
  EXPECT_EQ(found.path.entry[0], 1);
}

TEST_F(BtreeInsertTest, AKeyAlreadyInAUniqueIndexIsRefusedAndChangesNothing) {
  CreateWith(200, true);
  const int32_t first = AddOk("same");
  const int32_t counter = ChangeCounter();
  const std::vector<Pair> before = Pairs("key");
  int32_t address = 0;
  EXPECT_EQ(Add({"same", "other"}, address), kStatusDuplicateKey);
  EXPECT_EQ(ChangeCounter(), counter);
  EXPECT_TRUE(Pairs("key") == before);
  EXPECT_EQ(AddressesOf("same"), std::vector<int32_t>{first});
  EXPECT_EQ(Check(), "");
}

TEST_F(BtreeInsertTest, DuplicatesGoToTheFrontOfTheFirstGroup) {
  CreateWith(200);
  const int32_t r1 = AddOk("k");
  const int32_t r2 = AddOk("k");
  const int32_t r3 = AddOk("k");
  // The first address stays in the leaf's own address slot. The second opens the duplicate group
  // and later ones go in front of it, so the group reads r3, r2 and the key as a whole r1, r3, r2.
  EXPECT_EQ(AddressesOf("k"), (std::vector<int32_t>{r1, r3, r2}));
  EXPECT_EQ(Check(), "");
}

TEST_F(BtreeInsertTest, AFullChainStartsANewGroupInANewBlock) {
  CreateWith(8);
  // 1536-byte duplicate blocks: 4 group headers and 1394 bytes of data, room
  // for 348 addresses and 2 bytes.
  std::vector<int32_t> a;
  // The first of the 349 addresses goes into the leaf and the other 348 fill the group: 348 * 4 =
  // 1392 of 1394 bytes.
  for (int i = 0; i < 349; ++i)
    a.push_back(AddOk("A"));
  std::vector<uint8_t> leaf = ReadBlock(Root());
  const int32_t capacity = (1536 - 32) / (8 + 8);
  // The duplicate chains follow the 94 keys of 8 bytes and the 94 addresses of 4, so they start at
  // 32 + 94 * 12 = 1160. Slot 0 belongs to "A", the lowest key.
  const int32_t first_group = Get32(leaf.data(), static_cast<size_t>(32 + capacity * 12));
  const int32_t x = RecordAddressBlock(first_group);
  // The 2 bytes left over are too few for another 4-byte address.
  EXPECT_EQ(Get32(ReadBlock(x).data(), 10), 2);
  // Another key's chain cannot start in x: it gets a block of its own, y.
  AddOk("B");
  AddOk("B");
  leaf = ReadBlock(Root());
  const int32_t y =
      RecordAddressBlock(Get32(leaf.data(), static_cast<size_t>(32 + capacity * 12 + 4)));
  EXPECT_NE(y, x);
  // The next A starts a second group in a new block, though y has room.
  const int32_t last = AddOk("A");
  std::vector<uint8_t> xb = ReadBlock(x);
  const size_t h = static_cast<size_t>(RecordAddressOffset(first_group));
  // The long at offset 6 of a group header links to the next group; 0 would end the chain.
  const int32_t second_group = Get32(xb.data(), h + 6);
  ASSERT_NE(second_group, 0);
  const int32_t z = RecordAddressBlock(second_group);
  EXPECT_NE(z, x);
  EXPECT_NE(z, y);
  std::vector<uint8_t> zb = ReadBlock(z);
  const size_t g = static_cast<size_t>(RecordAddressOffset(second_group));
  EXPECT_EQ(Get32(zb.data(), g + 0), first_group);  // Back
  EXPECT_EQ(Get16(zb.data(), g + 26), 1);           // ChainPosition
  // The expected order is the leaf's address, then the first group from newest to oldest, then the
  // only address of the second group.
  std::vector<int32_t> want{a[0]};
  // Stops at 1 because a[0] is already in the list; a condition of i >= 0 would hold for any
  // unsigned i.
  for (size_t i = a.size() - 1; i >= 1; --i)
    want.push_back(a[i]);
  want.push_back(last);
  EXPECT_EQ(AddressesOf("A"), want);
  EXPECT_EQ(Check(), "");
}

TEST_F(BtreeInsertTest, TheChangeCounterSkips0x80000000) {
  CreateWith(8);
  // One more than 0x7FFFFFFF would be 0x80000000, the value a cursor carries when it must find its
  // place again. The counter has to step over it to 0x80000001, or such a cursor would look up to
  // date.
  ASSERT_EQ(WriteLongAt(BlockPosition(1) + 10 + index_entry::kChangeCounter, 0x7FFFFFFF), 0);
  AddOk("a");
  EXPECT_EQ(static_cast<uint32_t>(ChangeCounter()), 0x80000001u);
  AddOk("b");
  EXPECT_EQ(static_cast<uint32_t>(ChangeCounter()), 0x80000002u);
}

TEST_F(BtreeInsertTest, NodeSearchModes) {
  CreateWith(8);
  Select("key");
  // Builds the leaf by hand in the block buffer, where NodeSearch looks. Four equal keys do not
  // come from inserts, as equal keys share one slot, but they show where each mode stops.
  uint8_t* n = BlockBuffer();
  std::memset(n, 0, 1536);
  WriteWord(n, node::kType, kBlockLeaf);
  for (int i = 0; i < 4; ++i)
    std::memcpy(NodeKey(n, i), Key("same", 8).data(), 8);
  NodeCountsSet(n, 4);
  struct Case {
    const char* key;
    int16_t mode;
    int16_t position;
    int sign;
  };
  // Mode 2 passes over equal keys and ends on the last with c = 0.
  for (const Case& c : {Case{"same", 2, 4, 0}, Case{"same", 0, 1, 0}, Case{"samf", 0, 4, 1},
                        Case{"samd", 2, 1, -1}}) {
    int16_t position = 0;
    int16_t compare = 0;
    ASSERT_EQ(NodeSearch(Key(c.key, 8).data(), c.mode, position, compare), 0);
    EXPECT_EQ(position, c.position) << c.key << " mode " << c.mode;
    EXPECT_EQ((compare > 0) - (compare < 0), c.sign) << c.key << " mode " << c.mode;
  }
  // Any type other than leaf or branch must be refused before the counts or keys are looked at.
  WriteWord(n, node::kType, kBlockData);
  int16_t position = 0;
  int16_t compare = 0;
  EXPECT_EQ(NodeSearch(Key("same", 8).data(), 0, position, compare), kStatusBadBlock);
}

TEST_F(BtreeInsertTest, KeyCompareReportsThePartialStopSegment) {
  // Both segments are one byte long, ascending and marked PartialStop. A difference in the first
  // gives 10 * 1 + 1 = 11 and in the second 10 * 2 + 1 = 21, with the sign of the comparison. "bc"
  // against "ab" gives 11 because the comparison ends at the first such segment.
  std::vector<KeySegmentDef> segments(2);
  segments[0] = {0, 1, 14, 0, 1};
  segments[1] = {1, 1, 14, 0, 1};
  struct Case {
    const char* a;
    const char* b;
    int16_t want;
  };
  for (const Case& c :
       {Case{"ab", "ab", 0}, Case{"ab", "bb", -11}, Case{"ab", "ac", -21}, Case{"bc", "ab", 11}}) {
    EXPECT_EQ(KeyCompareSegments(segments, reinterpret_cast<const uint8_t*>(c.a),
                                 reinterpret_cast<const uint8_t*>(c.b)),
              c.want)
        << c.a << " " << c.b;
  }
  // Descending turns the -1 of "a" against "b" into 1. Without PartialStop the value is not
  // scaled, and the second segment is equal, so plain 1 remains.
  segments[0].descending = 1;
  segments[0].partial_stop = 0;
  EXPECT_EQ(KeyCompareSegments(segments, reinterpret_cast<const uint8_t*>("ab"),
                               reinterpret_cast<const uint8_t*>("bb")),
            1);
  // A type above 15 makes every comparison "greater".
  segments[0] = {0, 2, 16, 0, 0};
  segments.resize(1);
  EXPECT_GT(KeyCompareSegments(segments, reinterpret_cast<const uint8_t*>("ab"),
                               reinterpret_cast<const uint8_t*>("ab")),
            0);
}

TEST_F(BtreeInsertTest, UpdatesReKeyOnlyIndexesWhoseKeyChanged) {
  CreateWith(8);
  const int32_t address = AddOk("a", "x");
  const int32_t counter = ChangeCounter();
  const std::vector<uint8_t> old_record = Record({"a", "x"});
  const std::vector<uint8_t> same_key = Record({"a", "y"});
  // Only field 1 differs, so the key bytes are equal and the index is left alone, its counter
  // included.
  EXPECT_EQ(IndexUpdateAll(old_record.data(), same_key.data(), address), 0);
  EXPECT_EQ(ChangeCounter(), counter);
  const std::vector<uint8_t> new_key = Record({"b", "y"});
  EXPECT_EQ(IndexUpdateAll(same_key.data(), new_key.data(), address), 0);
  // Taking the old key out and putting the new one in advance the counter by one each.
  EXPECT_EQ(ChangeCounter(), counter + 2);
  EXPECT_TRUE(AddressesOf("a").empty());
  EXPECT_EQ(AddressesOf("b"), std::vector<int32_t>{address});
  EXPECT_EQ(static_cast<uint32_t>(Engine().cursor_state.change_counter_seen), 0x80000000u);

  // A change in a PartialStop segment is refused before anything is written.
  ASSERT_EQ(WriteWordAt(BlockPosition(1) + 10 + 64 + key_segment::kPartialStop, 1), 0);
  const std::vector<uint8_t> third = Record({"c", "y"});
  EXPECT_EQ(IndexUpdateAll(new_key.data(), third.data(), address), kStatusPartialStop);
  EXPECT_EQ(AddressesOf("b"), std::vector<int32_t>{address});
}

TEST_F(BtreeInsertTest, IndexBuildInsertsEveryRecordInPhysicalOrder) {
  CreateWith(8);
  std::vector<int32_t> stored;
  // i % 37 spreads 300 records over 37 keys, 8 or 9 to a key, so the build has to make duplicate
  // chains as well as plain entries.
  for (int i = 0; i < 300; ++i)
    stored.push_back(StoreRecord(Record({std::to_string(i % 37), ""})));
  ASSERT_EQ(IndexBuild(1, "key"), 0);
  EXPECT_EQ(Pairs("key").size(), stored.size());
  EXPECT_EQ(Check(), "");
  // Building again starts from an empty index.
  ASSERT_EQ(IndexBuild(1, "key"), 0);
  EXPECT_EQ(Pairs("key").size(), stored.size());
  EXPECT_EQ(Check(), "");
  // A write lock set in the file header makes the build give up with the busy status.
  ASSERT_EQ(WriteWordAt(file_header::kWriteLock, 1), 0);
  EXPECT_EQ(IndexBuild(1, "key"), kStatusBusy);
}

TEST_F(BtreeInsertTest, FirstAndLastPlaceTheCursor) {
  CreateWith(8);
  Select("key");
  int32_t address = -1;
  // An empty index is no error: the status is 0, the address is 0, and the beginning or end of
  // file flag tells the caller.
  ASSERT_EQ(TreeFirstLast(false, address), 0);
  EXPECT_EQ(address, 0);
  EXPECT_EQ(Engine().file_state.beginning_of_file, kTrue);
  ASSERT_EQ(TreeFirstLast(true, address), 0);
  EXPECT_EQ(Engine().file_state.end_of_file, kTrue);

  const int32_t a = AddOk("a");
  AddOk("z");
  const int32_t z2 = AddOk("z");
  AddOk("z");
  Select("key");
  ASSERT_EQ(TreeFirstLast(false, address), 0);
  EXPECT_EQ(address, a);
  EXPECT_EQ(Engine().cursor_state.leaf_position, 1);
  // The last key's last record is the last address of its chain's last group.
  ASSERT_EQ(TreeFirstLast(true, address), 0);
  // The second "z" is the last record because the first is in the leaf and the third went in front
  // of it in the group. Its group holds two addresses, 8 bytes, so the last one starts at byte 4.
  EXPECT_EQ(address, z2);
  EXPECT_EQ(Engine().cursor_state.leaf_position, 2);
  EXPECT_NE(Engine().cursor_state.dup_group, 0);
  EXPECT_EQ(Engine().cursor_state.group_data_pos, 4);
}

TEST_F(BtreeInsertTest, MinKeysCanBeSetOnlyOnAnEmptyIndex) {
  CreateWith(200);
  // The capacity is 7, so values from 3 to 6 are allowed. The tests below try 2 and 7, which lie
  // just outside, and then 6.
  const int32_t capacity = (1536 - 36) / (200 + 4);
  EXPECT_EQ(IndexSetMinKeys("key", static_cast<int16_t>(capacity / 2 - 1)), kStatusNoRecord);
  EXPECT_EQ(IndexSetMinKeys("key", static_cast<int16_t>(capacity)), kStatusNoRecord);
  EXPECT_EQ(IndexSetMinKeys("nothing", 4), kStatusNoSuchIndex);
  EXPECT_EQ(IndexSetMinKeys("KEY", static_cast<int16_t>(capacity - 1)), 0);
  // MinKeys is a 16-bit word, while EntryLong reads 32 bits, so the upper half has to be masked
  // off.
  EXPECT_EQ(EntryLong(index_entry::kMinKeys) & 0xFFFF, capacity - 1);
  AddOk("a");
  // The value 3 lies in the allowed range; it is refused because the index now has a root.
  EXPECT_EQ(IndexSetMinKeys("key", static_cast<int16_t>(capacity / 2)), kStatusNoRecord);
}

}  // namespace
}  // namespace cardora::isam::core::testing
