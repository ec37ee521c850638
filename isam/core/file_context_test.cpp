#include "isam/core/file_context.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "isam/core/attached_file_test_support.h"
#include "isam/core/engine_state.h"
#include "isam/core/file_layout.h"
#include "isam/core/index_directory.h"
#include "isam/core/little_endian_test_support.h"
#include "isam/core/status_codes.h"
#include "isam/services/file_services.h"
#include "isam/services/lock_wait.h"
#include "isam/services/range_locks.h"
#include "isam/services/services.h"
#include "isam/services/test_support.h"
#include "platform/host/host_files.h"
#include "platform/host/host_locks.h"

namespace cardora::isam::core {
namespace {

using testing::Get16;
using testing::Get32;
using testing::Put16;
using testing::Put32;

constexpr int32_t kSize = 1536;

class BlockAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineReset();
    ASSERT_FALSE(dir_.path().empty());
    path_ = dir_.File("blocks.dat");
  }
  void TearDown() override { EngineReset(); }

  // A file of `blocks` blocks of kSize: a header (with the given bytes set
  // by the caller afterwards) and zero blocks.
  std::vector<uint8_t> EmptyFile(int32_t blocks) {
    std::vector<uint8_t> bytes(static_cast<std::size_t>(blocks) * kSize, 0);
    Put32(bytes, 6, kSize);
    return bytes;
  }
  void Write(const std::vector<uint8_t>& bytes) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<uint8_t> Raw() const {
    std::ifstream in(path_, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  // Puts the file into slot 1 of a started engine and makes it current.
  void Attach() {
    FileState state;
    state.block_size = kSize;
    testing::AttachToSlotOne(path_, state, false);
  }

  services::testing::TemporaryDirectory dir_;
  std::string path_;
};

TEST_F(BlockAccessTest, AllocWithEmptyFreeListAppendsExactlyOneBlock) {
  Write(EmptyFile(2));
  Attach();
  int32_t block = 0;
  ASSERT_EQ(BlockAlloc(block), 0);
  EXPECT_EQ(block, 2);
  std::vector<uint8_t> raw = Raw();
  ASSERT_EQ(raw.size(), 3u * kSize);
  // A fresh block: type -1, its own number at 2, zero elsewhere.
  EXPECT_EQ(Get16(raw, 2 * kSize), -1);
  EXPECT_EQ(Get32(raw, 2 * kSize + 2), 2);
  for (int32_t i = 6; i < kSize; ++i)
    ASSERT_EQ(raw[2 * kSize + i], 0) << i;

  ASSERT_EQ(BlockAlloc(block), 0);
  EXPECT_EQ(block, 3);
  EXPECT_EQ(Raw().size(), 4u * kSize);
}

TEST_F(BlockAccessTest, FreeListIsAStack) {
  Write(EmptyFile(2));
  Attach();
  int32_t a = 0, b = 0;
  ASSERT_EQ(BlockAlloc(a), 0);
  ASSERT_EQ(BlockAlloc(b), 0);
  ASSERT_EQ(BlockFree(a), 0);
  ASSERT_EQ(BlockFree(b), 0);
  std::vector<uint8_t> raw = Raw();
  EXPECT_EQ(Get32(raw, 106), b);            // FreeHead: the last freed
  EXPECT_EQ(Get32(raw, 110), 2);            // FreeCount
  EXPECT_EQ(Get16(raw, b * kSize), -1);     // free block type
  EXPECT_EQ(Get32(raw, b * kSize + 2), a);  // linked to the one freed before

  int32_t block = 0;
  ASSERT_EQ(BlockAlloc(block), 0);
  EXPECT_EQ(block, b);
  ASSERT_EQ(BlockAlloc(block), 0);
  EXPECT_EQ(block, a);
  raw = Raw();
  EXPECT_EQ(Get32(raw, 106), 0);
  EXPECT_EQ(Get32(raw, 110), 0);
  EXPECT_EQ(raw.size(), 4u * kSize);  // nothing appended while the list had blocks
  ASSERT_EQ(BlockAlloc(block), 0);
  EXPECT_EQ(block, 4);
}

// A new file's creation holds only the header's first 512 bytes while it
// takes blocks from the free list: taking the list's head must not need
// block 0's range under another length.
TEST_F(BlockAccessTest, AllocFromTheFreeListUnderTheHeaderLock) {
  Write(EmptyFile(2));
  Attach();
  ASSERT_EQ(LockFileRange(0, 512, kWaitOnce), 0);
  ASSERT_EQ(BlockFree(2), 0);
  int32_t block = 0;
  EXPECT_EQ(BlockAlloc(block), 0);
  EXPECT_EQ(block, 2);
  UnlockFileRange(0, 512);
  const std::vector<uint8_t> raw = Raw();
  EXPECT_EQ(Get32(raw, 106), 0);  // FreeHead
  EXPECT_EQ(Get32(raw, 110), 0);  // FreeCount
  EXPECT_EQ(raw.size(), 3u * kSize);
}

TEST_F(BlockAccessTest, FreeingTheFreeListsHeadAgainIsRefused) {
  Write(EmptyFile(2));
  Attach();
  int32_t a = 0, b = 0;
  ASSERT_EQ(BlockAlloc(a), 0);
  ASSERT_EQ(BlockAlloc(b), 0);
  ASSERT_EQ(BlockFree(a), 0);
  ASSERT_EQ(BlockFree(b), 0);
  const std::vector<uint8_t> raw = Raw();
  EXPECT_EQ(BlockFree(b), kStatusDamagedList);
  int32_t head = b;
  EXPECT_EQ(BlockListLink(head, kListFree, 1, kLockNone), kStatusDamagedList);
  EXPECT_EQ(Raw(), raw);
  // Each block is handed out once.
  int32_t first = 0, second = 0, third = 0;
  ASSERT_EQ(BlockAlloc(first), 0);
  ASSERT_EQ(BlockAlloc(second), 0);
  ASSERT_EQ(BlockAlloc(third), 0);
  EXPECT_EQ(first, b);
  EXPECT_EQ(second, a);
  EXPECT_EQ(third, 4);
}

// Counts in a damaged header stay within their range as blocks come and go.
TEST_F(BlockAccessTest, ListCountsAtTheirLimits) {
  const struct {
    int64_t count;
    int32_t after_free, allocated, after_alloc;
  } cases[] = {
      {INT32_MAX, INT32_MAX, 2, INT32_MAX - 1},
      {0, 1, 2, 0},
      {-5, 0, 3, 0},  // a list counted empty is not taken from
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> file = EmptyFile(3);
    Put32(file, 110, c.count);  // FreeCount
    Write(file);
    Attach();
    ASSERT_EQ(BlockFree(2), 0) << c.count;
    EXPECT_EQ(Get32(Raw(), 110), c.after_free) << c.count;
    int32_t block = 0;
    ASSERT_EQ(BlockAlloc(block), 0) << c.count;
    EXPECT_EQ(block, c.allocated) << c.count;
    EXPECT_EQ(Get32(Raw(), 110), c.after_alloc) << c.count;
    EngineReset();
  }
}

TEST_F(BlockAccessTest, FreeOfTheBlockJustPastTheEndGrowsTheFile) {
  Write(EmptyFile(3));
  Attach();
  ASSERT_EQ(BlockFree(3), 0);
  std::vector<uint8_t> raw = Raw();
  ASSERT_EQ(raw.size(), 4u * kSize);
  EXPECT_EQ(Get16(raw, 3 * kSize), -1);
  EXPECT_EQ(Get32(raw, 3 * kSize + 2), 0);  // the list was empty
  EXPECT_EQ(Get32(raw, 106), 3);
  EXPECT_EQ(Get32(raw, 110), 1);

  // Further beyond the end, block 0 and numbers beyond 65535 are refused.
  for (int32_t block : {5, 6, 0, -1, 65536}) {
    EXPECT_EQ(BlockFree(block), kStatusBadBlock) << block;
  }
  EXPECT_EQ(Raw(), raw);
}

TEST_F(BlockAccessTest, DataListInsertAndRemove) {
  Write(EmptyFile(2));
  Attach();
  int32_t first = 0, second = 0;
  ASSERT_EQ(BlockAlloc(first), 0);
  ASSERT_EQ(BlockListLink(first, kListData, 1, kLockNone), 0);
  std::vector<uint8_t> raw = Raw();
  EXPECT_EQ(Get32(raw, 114), first);  // DataHead
  EXPECT_EQ(Get32(raw, 118), first);  // DataTail
  EXPECT_EQ(Get32(raw, 122), 1);      // DataCount
  EXPECT_EQ(Get16(raw, first * kSize), 3);
  EXPECT_EQ(Get32(raw, first * kSize + 2), 0);  // Older
  EXPECT_EQ(Get32(raw, first * kSize + 6), 0);  // Newer

  ASSERT_EQ(BlockAlloc(second), 0);
  ASSERT_EQ(BlockListLink(second, kListData, 1, kLockNone), 0);
  raw = Raw();
  EXPECT_EQ(Get32(raw, 114), second);
  EXPECT_EQ(Get32(raw, 118), first);
  EXPECT_EQ(Get32(raw, 122), 2);
  EXPECT_EQ(Get32(raw, second * kSize + 2), first);  // second.Older
  EXPECT_EQ(Get32(raw, first * kSize + 6), second);  // first.Newer

  // Inserting the head again is refused and leaves the list as it was.
  EXPECT_EQ(BlockListLink(second, kListData, 1, kLockNone), kStatusDamagedList);
  EXPECT_EQ(Raw(), raw);

  ASSERT_EQ(BlockListLink(first, kListData, 0, kLockNone), 0);
  raw = Raw();
  EXPECT_EQ(Get32(raw, 114), second);
  EXPECT_EQ(Get32(raw, 118), second);
  EXPECT_EQ(Get32(raw, 122), 1);
  EXPECT_EQ(Get32(raw, second * kSize + 2), 0);
  // A block that is no longer on the list cannot be taken off again.
  EXPECT_EQ(BlockListLink(first, kListData, 0, kLockNone), kStatusDamagedList);
  EXPECT_EQ(Raw(), raw);

  ASSERT_EQ(BlockListLink(second, kListData, 0, kLockNone), 0);
  raw = Raw();
  EXPECT_EQ(Get32(raw, 114), 0);
  EXPECT_EQ(Get32(raw, 118), 0);
  EXPECT_EQ(Get32(raw, 122), 0);
}

TEST_F(BlockAccessTest, ListArgumentsAndDamagedListsGiveStatuses) {
  std::vector<uint8_t> file = EmptyFile(4);
  // Free list head names a data block: handing it out would destroy records.
  Put32(file, 106, 2);
  Put32(file, 110, 1);
  Put16(file, 2 * kSize, 3);
  // Block 3 is free but its link leads out of range.
  Put16(file, 3 * kSize, -1);
  Put32(file, 3 * kSize + 2, 70000);
  Write(file);
  Attach();

  int32_t block = 0;
  EXPECT_EQ(BlockAlloc(block), kStatusWrongBlockType);
  int32_t two = 2, zero = 0, big = 65536, three = 3;
  EXPECT_EQ(BlockListLink(two, 2, 1, kLockNone), kStatusWrongBlockType);  // no such list
  EXPECT_EQ(BlockListLink(zero, kListFree, 1, kLockNone), kStatusBadBlock);
  EXPECT_EQ(BlockListLink(big, kListData, 1, kLockNone), kStatusBadBlock);
  EXPECT_EQ(NodeListLink(two, kBlockData, 1, kLockNone), kStatusWrongBlockType);
  EXPECT_EQ(NodeListLink(two, kBlockLeaf, 1, kLockNone), kStatusNoSuchIndex);  // none current
  EXPECT_EQ(BlockListLink(three, kListFree, 0, kLockNone), kStatusDamagedList);
  EXPECT_EQ(BlockIo(4, 1, kLockNone), kStatusBadBlock);  // beyond the end
  EXPECT_EQ(Raw(), file);
}

TEST_F(BlockAccessTest, FileSelectOfAClosedSlotKeepsTheContext) {
  Write(EmptyFile(2));
  Attach();
  EngineGlobals& engine = Engine();
  engine.file_state.current_record = 0x10014;
  const std::vector<uint8_t> before = engine.file_state.ToBytes();
  for (int16_t slot : {2, 0, 3, -1}) {
    EXPECT_EQ(FileSelect(slot, "", false, false), kStatusBadSlot) << slot;
    EXPECT_EQ(engine.current_slot, 1);
    EXPECT_EQ(engine.file_state.ToBytes(), before);
  }
  engine.engine_state = kEngineStopped;
  EXPECT_EQ(FileSelect(1, "", false, false), kStatusNotStarted);
  engine.engine_state = kEngineStarted;

  // FileSave stores the working state; FileSelect brings it back.
  FileSave();
  engine.file_state = FileState();
  ASSERT_EQ(FileSelect(1, "", false, false), 0);
  EXPECT_EQ(engine.file_state.current_record, 0x10014);
}

// Lock modes, seen from another open of the file (a separate open file
// description, as another program would have).
TEST_F(BlockAccessTest, LockModes) {
  Write(EmptyFile(3));
  Attach();
  if (services::LockModeGet() != services::kLockModeRange) GTEST_SKIP() << "no range locks";
  services::IsamSetLockWait(services::kMinimumLockWait);
  services::LockAbortCheckSet([] { return true; });  // endless waits end at once
  int other = -1;
  ASSERT_EQ(platform::host::HostOpenReadWrite(path_, other), 0);
  const int64_t at = 1 * kSize;
  auto other_can_lock = [&] {
    if (platform::host::HostLockRange(other, at, kSize) != 0) return false;
    platform::host::HostUnlockRange(other, at, kSize);
    return true;
  };

  const struct {
    int16_t mode;
    int16_t status_while_held;  // another program holds the block
    bool kept;                  // the block stays locked after a free transfer
  } cases[] = {
      {kLockNone, 0, false},
      {kLockWaitAndRelease, kStatusLockFailed, false},
      {kLockWaitAndKeep, kStatusLockFailed, true},
      {kLockBoundedAndRelease, kStatusLockFailed, false},
      {kLockBoundedAndKeep, kStatusLockFailed, true},
      {kLockReleaseOnly, 0, false},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(platform::host::HostLockRange(other, at, kSize), 0);
    EXPECT_EQ(BlockIo(1, 1, c.mode), c.status_while_held) << "mode " << c.mode;
    platform::host::HostUnlockRange(other, at, kSize);

    EXPECT_EQ(BlockIo(1, 1, c.mode), 0) << "mode " << c.mode;
    EXPECT_EQ(other_can_lock(), !c.kept) << "mode " << c.mode;
    if (c.kept) {
      EXPECT_EQ(BlockIo(1, 0, kLockReleaseOnly), 0);  // a write that ends the kept lock
      EXPECT_TRUE(other_can_lock()) << "mode " << c.mode;
    }
  }
  platform::host::HostClose(other);
}

// A header with three fields in block 0, and the same fields in a field block.
TEST_F(BlockAccessTest, FieldTableFromHeaderAndFromFieldBlocks) {
  const struct {
    const char* name;
    int32_t length;
    int32_t type;
  } fields[] = {{"id", 6, 15}, {"Counter", 4, 3}, {"info  ", 525, 15}};
  for (bool in_field_block : {false, true}) {
    std::vector<uint8_t> file = EmptyFile(3);
    Put32(file, 84, 535);  // RecordLength
    Put16(file, 88, 3);    // FieldCount
    std::size_t at = 192;
    if (in_field_block) {
      Put32(file, 92, 2);  // FieldBlocksHead
      Put32(file, 96, 1);  // FieldBlocksCount
      Put16(file, 2 * kSize, 1);
      Put32(file, 2 * kSize + 6, kSize - 32 - 3 * 48);  // unused bytes
      at = 2 * kSize + 32;
    }
    for (const auto& f : fields) {
      for (std::size_t i = 0; f.name[i] != '\0'; ++i)
        file[at + i] = static_cast<uint8_t>(f.name[i]);
      Put32(file, at + 30, f.length);
      Put16(file, at + 34, f.type);
      if (f.type == 3) Put32(file, at + 36, 41);
      at += 48;
    }
    Write(file);
    Attach();
    ASSERT_EQ(FieldTableLoad(), 0) << in_field_block;
    const EngineGlobals& engine = Engine();
    EXPECT_EQ(engine.file_state.record_length, 535);
    ASSERT_EQ(engine.fields.size(), 3u);
    EXPECT_EQ(engine.fields[0].field.name, "id");
    EXPECT_EQ(engine.fields[1].field.name, "Counter");
    EXPECT_EQ(engine.fields[2].field.name, "info");
    EXPECT_EQ(engine.fields[1].field.offset, 6);
    EXPECT_EQ(engine.fields[2].field.offset, 10);
    EXPECT_EQ(engine.fields[1].auto_number, 41);
    EXPECT_EQ(engine.fields[1].descriptor_position,
              in_field_block ? 2 * kSize + 32 + 48 : 192 + 48);
    EngineReset();
  }
}

TEST_F(BlockAccessTest, DamagedFieldDefinitionsGiveStatuses) {
  const struct {
    const char* what;
    void (*damage)(std::vector<uint8_t>&);
    int16_t status;
  } cases[] = {
      {"more fields than block 0 holds", [](std::vector<uint8_t>& f) { Put16(f, 88, 29); },
       kStatusWrongBlockType},
      {"field block list leads nowhere",
       [](std::vector<uint8_t>& f) {
         Put16(f, 88, 1);
         Put32(f, 92, 0);
         Put32(f, 96, 1);
       },
       kStatusDamagedList},
      {"field block of another type",
       [](std::vector<uint8_t>& f) {
         Put16(f, 88, 1);
         Put32(f, 92, 2);
         Put32(f, 96, 1);
         Put16(f, 2 * kSize, 3);
       },
       kStatusWrongBlockType},
      {"double of 2 bytes",
       [](std::vector<uint8_t>& f) {
         Put32(f, 84, 2);
         Put16(f, 88, 1);
         Put32(f, 192 + 30, 2);
         Put16(f, 192 + 34, 7);
       },
       kStatusWrongBlockType},
      {"field longer than the record",
       [](std::vector<uint8_t>& f) {
         Put32(f, 84, 10);
         Put16(f, 88, 1);
         Put32(f, 192 + 30, 11);
       },
       kStatusWrongBlockType},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> file = EmptyFile(3);
    c.damage(file);
    Write(file);
    Attach();
    EXPECT_EQ(FieldTableLoad(), c.status) << c.what;
    EXPECT_EQ(Raw(), file) << c.what;
    EngineReset();
  }
}

// A directory with two indexes; lookups, names and an index's own block list.
TEST_F(BlockAccessTest, IndexDirectoryAndNodeList) {
  std::vector<uint8_t> file = EmptyFile(3);
  Put32(file, 100, 2);  // IndexDirectoryBlock
  Put16(file, 104, 2);  // IndexCount
  const std::size_t dir = 2 * kSize;
  Put16(file, dir, 2);
  auto entry = [&](std::size_t at, const std::string& name, int32_t segments, int32_t key) {
    for (std::size_t i = 0; i < 30; ++i)
      file[at + i] = i < name.size() ? name[i] : ' ';
    file[at + 34] = 0;  // unique keys
    Put16(file, at + 35, segments);
    Put32(file, at + 37, key);
    Put16(file, at + 41, 7);
    Put32(file, at + 53, INT32_MIN);
    for (int32_t s = 0; s < segments; ++s) {
      Put32(file, at + 64 + 16 * s, 6 * s);
      Put32(file, at + 68 + 16 * s, 6);
      Put16(file, at + 72 + 16 * s, 15);
    }
    return at + 64 + 16 * static_cast<std::size_t>(segments);
  };
  std::size_t next = entry(dir + 10, "id", 1, 6);
  const std::size_t second_entry = next;
  next = entry(next, "Name Place", 2, 12);
  Put32(file, dir + 6, static_cast<int64_t>(dir + kSize - next));  // FreeBytes
  Write(file);
  Attach();

  ASSERT_EQ(IndexNamesLoad(), 0);
  EXPECT_EQ(Engine().index_names, (std::vector<std::string>{"id", "Name Place"}));
  ASSERT_EQ(FileSelect(1, "NAME PLACE", false, false), 0);
  const IndexParams& params = Engine().index_params;
  EXPECT_EQ(params.entry_address, (2 << 16) | static_cast<int32_t>(second_entry - dir));
  EXPECT_EQ(params.key_length, 12);
  EXPECT_EQ(params.unique, -1);
  EXPECT_EQ(params.leaf_capacity, (kSize - 32) / 20);
  ASSERT_EQ(params.segments.size(), 2u);
  EXPECT_EQ(params.segments[1].offset, 6);
  EXPECT_EQ(FileSelect(1, "nothing", false, false), kStatusNoSuchIndex);
  // 31 characters are no index name, although their first 30 are one.
  EXPECT_EQ(FileSelect(1, "Name Place" + std::string(20, ' ') + "x", false, false),
            kStatusNoSuchIndex);
  ASSERT_EQ(FileSelect(1, "Name Place", false, false), 0);

  int32_t a = 0, b = 0;
  ASSERT_EQ(BlockAlloc(a), 0);
  ASSERT_EQ(NodeListLink(a, kBlockLeaf, 1, kLockNone), 0);
  ASSERT_EQ(BlockAlloc(b), 0);
  ASSERT_EQ(NodeListLink(b, kBlockDuplicates, 1, kLockNone), 0);
  std::vector<uint8_t> raw = Raw();
  EXPECT_EQ(Get32(raw, second_entry + 43), b);  // NodesFirst: the insert end
  EXPECT_EQ(Get32(raw, second_entry + 47), a);  // NodesLast
  EXPECT_EQ(Get16(raw, a * kSize), 7);
  EXPECT_EQ(Get16(raw, b * kSize), 8);
  EXPECT_EQ(Get32(raw, b * kSize + 2), a);  // NextInIndex, toward NodesLast
  EXPECT_EQ(Get32(raw, a * kSize + 6), b);  // PrevInIndex, toward NodesFirst
  EXPECT_EQ(Get32(raw, dir + 10 + 43), 0);  // the other index is untouched
  EXPECT_EQ(params.nodes_first, b);
  EXPECT_EQ(NodeListLink(b, kBlockDuplicates, 1, kLockNone), kStatusDamagedList);
  EXPECT_EQ(Raw(), raw);

  ASSERT_EQ(NodeListLink(b, kBlockDuplicates, 0, kLockNone), 0);
  raw = Raw();
  EXPECT_EQ(Get32(raw, second_entry + 43), a);
  EXPECT_EQ(Get32(raw, a * kSize + 6), 0);
  EXPECT_EQ(NodeListLink(b, kBlockDuplicates, 0, kLockNone), kStatusDamagedList);
}

// Entries whose segments do not make up their key are refused when the index
// is selected: key comparison would otherwise read past the keys.
TEST_F(BlockAccessTest, DamagedIndexEntriesAreRefused) {
  constexpr int32_t kRecord = 600;
  const struct {
    const char* what;
    int32_t segments, offset, length, type, key;
    int16_t status;
  } cases[] = {
      {"sound", 1, 0, 6, 15, 6, 0},
      {"segment longer than the key", 1, 0, 1000, 15, 6, kStatusWrongBlockType},
      {"key longer than its segment", 1, 0, 6, 15, 7, kStatusWrongBlockType},
      {"double of 2 bytes", 1, 0, 2, 7, 2, kStatusWrongBlockType},
      {"type 0", 1, 0, 6, 0, 6, kStatusWrongBlockType},
      {"no segments", 0, 0, 6, 15, 6, kStatusWrongBlockType},
      {"fewer than 4 keys per leaf", 1, 0, kRecord, 15, kRecord, kStatusWrongBlockType},
      {"key of the largest length", 1, 0, INT32_MAX, 14, INT32_MAX, kStatusWrongBlockType},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> file = EmptyFile(3);
    Put32(file, 84, kRecord);
    Put32(file, 100, 2);
    Put16(file, 104, 1);
    const std::size_t entry = 2 * kSize + 10;
    Put16(file, 2 * kSize, 2);
    std::memcpy(file.data() + entry, "id", 2);
    Put16(file, entry + 35, c.segments);
    Put32(file, entry + 37, c.key);
    Put32(file, entry + 64, c.offset);
    Put32(file, entry + 68, c.length);
    Put16(file, entry + 72, c.type);
    Write(file);
    Attach();
    FileState state = FileState::FromBytes(Engine().slots[1].file_state);
    state.record_length = kRecord;
    Engine().slots[1].file_state = state.ToBytes();
    EXPECT_EQ(FileSelect(1, "id", false, false), c.status) << c.what;
    EXPECT_EQ(Engine().lookup_directory_block, 0) << c.what;  // its locks are given back
    EXPECT_EQ(Raw(), file) << c.what;
    EngineReset();
  }
}

}  // namespace
}  // namespace cardora::isam::core
