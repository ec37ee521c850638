// The integrity check: a sound file has no findings and is left as it was;
// each kind of damage is found and named with its block; random damage never
// makes the check crash or hang.
#include "isam/core/integrity_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "isam/core/btree_delete.h"
#include "isam/core/btree_test_support.h"

namespace cardora::isam::core::testing {
namespace {

// The geometry is worked out by hand: a leaf has a 32-byte head and 8 more bytes beside each key,
// so (1536 - 32) / 208 gives 7. A branch holds one child more than it has keys, hence 36 instead
// of 32, and also gets 7.
constexpr int32_t kBlock = 1536;
constexpr int32_t kKey = 200;
constexpr int32_t kLeafCapacity = (kBlock - 32) / (kKey + 8);    // 7
constexpr int32_t kBranchCapacity = (kBlock - 36) / (kKey + 4);  // 7

// Builds one file with duplicate keys for all the tests below, which damage copies of its bytes
// and let the check read the result from disk.
class IntegrityCheckTest : public BtreeFile {
 protected:
  void SetUp() override {
    BtreeFile::SetUp();
    FileSpec spec;
    spec.field_lengths = {kKey};
    spec.indexes = {{"key", false, 0}};
    Create(spec);
    // The 150 records carry only 50 keys, "100" to "149", so each key gets three records and with
    // them a duplicate group.
    for (int i = 0; i < 150; ++i) {
      int32_t address = 0;
      ASSERT_EQ(Add({std::to_string(100 + i % 50)}, address), 0);
    }
    // A tree of three levels guarantees that the root is a branch and that the first leaf has a
    // neighbour, which the damage cases rely on.
    ASSERT_GE(Depth(), 3);
    sound_ = Raw();
  }

  std::vector<uint8_t> Raw() const {
    std::ifstream in(path_, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  void WriteRaw(const std::vector<uint8_t>& bytes) const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // Block 0 is the header, so At(1, 10) is byte 1546 of the file.
  static size_t At(int32_t block, size_t offset) {
    return static_cast<size_t>(block) * kBlock + offset;
  }
  static int32_t Long(const std::vector<uint8_t>& b, int32_t block, size_t offset) {
    return Get32(b.data(), At(block, offset));
  }
  // Descends by the first child pointer. The pointers start after room for all 7 keys, at 32 + 7 *
  // 200 = 1432, however many keys the branch holds. The loop has no bound, so it is meant for
  // undamaged bytes.
  static int32_t FirstLeaf(const std::vector<uint8_t>& b, int32_t root) {
    int32_t block = root;
    while (Get16(b.data(), At(block, 0)) == kBlockBranch) {
      block = Long(b, block, static_cast<size_t>(32 + kBranchCapacity * kKey));
    }
    return block;
  }

  // The file's bytes before any damage; every case starts from a copy, so that damages never add
  // up.
  std::vector<uint8_t> sound_;
};

TEST_F(IntegrityCheckTest, ASoundFileHasNoFindingsAndIsNotChanged) {
  IntegrityReport report;
  ASSERT_EQ(IntegrityCheck(path_, report), 0);
  EXPECT_TRUE(report.Clean()) << report.Text();
  EXPECT_EQ(report.recordCount, 150);
  ASSERT_EQ(report.keysPerIndex.size(), 1u);
  // Counts pairs of key and record, not distinct keys: 50 keys with three records each give 150.
  EXPECT_EQ(report.keysPerIndex[0], 150);
  EXPECT_EQ(Raw(), sound_);
}

// Runs a table of single damages, each with the block and a piece of the text that a finding must
// have. The offsets are written as numbers, apart from the engine's layout names, so a changed
// layout shows up here.
TEST_F(IntegrityCheckTest, EachDamageIsFoundWithItsBlock) {
  const int32_t root = Root();
  const int32_t leaf = FirstLeaf(sound_, root);
  const int32_t next_leaf = Long(sound_, leaf, 22);
  const int32_t data = HeaderLong(file_header::kDataTail);
  // A leaf keeps three arrays, each sized for full capacity: keys from 32, record addresses from
  // 1432 and duplicate chains from 1460.
  const size_t leaf_records = static_cast<size_t>(32 + kLeafCapacity * kKey);
  const size_t leaf_chains = leaf_records + 4 * kLeafCapacity;
  // The chain of the leaf's first key. It cannot be 0, since that key has three records, and the
  // group cases below need a real group to damage.
  const int32_t group = Long(sound_, leaf, leaf_chains);
  ASSERT_NE(group, 0);
  // Blocks are numbered from 0, so the count is also the number of the first block appended at the
  // end.
  const int32_t blocks = static_cast<int32_t>(sound_.size() / kBlock);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    // A value of 0 accepts a finding in whatever block, which suits both the header cases and the
    // separator case.
    int32_t block;
    const char* finding;
  };
  const std::vector<Case> cases = {
      {"two keys swapped",
       [&](auto& b) {
         // Exchanges the keys at 32 and 232, which leaves the leaf's first two keys in falling
         // order.
         std::swap_ranges(b.begin() + At(leaf, 32), b.begin() + At(leaf, 32 + kKey),
                          b.begin() + At(leaf, 32 + kKey));
       },
       leaf, "is not above key"},
      {"a wrong Parent", [&](auto& b) { Put32(b, At(leaf, 10), 0); }, leaf, "Parent 0 should be"},
      {"a broken leaf chain", [&](auto& b) { Put32(b, At(leaf, 22), 0); }, leaf,
       "NextLeaf 0 should be"},
      {"a back link of the leaf chain", [&](auto& b) { Put32(b, At(next_leaf, 18), 0); }, next_leaf,
       "PrevLeaf 0 should be"},
      {"a KeyCount beyond capacity", [&](auto& b) { Put16(b, At(root, 14), 100); }, root,
       "KeyCount 100"},
      {"a PointerCount that does not fit", [&](auto& b) { Put16(b, At(leaf, 16), 1); }, leaf,
       "PointerCount"},
      {"a record's data", [&](auto& b) { b[At(data, 20 + 16 + 5)] ^= 1; }, data,
       "does not match its CRC-32"},
      {"a group's CRC",
       [&](auto& b) {
         Put32(b,
               At(RecordAddressBlock(group), static_cast<size_t>(RecordAddressOffset(group)) + 18),
               1);
       },
       RecordAddressBlock(group), "does not match its CRC-32"},
      {"RecordCount", [&](auto& b) { Put32(b, 142, Get32(b.data(), 142) + 1); }, 0, "RecordCount"},
      {"FreeCount", [&](auto& b) { Put32(b, 110, Get32(b.data(), 110) + 1); }, 0,
       "free list counts"},
      {"a block of no structure",
       [&](auto& b) {
         b.resize(b.size() + kBlock, 0);
         Put16(b, At(blocks, 0), kBlockLeaf);
       },
       blocks, "belongs to no structure"},
      {"a separator below its left subtree",
       [&](auto& b) { std::fill(b.begin() + At(root, 32), b.begin() + At(root, 32 + kKey), '0'); },
       0, "separator"},
      {"a record listed twice",
       [&](auto& b) { Put32(b, At(leaf, leaf_records + 4), Long(b, leaf, leaf_records)); }, leaf,
       "differs from the key of its record"},
      {"a block in two lists", [&](auto& b) { Put32(b, 106, leaf); }, leaf,
       "also belongs to the free list"},
      {"a circle in the index's block list", [&](auto& b) { Put32(b, At(leaf, 2), leaf); }, leaf,
       "runs in a circle"},
      {"a unique index with a chain", [&](auto& b) { b[At(1, 10 + 34)] = 0; }, leaf,
       "unique index with a duplicate chain"},
      {"a group's data beyond its block by a negative FreeBytes",
       [&](auto& b) {
         // The offset 4000 lies past the 1536-byte block, yet a used area reckoned as block size
         // less FreeBytes would reach 101536 and seem to contain it.
         const int32_t g = RecordAddressBlock(group);
         Put32(b, At(g, 10), -100000);
         Put32(b, At(g, static_cast<size_t>(RecordAddressOffset(group)) + 14), 4000);
       },
       RecordAddressBlock(group), "has its data outside the used area"},
      {"a changed tag", [&](auto& b) { b[20] ^= 1; }, 0, "is not this engine's"},
      {"a reserved header byte", [&](auto& b) { b[160] = 1; }, 0,
       "reserved header bytes 154..191 are not zero"},
      {"an index serial number above the file's last",
       [&](auto& b) { Put32(b, At(1, 10 + 57), Long(b, 0, 150) + 1); }, 1,
       "is above the file's last one"},
      {"a reserved index entry byte", [&](auto& b) { b[At(1, 10 + 62)] = 1; }, 1,
       "reserved entry bytes 61..63 are not zero"},
      {"an empty data block that no list holds",
       [&](auto& b) {
         // Appends a data block that is well formed in itself, so that its absence from the lists
         // is what the check has to notice.
         const size_t at = b.size();
         b.resize(at + kBlock, 0);
         Put16(b, at, kBlockData);
         Put32(b, at + 14, 20);
         constexpr int32_t kSlot = kKey + 16;
         // Gives (1536 - 20) / 216 = 7 slots, the last one from 1316 to 1532.
         constexpr int32_t kSlots = (kBlock - 20) / kSlot;
         for (int32_t i = 0; i < kSlots; ++i) {
           // Chains the slots as 20, 236 and so on up to 1316, which ends the chain with -1; the
           // second -1 marks each slot as free.
           Put32(b, at + 20 + i * kSlot, i + 1 < kSlots ? 20 + (i + 1) * kSlot : -1);
           Put32(b, at + 20 + i * kSlot + 4, -1);
         }
       },
       static_cast<int32_t>(sound_.size() / kBlock), "empty data block that no list holds"},
      {"a key length near the long's limit",
       [&](auto& b) {
         // Lengths this close to 2^31 overflow a 32-bit sum such as key length + 8. The check must
         // still see that too few keys fit, and not work with a wrapped size.
         Put32(b, 84, 0x7FFFFFFF);
         Put32(b, At(1, 10 + 37), 0x7FFFFFFE);
         Put32(b, At(1, 10 + 64 + 4), 0x7FFFFFFE);
       },
       1, "fewer than 4 keys fit a node"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = sound_;
    c.damage(bytes);
    WriteRaw(bytes);
    IntegrityReport report;
    // Damage is reported through findings while the status stays 0; another status would mean that
    // the file was not checked.
    ASSERT_EQ(IntegrityCheck(path_, report), 0) << c.what;
    bool found = false;
    for (const IntegrityFinding& f : report.findings) {
      // One damage can cause several findings, so it is enough that one of them matches both block
      // and text.
      const bool block_matches = c.block == 0 || f.block == c.block;
      found = found || (block_matches && f.text.find(c.finding) != std::string::npos);
    }
    EXPECT_TRUE(found) << c.what << ": want block " << c.block << " \"" << c.finding << "\", got\n"
                       << report.Text();
    EXPECT_EQ(Raw(), bytes) << c.what << ": the check changed the file";
  }
}

// Each finding says what it is about, so that a program can tell its user
// what the damage means: a record, an index (by its name), the file's
// bookkeeping of its blocks, the header.
TEST_F(IntegrityCheckTest, FindingsSayWhatTheyAreAbout) {
  const int32_t leaf = FirstLeaf(sound_, Root());
  const int32_t data = HeaderLong(file_header::kDataTail);
  const struct {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    IntegrityArea area;
    const char* index;
  } cases[] = {
      {"a record's data", [&](auto& b) { b[At(data, 20 + 16 + 5)] ^= 1; }, IntegrityArea::kRecords,
       ""},
      {"a wrong Parent", [&](auto& b) { Put32(b, At(leaf, 10), 0); }, IntegrityArea::kIndex, "key"},
      {"FreeCount", [&](auto& b) { Put32(b, 110, Get32(b.data(), 110) + 1); },
       IntegrityArea::kSpace, ""},
      {"a changed tag", [&](auto& b) { b[20] ^= 1; }, IntegrityArea::kHeader, ""},
  };
  // Looks at the first finding only, so these cases also depend on the order in which the check
  // reports. The index name must be empty outside kIndex.
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = sound_;
    c.damage(bytes);
    WriteRaw(bytes);
    IntegrityReport report;
    ASSERT_EQ(IntegrityCheck(path_, report), 0) << c.what;
    ASSERT_FALSE(report.Clean()) << c.what;
    EXPECT_EQ(report.findings[0].area, c.area) << c.what << ": " << report.Text();
    EXPECT_EQ(report.findings[0].index, c.index) << c.what;
  }
}

TEST_F(IntegrityCheckTest, ARecordThatNoIndexListsIsFound) {
  // Stores the record without adding its key to the index. Exactly one finding is expected, so the
  // record count and the block lists must still agree with the new record.
  const int32_t address = StoreRecord(Record({"lonely"}));
  IntegrityReport report;
  ASSERT_EQ(IntegrityCheck(path_, report), 0);
  ASSERT_EQ(report.findings.size(), 1u) << report.Text();
  EXPECT_EQ(report.findings[0].block, RecordAddressBlock(address));
  EXPECT_NE(report.findings[0].text.find("missing from the index"), std::string::npos);
}

TEST_F(IntegrityCheckTest, RandomDamageNeverCrashesOrHangs) {
  // The fixed seed makes each run produce the same damage, so a failing round can be repeated.
  std::mt19937 random(11);
  for (int round = 0; round < 150; ++round) {
    std::vector<uint8_t> bytes = sound_;
    const int flips = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < flips; ++i) {
      // Mostly in block headers and node counts, where links live.
      const size_t block = random() % (bytes.size() / kBlock);
      // Three of four hits fall in the first 40 bytes of a block, the rest anywhere in it.
      const size_t offset = random() % 4 == 0 ? random() % kBlock : random() % 40;
      // The new byte may equal the old one, which is why no round demands a finding.
      bytes[block * kBlock + offset] = static_cast<uint8_t>(random());
    }
    // Every tenth round also cuts 0 to 1535 bytes off the end, which can leave the last block
    // incomplete.
    if (round % 10 == 0) bytes.resize(bytes.size() - random() % kBlock);
    WriteRaw(bytes);
    IntegrityReport report;
    const int16_t status = IntegrityCheck(path_, report);
    EXPECT_TRUE(status == 0 || status == -4);
    EXPECT_EQ(Raw(), bytes);
  }
  IntegrityReport report;
  EXPECT_EQ(IntegrityCheck(dir_.File("missing.dat"), report), -4);
  // A file that cannot be opened leaves a finding as well, so a caller that looks only at Clean()
  // does not take it for sound.
  EXPECT_FALSE(report.Clean());
}

// Has no SetUp of its own, so the test creates a file with its own field type and index.
class IntegrityCheckTextKeyTest : public BtreeFile {};

TEST_F(IntegrityCheckTextKeyTest, RecordsWhoseKeysDifferOnlyInLetterCaseShareTheirKey) {
  // Text keys compared without regard to case: the three records are one key
  // of the duplicates index, stored with the bytes of the first.
  FileSpec spec;
  spec.field_type = 15;
  spec.indexes = {{"dups", false, 0}};
  Create(spec);
  std::vector<int32_t> addresses;
  for (const char* text : {"abc", "ABC", "Abc"}) {
    int32_t address = 0;
    ASSERT_EQ(Add({text}, address), 0);
    addresses.push_back(address);
  }
  ASSERT_EQ(Pairs("dups").size(), 3u);
  EXPECT_EQ(Check(), "");
  // Deleting the record whose bytes the key holds promotes one that differs.
  Select("dups");
  // The index entry goes before the record, so that the index does not name a dropped record when
  // Check runs.
  ASSERT_EQ(IndexDeleteAll(Record({"abc"}).data(), addresses[0]), 0);
  DropRecord(addresses[0]);
  EXPECT_EQ(Check(), "");
}

}  // namespace
}  // namespace cardora::isam::core::testing
