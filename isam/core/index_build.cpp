/*
 * Empties, drops and refills single indexes, and removes one record's keys. Clear and drop look
 * the index up by name, refuse it while a cursor has it selected, and work on its directory entry
 * under the entry lock. A build holds block 0, clears the index, then walks the data blocks from
 * oldest to newest and inserts a key for each slot in use. The steps hand each other the index
 * through the engine's working parameters, which the lookup must have filled first. A drop accepts
 * only an index that has no blocks left, so a filled one has to be cleared beforehand.
 */
#include "isam/core/index_build.h"

#include <cstring>
#include <vector>

#include "isam/core/btree_delete.h"
#include "isam/core/btree_insert.h"
#include "isam/core/btree_search.h"
#include "isam/core/engine_state.h"
#include "isam/core/file_context.h"
#include "isam/core/file_layout.h"
#include "isam/core/index_directory.h"
#include "isam/core/index_keys.h"
#include "isam/core/status_codes.h"
#include "isam/services/crc32.h"

namespace cardora::isam::core {

namespace {

// The entry address packs the directory block and the offset in it: with 1536-byte blocks, block 5
// and offset 90 give 5 x 1536 + 90 = 7770.
int64_t EntryPosition() {
  const int32_t address = WorkingIndexParams().entry_address;
  return BlockPosition(RecordAddressBlock(address)) + RecordAddressOffset(address);
}

// The blocks of the current index's own list, walked from NodesFirst; every
// one must be a node or duplicate block (a damaged link must not make the
// caller free a block of another structure).
int16_t IndexBlocks(std::vector<int32_t>& blocks) {
  blocks.clear();
  int32_t count = 0;
  int16_t status = FileBlockCount(count);
  if (status != 0) return status;
  int32_t current = WorkingIndexParams().nodes_first;
  while (current != 0) {
    // Checked before the read, so a bad link is never followed; a list as long as the file's block
    // count must be damaged too.
    if (!BlockNumberValid(current) || current >= count ||
        static_cast<int32_t>(blocks.size()) >= count) {
      return kStatusDamagedList;
    }
    // Six bytes cover both the type word at 0 and the link at 2, so the rest of the block is not
    // read.
    uint8_t head[6];
    status = FileReadAt(BlockPosition(current), head, static_cast<int32_t>(sizeof head));
    if (status != 0) return status;
    const int16_t type = ReadWord(head, block::kType);
    if (type != kBlockBranch && type != kBlockLeaf && type != kBlockDuplicates) {
      return kStatusWrongBlockType;
    }
    // A block met twice means the list loops, and the caller would free it twice.
    for (int32_t seen : blocks) {
      if (seen == current) return kStatusDamagedList;
    }
    blocks.push_back(current);
    current = ReadLong(head, block::kLink);
  }
  return 0;
}

// IndexLookup of the working index name, refusing an index some cursor has
// selected. On 0 the lookup's locks and the entry lock are held.
int16_t LookupForChange() {
  int16_t status = IndexLookup();
  if (status == 1) return kStatusNoSuchIndex;
  if (status != 0) return status;
  if (WorkingIndexParams().users != 0) {
    // Callers release locks only after a 0, so each refusal here has to give back what the lookup
    // took.
    IndexLookupRelease();
    return kStatusBusy;
  }
  status = IndexEntryLock();
  if (status != 0) {
    IndexLookupRelease();
    return status;
  }
  return 0;
}

// Needs the lookup and entry locks. The whole list is gathered and checked before the first write,
// so a damaged list leaves the index as it was.
int16_t IndexClearLocked() {
  std::vector<int32_t> blocks;
  int16_t status = IndexBlocks(blocks);
  if (status != 0) return status;
  // The entry forgets the blocks before they are freed: a failure on the way
  // then leaves unused blocks, never an index that names free ones.
  uint8_t fields[index_entry::kNodesLast + 4 - index_entry::kRoot];
  // The 21 bytes from Root to NodesLast are read first because the duplicates flag, segment count,
  // key length and MinKeys lie between the three links and must be written back unchanged.
  const int64_t at = EntryPosition() + index_entry::kRoot;
  status = FileReadAt(at, fields, static_cast<int32_t>(sizeof fields));
  if (status != 0) return status;
  WriteLong(fields, 0, 0);
  WriteLong(fields, index_entry::kNodesFirst - index_entry::kRoot, 0);
  WriteLong(fields, index_entry::kNodesLast - index_entry::kRoot, 0);
  status = FileWriteAt(at, fields, static_cast<int32_t>(sizeof fields));
  if (status != 0) return status;
  IndexParams& p = Engine().index_params;
  // The parameters in memory must match the entry just written, or later steps would still see the
  // old root.
  p.root = p.nodes_first = p.nodes_last = 0;
  for (int32_t block : blocks) {
    status = BlockFree(block);
    if (status != 0) return status;
  }
  return 0;
}

}  // namespace

int16_t IndexClear(const std::string& index_name) {
  WorkingIndexKeeper keep;
  WorkingIndexNameSet(index_name);
  int16_t status = LookupForChange();
  if (status != 0) return status;
  status = IndexClearLocked();
  IndexEntryUnlock();
  IndexLookupRelease();
  return status;
}

int16_t IndexDrop(const std::string& index_name) {
  WorkingIndexKeeper keep;
  WorkingIndexNameSet(index_name);
  int16_t status = LookupForChange();
  if (status != 0) return status;
  // From here on a failure only sets the status, and the later steps are skipped, so both locks
  // are released at the end on every path.
  const IndexParams& p = WorkingIndexParams();
  const int32_t directory = RecordAddressBlock(p.entry_address);
  const int32_t offset = RecordAddressOffset(p.entry_address);
  const int32_t size = IndexEntrySize(p.segment_count);
  const int32_t block_size = Engine().file_state.block_size;
  if (p.nodes_first != 0) status = kStatusNoRecord;
  if (status == 0) status = BlockIo(directory, 1, kLockNone);
  if (status == 0) {
    uint8_t* d = BlockBuffer();
    const int32_t free_bytes = ReadLong(d, index_directory::kFreeBytes);
    const int32_t end = block_size - free_bytes;
    // Both lengths below depend on these bounds; a bad FreeBytes would make the move run outside
    // the entries.
    if (free_bytes < 0 || end > block_size || offset + size > end) {
      status = kStatusWrongBlockType;
    } else {
      // Entries stay packed, so the later ones slide down. With three 80-byte entries in a
      // 1536-byte block, end is 250; dropping the one at 90 moves 170..249 to 90, zeroes 170..249
      // and raises FreeBytes from 1286 to 1366.
      std::memmove(d + offset, d + offset + size, static_cast<size_t>(end - offset - size));
      std::memset(d + end - size, 0, static_cast<size_t>(size));
      WriteLong(d, index_directory::kFreeBytes, free_bytes + size);
      status = BlockIo(directory, 0, kLockNone);
    }
  }
  if (status == 0) {
    int16_t count = 0;
    status = ReadWordAt(file_header::kIndexCount, count);
    if (status == 0) status = WriteWordAt(file_header::kIndexCount, count > 0 ? count - 1 : 0);
  }
  IndexEntryUnlock();
  IndexLookupRelease();
  return status;
}

// Works on the keys of one record, not on whole indexes. Block 0 stays locked across both steps,
// so no IndexBuild, which takes the same lock, can run between loading the names and removing the
// keys.
int16_t IndexDeleteAll(const uint8_t* record, int32_t record_address) {
  if (LockBlock(0, kWaitForever) != 0) return kStatusLockFailed;
  int16_t status = IndexNamesLoad();
  if (status == 0) status = IndexKeysRemove(record, record_address);
  UnlockBlock(0);
  return status;
}

namespace {

// Inserts the key of every record of one data block (its bytes in `bytes`).
int16_t InsertBlockRecords(int32_t block, const std::vector<uint8_t>& bytes) {
  const int32_t record_length = Engine().file_state.record_length;
  const int32_t block_size = Engine().file_state.block_size;
  const int32_t slots = SlotsPerBlock(block_size, record_length);
  std::vector<uint8_t> free(static_cast<size_t>(slots > 0 ? slots : 0), 0);
  int32_t at = ReadLong(bytes.data(), data_block::kFirstFreeSlot);
  for (int32_t step = 0; at != kNoFreeSlot; ++step) {
    const int32_t index = SlotIndex(at, record_length);
    // An offset must fall exactly on a slot not yet seen. With 572-byte slots, 592 is slot 1, but
    // 600 also divides to 1 and is refused because slot 1 starts at 592.
    if (step >= slots || at < static_cast<int32_t>(data_block::kSlots) ||
        SlotOffset(index, record_length) != at || index >= slots ||
        free[static_cast<size_t>(index)]) {
      return kStatusDamagedList;
    }
    free[static_cast<size_t>(index)] = 1;
    at = ReadLong(bytes.data(), static_cast<size_t>(at) + record_slot::kNextFree);
  }
  std::vector<uint8_t> key(static_cast<size_t>(
      WorkingIndexParams().key_length > 0 ? WorkingIndexParams().key_length : 1));
  for (int32_t i = 0; i < slots; ++i) {
    if (free[static_cast<size_t>(i)]) continue;
    const size_t slot = static_cast<size_t>(SlotOffset(i, record_length));
    const uint8_t* data = bytes.data() + slot + record_slot::kData;
    uint32_t crc = 0;
    services::Crc32Update(data, record_length, crc);
    if (crc != static_cast<uint32_t>(ReadLong(bytes.data(), slot + record_slot::kCrc))) {
      return kStatusBadCrc;
    }
    KeyBuild(data, key.data());
    // TreeInsert is given only the key, so the record's address goes through the engine state. It
    // names the slot header, not the data: block 3, offset 592 gives 197200.
    Engine().current_record_address = MakeRecordAddress(block, static_cast<int32_t>(slot));
    const int16_t status = TreeInsert(key.data());
    if (status != 0) return status;
  }
  return 0;
}

int16_t IndexBuildLocked(const std::string& index_name) {
  int16_t write_lock = 0;
  int16_t status = ReadWordAt(file_header::kWriteLock, write_lock);
  if (status != 0) return status;
  if (write_lock != 0) return kStatusBusy;
  if (Engine().file_state.record_length <= 0) return kStatusNoRecord;
  // The cursor follows physical order while the index is filled.
  Engine().cursor_state.SetIndexName("");
  status = IndexClear(index_name);
  if (status != 0) return status;
  WorkingIndexNameSet(index_name);
  // Selecting has to follow the clear, which refuses an index that a cursor has selected.
  status = IndexSelectCore();
  if (status != 0) return status;
  int32_t blocks = 0;
  status = FileBlockCount(blocks);
  if (status != 0) return status;
  int32_t block = 0;
  status = ReadLongAt(file_header::kDataTail, block);
  const int32_t block_size = Engine().file_state.block_size;
  std::vector<uint8_t> bytes(static_cast<size_t>(block_size));
  for (int32_t walked = 0; status == 0 && block != 0; ++walked) {
    // The walked limit ends a loop of several blocks; a block linked to itself is caught below.
    if (!BlockNumberValid(block) || block >= blocks || walked >= blocks) return kStatusDamagedList;
    status = FileReadAt(BlockPosition(block), bytes.data(), block_size);
    if (status != 0) break;
    if (ReadWord(bytes.data(), data_block::kType) != kBlockData) return kStatusNotDataBlock;
    status = InsertBlockRecords(block, bytes);
    const int32_t newer = ReadLong(bytes.data(), data_block::kNewer);
    if (newer == block) return kStatusDamagedList;
    block = newer;
  }
  return status;
}

}  // namespace

int16_t IndexBuild(int16_t file, const std::string& index_name) {
  int16_t status = FileSelect(file, "", false, false);
  if (status != 0) return status;
  EngineGlobals& engine = Engine();
  const FileState saved_state = engine.file_state;
  const CursorState saved_cursor = engine.cursor_state;
  status = LockBlock(0, kWaitForever);
  if (status != 0) return kStatusLockFailed;
  {
    // The inner scope ends the keeper while block 0 is still locked.
    WorkingIndexKeeper keep;
    status = IndexBuildLocked(index_name);
  }
  UnlockBlock(0);
  // Restored after a failed build as well, since the build blanks the cursor's index name at its
  // start.
  engine.file_state = saved_state;
  engine.cursor_state = saved_cursor;
  return status;
}

}  // namespace cardora::isam::core
