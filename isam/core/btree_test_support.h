// Test fixture for the B-tree tests: a database file written byte by byte
// (header, one field per key part, the index directory), attached to slot 1
// of the engine, with a small record store that adds and deletes records in
// data blocks the way the format lays them out, and a reader that lists an
// index's (key, record) pairs in leaf-chain order straight from the file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "isam/core/attached_file_test_support.h"
#include "isam/core/btree_insert.h"
#include "isam/core/btree_search.h"
#include "isam/core/engine_state.h"
#include "isam/core/file_context.h"
#include "isam/core/file_layout.h"
#include "isam/core/integrity_check.h"
#include "isam/core/little_endian_test_support.h"
#include "isam/core/status_codes.h"
#include "isam/services/crc32.h"
#include "isam/services/file_services.h"
#include "isam/services/services.h"
#include "isam/services/test_support.h"

namespace cardora::isam::core::testing {

// Create gives each index a single segment that covers the whole of this field.
struct IndexSpec {
  std::string name;
  bool unique = false;
  int32_t field = 0;  // the record field (0-based) the key is made of
};

struct FileSpec {
  int32_t block_size = 1536;
  std::vector<int32_t> field_lengths{8};  // fields of type 14, in record order
  int16_t field_type = 14;
  std::vector<IndexSpec> indexes{{"key", false, 0}};
};

// Create must run before the other helpers, since they take block size, record length and field
// offsets from what it stores in the members. Select then makes an index current for the engine
// calls that work on one. The record store keeps no copy of blocks or header values: each helper
// reads them from the file and writes them back.
class BtreeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineReset();
    ASSERT_FALSE(dir_.path().empty());
    path_ = dir_.File("tree.dat");
  }
  void TearDown() override { EngineReset(); }

  // Writes the file: block 0 and the directory in block 1, then attaches it.
  void Create(const FileSpec& spec) {
    spec_ = spec;
    const int32_t bs = spec.block_size;
    // Whatever is not set below stays 0, including each index's root, so the indexes start empty.
    std::vector<uint8_t> bytes(static_cast<size_t>(bs) * 2, 0);
    Put32(bytes, 6, bs);
    // The tag every file of this engine carries.
    std::memcpy(bytes.data() + 16, kVersionBanner, sizeof kVersionBanner - 1);
    int32_t record_length = 0;
    std::vector<int32_t> offsets;
    for (size_t f = 0; f < spec.field_lengths.size(); ++f) {
      // Field descriptors take 48 bytes each from offset 192, so a block of 1536 has room for at
      // most 28 fields.
      const size_t d = 192 + 48 * f;
      const std::string name = "f" + std::to_string(f);
      std::memcpy(bytes.data() + d, name.data(), name.size());
      Put32(bytes, d + 30, spec.field_lengths[f]);
      Put16(bytes, d + 34, spec.field_type);
      // A field starts where the ones before it end: lengths 8 and 4 give offsets 0 and 8 and a
      // record length of 12.
      offsets.push_back(record_length);
      record_length += spec.field_lengths[f];
    }
    record_length_ = record_length;
    offsets_ = offsets;
    Put32(bytes, 84, record_length);
    Put16(bytes, 88, static_cast<int32_t>(spec.field_lengths.size()));
    Put32(bytes, 146, bs / 320);
    Put32(bytes, 100, 1);
    Put16(bytes, 104, static_cast<int32_t>(spec.indexes.size()));
    const size_t dir = static_cast<size_t>(bs);
    Put16(bytes, dir, 2);
    // Entries start at byte 10 and take 80 bytes each; Pairs and EntryLong count on the same
    // spacing.
    size_t at = 10;
    for (const IndexSpec& ix : spec.indexes) {
      const size_t e = dir + at;
      // The name is padded with blanks to 30 bytes. It must not be longer, because the root's
      // block number follows at once.
      std::memset(bytes.data() + e, ' ', 30);
      std::memcpy(bytes.data() + e, ix.name.data(), ix.name.size());
      // The stored flag is the reverse of unique: 0 means unique, 0xFF means that equal keys are
      // allowed.
      bytes[e + 34] = ix.unique ? 0 : 0xFF;
      Put16(bytes, e + 35, 1);
      const int32_t k = spec.field_lengths[static_cast<size_t>(ix.field)];
      Put32(bytes, e + 37, k);
      // MinKeys is half the branch capacity, the lowest value IndexSetMinKeys accepts. For blocks
      // of 1536 and keys of 8 that is 1500 / 12 = 125, halved to 62.
      Put16(bytes, e + 41, ((bs - 36) / (k + 4)) / 2);
      Put32(bytes, e + 53, static_cast<int64_t>(0x80000000u));
      Put32(bytes, e + 64, offsets[static_cast<size_t>(ix.field)]);
      Put32(bytes, e + 68, k);
      Put16(bytes, e + 72, spec.field_type);
      at += 80;
    }
    // at is now just past the last entry, so this is the space left in the directory block: 1536 -
    // 90 = 1446 with one index.
    Put32(bytes, dir + 6, bs - static_cast<int64_t>(at));
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // The stream must be flushed and closed before the engine opens the file, or it could read a
    // short one.
    out.close();
    Attach();
  }

  // Describes the file by the values of the last Create, so it can attach the same file again
  // without rewriting it.
  void Attach() {
    FileState state;
    state.block_size = spec_.block_size;
    state.record_length = record_length_;
    state.node_capacity = spec_.block_size / 320;
    AttachToSlotOne(path_, state, true);
  }

  // A failed ASSERT leaves only this helper; the calling test runs on unless it checks for the
  // failure itself.
  void Select(const std::string& index) { ASSERT_EQ(FileSelect(1, index, false, false), 0); }

  const IndexParams& Params() const { return Engine().index_params; }

  // A record whose fields are the given texts, each cut or padded with '.'.
  std::vector<uint8_t> Record(const std::vector<std::string>& fields) const {
    // Fields for which no text is given stay all dots, and texts beyond the last field are
    // ignored.
    std::vector<uint8_t> r(static_cast<size_t>(record_length_), '.');
    for (size_t f = 0; f < fields.size() && f < offsets_.size(); ++f) {
      const size_t n = std::min(fields[f].size(), static_cast<size_t>(spec_.field_lengths[f]));
      std::memcpy(r.data() + offsets_[f], fields[f].data(), n);
    }
    return r;
  }
  // The key of a text for a key of length k: cut or padded with '.'.
  static std::vector<uint8_t> Key(const std::string& text, int32_t k) {
    // Pads as Record does, so the key of "ab" with length 4 is "ab..", the same bytes the record's
    // field holds.
    std::vector<uint8_t> key(static_cast<size_t>(k), '.');
    std::memcpy(key.data(), text.data(), std::min(text.size(), key.size()));
    return key;
  }

  // --- the record store -------------------------------------------------

  int32_t HeaderLong(size_t at) {
    int32_t v = 0;
    // ASSERT cannot be used in a function that returns a value, so after a failed read the test
    // goes on with whatever v holds.
    EXPECT_EQ(ReadLongAt(static_cast<int64_t>(at), v), 0);
    return v;
  }
  void HeaderLongSet(size_t at, int32_t v) {
    EXPECT_EQ(WriteLongAt(static_cast<int64_t>(at), v), 0);
  }

  int32_t SlotsPerBlockNow() const { return SlotsPerBlock(spec_.block_size, record_length_); }

  // Gives a copy. It goes stale as soon as an engine call changes the block, and changes to it
  // reach the file only through WriteBlock.
  std::vector<uint8_t> ReadBlock(int32_t block) {
    std::vector<uint8_t> b(static_cast<size_t>(spec_.block_size));
    EXPECT_EQ(FileReadAt(BlockPosition(block), b.data(), spec_.block_size), 0);
    return b;
  }
  void WriteBlock(int32_t block, const std::vector<uint8_t>& b) {
    EXPECT_EQ(FileWriteAt(BlockPosition(block), b.data(), spec_.block_size), 0);
  }
  int32_t UsedSlots(const std::vector<uint8_t>& b) {
    int32_t free_slots = 0;
    // The free slots form a list: offset 14 holds the first one's offset, each slot's first four
    // bytes the next, and -1 ends it. The bound stops a list that loops, which then gives -1 used
    // slots.
    for (int32_t at = Get32(b.data(), 14); at != -1 && free_slots <= SlotsPerBlockNow();
         at = Get32(b.data(), static_cast<size_t>(at))) {
      ++free_slots;
    }
    return SlotsPerBlockNow() - free_slots;
  }

  // Stores a record in a data block (the FillStack's top, else a new block)
  // and gives its address; the indexes are not touched.
  int32_t StoreRecord(const std::vector<uint8_t>& data) {
    const int32_t rl = record_length_;
    // A slot is a 16-byte header followed by the record.
    const int32_t slot_size = rl + 16;
    int32_t block = HeaderLong(file_header::kFillTop);
    if (HeaderLong(file_header::kFillCount) > 0 && block != 0) {
      std::vector<uint8_t> b = ReadBlock(block);
      // DropRecord takes an emptied block off the data list but leaves it on the FillStack, so it
      // must be linked again before it holds a record.
      if (UsedSlots(b) == 0) {
        EXPECT_EQ(BlockListLink(block, kListData, 1, kLockNone), 0);
        // Linking works on the block in the file; writing back the earlier copy would undo it.
        b = ReadBlock(block);
      }
      const int32_t s = Get32(b.data(), 14);
      EXPECT_NE(s, -1);
      // The next free slot must be read out before PutRecord zeroes the header that holds it.
      Put32(b, 14, Get32(b.data(), static_cast<size_t>(s)));
      // That was the last free slot, so the block leaves the FillStack: the block below it, named
      // at offset 10, becomes the top.
      if (Get32(b.data(), 14) == -1) {
        HeaderLongSet(file_header::kFillTop, Get32(b.data(), 10));
        HeaderLongSet(file_header::kFillCount, HeaderLong(file_header::kFillCount) - 1);
        Put32(b, 10, 0);
      }
      PutRecord(b, s, data);
      WriteBlock(block, b);
      HeaderLongSet(file_header::kRecordCount, HeaderLong(file_header::kRecordCount) + 1);
      return MakeRecordAddress(block, s);
    }
    EXPECT_EQ(BlockAlloc(block), 0);
    EXPECT_EQ(BlockListLink(block, kListData, 1, kLockNone), 0);
    std::vector<uint8_t> b = ReadBlock(block);
    // The first 10 bytes stay as BlockAlloc and BlockListLink left them; the rest is laid out
    // anew.
    std::fill(b.begin() + 10, b.end(), 0);
    const int32_t slots = SlotsPerBlockNow();
    for (int32_t i = 0; i < slots; ++i) {
      const size_t s = static_cast<size_t>(20 + i * slot_size);
      // Chains the slots in order. With 8-byte records a slot takes 24 bytes, so they lie at 20,
      // 44, 68 and so on, and the last one holds -1.
      Put32(b, s, i + 1 < slots ? 20 + (i + 1) * slot_size : -1);
      Put32(b, s + 4, -1);
    }
    // The new record takes the slot at 20, so the free list starts at the second slot, or is empty
    // when the block has only one.
    Put32(b, 14, slots > 1 ? 20 + slot_size : -1);
    if (slots > 1) {
      HeaderLongSet(file_header::kFillTop, block);
      // The count is set to 1, not raised, because this path is reached only when the FillStack
      // had no usable top. A block with a single slot is already full and is not put on the stack.
      HeaderLongSet(file_header::kFillCount, 1);
    } else {
      HeaderLongSet(file_header::kFillTop, 0);
      HeaderLongSet(file_header::kFillCount, 0);
    }
    PutRecord(b, 20, data);
    WriteBlock(block, b);
    HeaderLongSet(file_header::kRecordCount, HeaderLong(file_header::kRecordCount) + 1);
    return MakeRecordAddress(block, 20);
  }

  // s is the slot's offset in the block. data must be exactly one record long: a shorter one
  // leaves old bytes behind, a longer one runs into the next slot. The checksum at byte 12 of the
  // header covers the record's bytes only.
  void PutRecord(std::vector<uint8_t>& b, int32_t s, const std::vector<uint8_t>& data) {
    const size_t at = static_cast<size_t>(s);
    std::fill(b.begin() + static_cast<std::ptrdiff_t>(at),
              b.begin() + static_cast<std::ptrdiff_t>(at + 16), 0);
    std::memcpy(b.data() + at + 16, data.data(), data.size());
    uint32_t crc = 0;
    services::Crc32Update(data.data(), static_cast<int32_t>(data.size()), crc);
    Put32(b, at + 12, static_cast<int64_t>(crc));
  }

  // Rewrites a stored record in place; the indexes are not touched.
  void RewriteRecord(int32_t address, const std::vector<uint8_t>& data) {
    // The address must be that of a stored record. In a free slot PutRecord would wipe the link
    // and cut the free list.
    std::vector<uint8_t> b = ReadBlock(RecordAddressBlock(address));
    PutRecord(b, RecordAddressOffset(address), data);
    WriteBlock(RecordAddressBlock(address), b);
  }

  // Frees a record's slot; the indexes are not touched.
  void DropRecord(int32_t address) {
    int32_t block = RecordAddressBlock(address);
    const int32_t s = RecordAddressOffset(address);
    std::vector<uint8_t> b = ReadBlock(block);
    const size_t at = static_cast<size_t>(s);
    std::fill(
        b.begin() + static_cast<std::ptrdiff_t>(at),
        b.begin() + static_cast<std::ptrdiff_t>(at + 16 + static_cast<size_t>(record_length_)), 0);
    // The slot goes to the front of the free list, so it is the first one the block gives out
    // again.
    const int32_t old_first = Get32(b.data(), 14);
    Put32(b, at, old_first);
    Put32(b, at + 4, -1);
    Put32(b, 14, s);
    // An empty free list means the block was full and so not on the FillStack; it becomes the new
    // top. A block that already had a free slot is on the stack and must not be pushed twice.
    if (old_first == -1) {
      Put32(b, 10, HeaderLong(file_header::kFillTop));
      HeaderLongSet(file_header::kFillTop, block);
      HeaderLongSet(file_header::kFillCount, HeaderLong(file_header::kFillCount) + 1);
    }
    // Written before the unlinking below, which changes the block in the file; writing this copy
    // afterwards would bring the old links back.
    WriteBlock(block, b);
    if (UsedSlots(b) == 0) {
      EXPECT_EQ(BlockListLink(block, kListData, 0, kLockNone), 0);
    }
    HeaderLongSet(file_header::kRecordCount, HeaderLong(file_header::kRecordCount) - 1);
  }

  // --- reading an index straight from the file ---------------------------

  struct Pair {
    std::string key;
    int32_t address;
    // Orders by the key's plain bytes, then by address. This is not the index's own order where a
    // segment is descending or ignores case.
    bool operator<(const Pair& o) const { return key != o.key ? key < o.key : address < o.address; }
    bool operator==(const Pair& o) const { return key == o.key && address == o.address; }
  };

  // The (key, record) pairs of the named index in leaf-chain order, each
  // key's records in chain order (the leaf's own record first).
  std::vector<Pair> Pairs(const std::string& index) {
    std::vector<Pair> out;
    const int32_t bs = spec_.block_size;
    std::vector<uint8_t> dir = ReadBlock(1);
    size_t e = 10;
    int32_t k = 0;
    // The name must be one given to Create. An unknown one leaves k at 0 and e behind the last
    // entry.
    for (const IndexSpec& ix : spec_.indexes) {
      if (ix.name == index) {
        k = spec_.field_lengths[static_cast<size_t>(ix.field)];
        break;
      }
      e += 80;
    }
    int32_t block = Get32(dir.data(), e + 30);
    if (block == 0) return out;
    // A leaf holds a key, a record address and a group address per place, a branch a key and a
    // child, plus one child more. Blocks of 1536 with keys of 8 give 94 and 125.
    const int32_t lc = (bs - 32) / (k + 8);
    const int32_t bc = (bs - 36) / (k + 4);
    for (int depth = 0; depth < 60; ++depth) {
      std::vector<uint8_t> n = ReadBlock(block);
      if (Get16(n.data(), 0) == 7) break;
      // The children follow the room for all bc keys, not just those in use. Taking the first
      // child each time leads to the leftmost leaf, whose type is 7.
      block = Get32(n.data(), static_cast<size_t>(32 + bc * k));
    }
    // The step limit ends the walk if a damaged leaf chain runs in a circle.
    for (int steps = 0; block != 0 && steps < 100000; ++steps) {
      std::vector<uint8_t> n = ReadBlock(block);
      const int32_t count = Get16(n.data(), 14);
      for (int32_t i = 0; i < count; ++i) {
        std::string key(reinterpret_cast<const char*>(n.data() + 32 + i * k),
                        static_cast<size_t>(k));
        out.push_back({key, Get32(n.data(), static_cast<size_t>(32 + lc * k + 4 * i))});
        // The leaf's three arrays each have room for lc entries. With lc 94 and k 8 the keys start
        // at 32, the addresses at 784 and the groups at 1160. A group of 0 means the key has just
        // the one record.
        int32_t group = Get32(n.data(), static_cast<size_t>(32 + lc * (k + 4) + 4 * i));
        for (int g = 0; group != 0 && g < 100000; ++g) {
          std::vector<uint8_t> d = ReadBlock(RecordAddressBlock(group));
          const size_t h = static_cast<size_t>(RecordAddressOffset(group));
          const int32_t start = Get32(d.data(), h + 10);
          const int32_t length = Get32(d.data(), h + 14);
          for (int32_t a = 0; a < length; a += 4) {
            // start counts from the beginning of the block, not from the group's header, and
            // length is in bytes: 12 means three addresses.
            out.push_back({key, Get32(d.data(), static_cast<size_t>(start + a))});
          }
          group = Get32(d.data(), h + 6);
        }
      }
      block = Get32(n.data(), 22);
    }
    return out;
  }

  // index is the position in the spec's index list, from 0. Field 30 of index 1 lies at 10 + 80 +
  // 30 = 120. The value comes from the file, not from the engine's index_params.
  int32_t EntryLong(size_t field, int index = 0) {
    std::vector<uint8_t> dir = ReadBlock(1);
    return Get32(dir.data(), 10 + 80 * static_cast<size_t>(index) + field);
  }
  int32_t Root(int index = 0) { return EntryLong(index_entry::kRoot, index); }
  int32_t ChangeCounter(int index = 0) { return EntryLong(index_entry::kChangeCounter, index); }

  // Levels of the index's tree (0 when empty).
  int Depth(int index = 0) {
    // Follows first children only, which is enough because all leaves of a B-tree lie on the same
    // level. A root that is a leaf gives 1.
    int32_t block = Root(index);
    const IndexSpec& ix = spec_.indexes[static_cast<size_t>(index)];
    const int32_t k = spec_.field_lengths[static_cast<size_t>(ix.field)];
    const int32_t bc = (spec_.block_size - 36) / (k + 4);
    int levels = 0;
    while (block != 0 && levels < 60) {
      ++levels;
      std::vector<uint8_t> n = ReadBlock(block);
      if (Get16(n.data(), 0) == 7) break;
      block = Get32(n.data(), static_cast<size_t>(32 + bc * k));
    }
    return levels;
  }

  std::string Check() {
    IntegrityReport report;
    EXPECT_EQ(IntegrityCheck(path_, report), 0);
    return report.Text();
  }

  // Adds a record with the given fields: stored, then keyed into every index.
  int16_t Add(const std::vector<std::string>& fields, int32_t& address) {
    std::vector<uint8_t> r = Record(fields);
    // The record goes in first because the index entries need its address.
    address = StoreRecord(r);
    const int16_t status = IndexInsertAll(r.data(), address);
    // A refused record is taken out again, so the record count and free slots match the indexes.
    // address keeps its value but must not be used then.
    if (status != 0) DropRecord(address);
    return status;
  }

  services::testing::TemporaryDirectory dir_;
  std::string path_;
  FileSpec spec_;
  int32_t record_length_ = 0;
  std::vector<int32_t> offsets_;
};

}  // namespace cardora::isam::core::testing
