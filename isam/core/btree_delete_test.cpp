// Delete and rebalance, and clearing and dropping an index.
#include "isam/core/btree_delete.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "isam/core/btree_test_support.h"
#include "isam/core/index_build.h"

namespace cardora::isam::core::testing {
namespace {

// The fixture works on a file with a single index, "key", which allows duplicates. Many checks
// read node bytes straight from the blocks, so they test what was written and not what the tree
// code reports. LeafKeys and Child assume the layout of 200-byte keys and fit only tests that call
// CreateWith(200).
class BtreeDeleteTest : public BtreeFile {
 protected:
  // Keys of 200 bytes: 7 per leaf, a leaf needs 3.
  void CreateWith(int32_t k) {
    FileSpec spec;
    spec.field_lengths = {k};
    spec.indexes = {{"key", false, 0}};
    Create(spec);
  }
  int32_t AddOk(const std::string& key) {
    int32_t address = 0;
    EXPECT_EQ(Add({key}, address), 0) << key;
    addresses_[address] = key;
    return address;
  }
  // Rebuilds the record from the key AddOk noted for this address, because the index finds its key
  // through the record's bytes. The record is dropped only after its key has left the index; when
  // that fails the record stays stored, so no entry outlives it.
  int16_t Remove(int32_t address) {
    std::vector<uint8_t> r = Record({addresses_[address]});
    const int16_t status = IndexDeleteAll(r.data(), address);
    if (status == 0) DropRecord(address);
    return status;
  }
  // The keys of a leaf, first letters only.
  std::string LeafKeys(int32_t block) {
    std::vector<uint8_t> n = ReadBlock(block);
    std::string out;
    for (int i = 0; i < Get16(n.data(), 14); ++i) {
      const uint8_t* key = n.data() + 32 + 200 * i;
      // Stops at the first '.', which fills up short keys, so a test key must not contain a dot
      // itself.
      for (int c = 0; c < 200 && key[c] != '.'; ++c)
        out += static_cast<char>(key[c]);
      out += ' ';
    }
    return out;
  }
  int32_t Child(int32_t branch, int slot) {
    // The child pointers follow the room for 7 keys: slot 0 is at 32 + 1400 = 1432, slot 1 at
    // 1436.
    return Get32(ReadBlock(branch).data(), static_cast<size_t>(32 + 7 * 200 + 4 * slot));
  }
  std::vector<int32_t> FreeList() {
    std::vector<int32_t> out;
    // The link to the next free block is at byte 2. The limit of 100 ends the walk even if damaged
    // links form a ring.
    for (int32_t b = HeaderLong(file_header::kFreeHead); b != 0 && out.size() < 100;
         b = Get32(ReadBlock(b).data(), 2)) {
      out.push_back(b);
    }
    return out;
  }
  std::map<int32_t, std::string> addresses_;
};

TEST_F(BtreeDeleteTest, DeletingTheOnlyKeyEmptiesTheIndex) {
  CreateWith(200);
  const int32_t r = AddOk("a");
  const int32_t root = Root();
  const int32_t counter = ChangeCounter();
  ASSERT_EQ(Remove(r), 0);
  EXPECT_EQ(Root(), 0);
  EXPECT_EQ(EntryLong(index_entry::kNodesFirst), 0);
  EXPECT_EQ(FreeList(), std::vector<int32_t>{root});
  EXPECT_EQ(ChangeCounter(), counter + 1);
  EXPECT_EQ(Check(), "");
}

// r1 is held in the leaf itself, r2 and r3 in the key's chain. The chain gives r3 before r2, so r3
// is the address that moves up into the leaf.
TEST_F(BtreeDeleteTest, DeletingTheLeafsOwnRecordPromotesTheFirstDuplicate) {
  CreateWith(200);
  const int32_t r1 = AddOk("k");
  const int32_t r2 = AddOk("k");
  const int32_t r3 = AddOk("k");
  ASSERT_EQ(Remove(r1), 0);
  std::vector<Pair> pairs = Pairs("key");
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].address, r3);  // now the leaf's own record
  EXPECT_EQ(pairs[1].address, r2);
  EXPECT_EQ(Check(), "");
  ASSERT_EQ(Remove(r2), 0);
  ASSERT_EQ(Remove(r3), 0);
  EXPECT_EQ(Root(), 0);
  EXPECT_EQ(Check(), "");
}

TEST_F(BtreeDeleteTest, AnEmptiedMiddleGroupLeavesTheChainAroundIt) {
  CreateWith(8);
  // 348 addresses fill a group's 1536-byte block: the chain of "A" gets a
  // first group (after the leaf's own record), a second and a third.
  std::vector<int32_t> a;
  for (int i = 0; i < 1 + 348 + 348 + 1; ++i)
    a.push_back(AddOk("A"));
  // (1536 - 32) / 16 = 94 keys per leaf. Keys (94 * 8) and record pointers (94 * 4) come before
  // the chain slots, so the chain of the first key is at 32 + 94 * 12 = 1160.
  const int32_t capacity = (1536 - 32) / (8 + 8);
  const size_t chain_slot = static_cast<size_t>(32 + capacity * 12);
  const int32_t first = Get32(ReadBlock(Root()).data(), chain_slot);
  // A group's link to the next group is at byte 6 of its header, the link back at byte 0.
  auto next_of = [&](int32_t group) {
    return Get32(ReadBlock(RecordAddressBlock(group)).data(),
                 static_cast<size_t>(RecordAddressOffset(group)) + 6);
  };
  const int32_t middle = next_of(first);
  const int32_t last = next_of(middle);
  ASSERT_NE(last, 0);
  ASSERT_EQ(next_of(last), 0);
  // The middle group holds a[349..696]; empty it.
  for (size_t i = 349; i < 697; ++i)
    ASSERT_EQ(Remove(a[i]), 0) << i;
  EXPECT_EQ(Get32(ReadBlock(Root()).data(), chain_slot), first);
  EXPECT_EQ(next_of(first), last);
  EXPECT_EQ(Get32(ReadBlock(RecordAddressBlock(last)).data(),
                  static_cast<size_t>(RecordAddressOffset(last))),
            first);  // Back
  // Its header is cleared; the block stays with the index.
  std::vector<uint8_t> mb = ReadBlock(RecordAddressBlock(middle));
  EXPECT_EQ(Get16(mb.data(), 0), kBlockDuplicates);
  for (size_t i = 0; i < 32; ++i) {
    ASSERT_EQ(mb[static_cast<size_t>(RecordAddressOffset(middle)) + i], 0);
  }
  // Of the 698 addresses 348 are gone: the leaf's own record and the two outer groups keep 350.
  EXPECT_EQ(Pairs("key").size(), 1u + 348u + 1u);
  EXPECT_EQ(Check(), "");
}

TEST_F(BtreeDeleteTest, APairThatIsNotThereIsRefused) {
  CreateWith(200);
  const int32_t r = AddOk("a");
  AddOk("b");
  const int32_t counter = ChangeCounter();
  Select("key");
  // TreeDelete takes the address from the engine and the index from the selection, so both are set
  // by hand here.
  Engine().current_record_address = r;
  EXPECT_EQ(TreeDelete(Key("b", 200).data()), kStatusNoRecord);  // b is not r's key
  EXPECT_EQ(TreeDelete(Key("c", 200).data()), kStatusNoRecord);
  EXPECT_EQ(ChangeCounter(), counter);
  EXPECT_EQ(Check(), "");
}

TEST_F(BtreeDeleteTest, ALeafBelowTheMinimumBorrowsFromItsLeftSiblingFirst) {
  CreateWith(200);
  std::map<std::string, int32_t> r;
  // The seventh key splits a leaf into 3 and 4: "g" gives a b c | d e f g, and "j" gives d e f | g
  // h i j. "bb" comes last to lift the left leaf to four keys, one more than it needs.
  for (const char* k : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "bb"})
    r[k] = AddOk(k);
  const int32_t root = Root();
  ASSERT_EQ(Get16(ReadBlock(root).data(), 14), 2);
  const int32_t left = Child(root, 0);
  const int32_t middle = Child(root, 1);
  const int32_t right = Child(root, 2);
  ASSERT_EQ(LeafKeys(left), "a b bb c ");
  ASSERT_EQ(LeafKeys(middle), "d e f ");
  ASSERT_EQ(LeafKeys(right), "g h i j ");
  // Both siblings have more than 3 keys; the left one gives.
  ASSERT_EQ(Remove(r["e"]), 0);
  // Without "e" the middle leaf has 2 keys and the left one 4; of these 6 the left keeps (6 + 1) /
  // 2 = 3, so "c" moves over.
  EXPECT_EQ(LeafKeys(left), "a b bb ");
  EXPECT_EQ(LeafKeys(middle), "c d f ");
  EXPECT_EQ(LeafKeys(right), "g h i j ");
  // The separator is the largest key of the leaf on its left, so it changes from "c" to "bb".
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ReadBlock(root).data() + 32), 2), "bb");
  EXPECT_EQ(Check(), "");
}

TEST_F(BtreeDeleteTest, TwoSmallLeavesMergeAndTheRootGivesWayToItsOnlyChild) {
  CreateWith(200);
  std::map<std::string, int32_t> r;
  for (const char* k : {"a", "b", "c", "d", "e", "f", "g"})
    r[k] = AddOk(k);
  const int32_t root = Root();
  const int32_t left = Child(root, 0);
  const int32_t right = Child(root, 1);
  // This leaves d e f, exactly the minimum of 3, so the tree keeps its shape.
  ASSERT_EQ(Remove(r["g"]), 0);
  EXPECT_EQ(Root(), root);
  const size_t free_before = FreeList().size();
  // Now 2 keys remain and the left leaf, with 3, has none to spare. Together they make 5, below
  // the capacity of 7, so the leaves can merge.
  ASSERT_EQ(Remove(r["e"]), 0);
  // The right leaf went into the left one; the root without keys gave way.
  EXPECT_EQ(Root(), left);
  EXPECT_EQ(LeafKeys(left), "a b c d f ");
  EXPECT_EQ(Get32(ReadBlock(left).data(), 10), 0);  // Parent
  std::vector<int32_t> free = FreeList();
  EXPECT_EQ(free.size(), free_before + 2);
  EXPECT_NE(std::find(free.begin(), free.end(), right), free.end());
  EXPECT_NE(std::find(free.begin(), free.end(), root), free.end());
  EXPECT_EQ(Get16(ReadBlock(right).data(), 0), kBlockFree);
  EXPECT_EQ(Check(), "");
}

TEST_F(BtreeDeleteTest, ClearingAndDroppingAnIndex) {
  CreateWith(8);
  // 23 different keys with 8 or 9 records each, so clearing has duplicate groups to free as well
  // as nodes.
  for (int i = 0; i < 200; ++i)
    AddOk(std::to_string(i % 23));
  const size_t free_before = FreeList().size();
  // A cursor has the index selected: refused.
  ASSERT_EQ(WriteWordAt(BlockPosition(1) + 10 + index_entry::kUsers, 1), 0);
  EXPECT_EQ(IndexClear("key"), kStatusBusy);
  EXPECT_EQ(IndexDrop("key"), kStatusBusy);
  ASSERT_EQ(WriteWordAt(BlockPosition(1) + 10 + index_entry::kUsers, 0), 0);
  EXPECT_EQ(IndexClear("nothing"), kStatusNoSuchIndex);
  // An index that still has blocks cannot be dropped.
  EXPECT_EQ(IndexDrop("key"), kStatusNoRecord);

  // The name is given in capitals to show that letter case does not matter in finding the index.
  ASSERT_EQ(IndexClear("KEY"), 0);
  EXPECT_EQ(Root(), 0);
  EXPECT_EQ(EntryLong(index_entry::kNodesFirst), 0);
  EXPECT_EQ(EntryLong(index_entry::kNodesLast), 0);
  EXPECT_GT(FreeList().size(), free_before + 2);
  // Building again from the stored records shows that clearing took away only the index: all 200
  // pairs return.
  ASSERT_EQ(IndexBuild(1, "key"), 0);
  EXPECT_EQ(Pairs("key").size(), 200u);
  EXPECT_EQ(Check(), "");

  ASSERT_EQ(IndexClear("key"), 0);
  ASSERT_EQ(IndexDrop("key"), 0);
  EXPECT_EQ(HeaderLong(file_header::kIndexCount) & 0xFFFF, 0);
  std::vector<uint8_t> dir = ReadBlock(1);
  // With the only entry gone, everything after the 10 header bytes is free again: 1526 bytes.
  EXPECT_EQ(Get32(dir.data(), 6), 1536 - 10);
  for (int i = 10; i < 1536; ++i)
    ASSERT_EQ(dir[static_cast<size_t>(i)], 0) << i;
  spec_.indexes.clear();
  EXPECT_EQ(Check(), "");
}

}  // namespace
}  // namespace cardora::isam::core::testing
