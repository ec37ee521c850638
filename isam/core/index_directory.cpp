/*
 * Finds an index of the current file by name and loads its directory entry into the engine's index
 * parameters. The header names the directory block and the entry count; that block is then read
 * into the shared block buffer and walked entry by entry, since an entry's size depends on its
 * segment count. Locks follow the same path: block 0's range, then the start of the directory
 * block. A successful IndexLookup returns with both held and the entry still in the buffer, so
 * IndexSelectCore can copy the segments before it calls IndexLookupRelease. The entry lock relies
 * on the parameters loaded this way.
 */
#include "isam/core/index_directory.h"

#include <string>

#include "isam/core/engine_state.h"
#include "isam/core/file_change.h"
#include "isam/core/file_context.h"
#include "isam/core/file_layout.h"
#include "isam/core/node_images.h"
#include "isam/core/status_codes.h"

namespace cardora::isam::core {
namespace {

// Where the directory block is, and how many entries it holds.
struct DirectoryPlace {
  int32_t block = 0;
  int16_t count = 0;
};

// One read fetches both fields, so they come from the same state of the header. The count is found
// by its distance from the directory block number, which must keep it inside the six bytes.
// Callers hold block 0's range.
int16_t ReadDirectoryPlace(DirectoryPlace& place) {
  uint8_t bytes[6];
  const int16_t status = FileReadAt(file_header::kIndexDirectoryBlock, bytes, sizeof bytes);
  if (status != kStatusOk) return status;
  place.block = ReadLong(bytes, 0);
  place.count = ReadWord(bytes, file_header::kIndexCount - file_header::kIndexDirectoryBlock);
  return kStatusOk;
}

// Reads the directory block into the block buffer and checks it.
int16_t ReadDirectory(int32_t block) {
  if (!BlockNumberValid(block)) return kStatusBadBlock;
  const int16_t status = BlockIo(block, 1, kLockNone);
  if (status != kStatusOk) return status;
  if (ReadWord(BlockBuffer(), index_directory::kType) != kBlockIndexDirectory) {
    return kStatusWrongBlockType;
  }
  return kStatusOk;
}

// The size of the entry at offset in the directory in the buffer, or -1
// when it would not lie inside the block.
int32_t EntrySizeAt(int32_t offset) {
  const int32_t block_size = Engine().file_state.block_size;
  // The fixed part must lie inside the block before the segment count in it may be read; only then
  // can the full size be worked out and tested.
  if (offset + static_cast<int32_t>(index_entry::kFixedSize) > block_size) return -1;
  const int16_t segments = ReadWord(BlockBuffer(), offset + index_entry::kSegmentCount);
  // A negative count would give a size smaller than the fixed part, and the walk could then stand
  // still or run backwards.
  if (segments < 0) return -1;
  const int32_t size = IndexEntrySize(segments);
  return offset + size > block_size ? -1 : size;
}

// Whether the entry at offset in the directory in the buffer describes a
// key the tree code can work with: segments of a length that their type's
// comparison reads in full, together as long as the key, and a key of which
// a leaf holds at least four. A damaged entry would make key comparison read
// past the keys. (Key building keeps to the record by itself.)
bool EntrySound(int32_t offset) {
  const EngineGlobals& engine = Engine();
  const uint8_t* entry = BlockBuffer() + offset;
  const int32_t key_length = ReadLong(entry, index_entry::kKeyLength);
  const int16_t segments = ReadWord(entry, index_entry::kSegmentCount);
  // The key length is bounded before it goes into LeafCapacity, and at least one segment is
  // required, so the sum below starts from sensible values.
  if (segments < 1 || key_length < 1 || key_length > engine.file_state.block_size) return false;
  if (LeafCapacity(engine.file_state.block_size, key_length) < kMinimumLeafCapacity) return false;
  // Summed in 64 bits: damaged lengths near the 32-bit limit could otherwise wrap round to a total
  // that happens to equal the key length.
  int64_t total = 0;
  for (int16_t i = 0; i < segments; ++i) {
    const uint8_t* segment = entry + index_entry::kSegments + key_segment::kSize * i;
    const int64_t length = ReadLong(segment, key_segment::kLength);
    const int16_t type = ReadWord(segment, key_segment::kType);
    if (type == kFieldTypeVariableTail || length < 1 || length < ImpliedFieldLength(type)) {
      return false;
    }
    total += length;
  }
  return total == key_length;
}

// The name stands at the very start of an entry. Callers first get a size from EntrySizeAt, which
// proves that these bytes lie inside the block.
std::string EntryName(int32_t offset) {
  return TrimTrailing(
      std::string(reinterpret_cast<const char*>(BlockBuffer() + offset), index_entry::kNameLength));
}

}  // namespace

// A name longer than kNameLength is cut before it is padded, so the stored name has the same
// length whatever the caller passes.
void WorkingIndexNameSet(const std::string& name) {
  std::string padded = name.substr(0, kNameLength);
  padded.resize(kNameLength, ' ');
  Engine().index_name = padded;
}

int16_t IndexNamesLoad() {
  EngineGlobals& engine = Engine();
  if (BlockBuffer() == nullptr) return kStatusNoRecord;
  if (LockBlock(0, kWaitForever) != kStatusOk) return kStatusLockFailed;
  DirectoryPlace place;
  int16_t status = ReadDirectoryPlace(place);
  // Names are gathered in a local table and moved to the engine only after the whole walk has
  // succeeded; on a failure the engine keeps the table it had.
  std::vector<std::string> names;
  if (status == kStatusOk && place.count > 0 && place.block != 0) {
    const int64_t lock_at = BlockPosition(place.block);
    if (!BlockNumberValid(place.block)) {
      status = kStatusBadBlock;
    } else if (LockFileRange(lock_at, index_directory::kLockedBytes, kWaitForever) != kStatusOk) {
      status = kStatusLockFailed;
    } else {
      status = ReadDirectory(place.block);
      int32_t offset = index_directory::kEntries;
      for (int16_t i = 0; status == kStatusOk && i < place.count; ++i) {
        const int32_t size = EntrySizeAt(offset);
        if (size < 0) {
          status = kStatusWrongBlockType;
          break;
        }
        names.push_back(EntryName(offset));
        offset += size;
      }
      UnlockFileRange(lock_at, index_directory::kLockedBytes);
    }
  }
  UnlockBlock(0);
  if (status != kStatusOk) return status;
  engine.index_names = std::move(names);
  return kStatusOk;
}

int16_t IndexLookup() {
  EngineGlobals& engine = Engine();
  // Both sides are trimmed and put in lower case, so the blank-padded "CUSTNO   " finds an entry
  // stored as "CustNo".
  const std::string wanted = LowerAscii(TrimTrailing(engine.index_name));
  if (wanted.empty() || wanted.size() > kNameLength) return kStatusNoSuchIndex;
  if (BlockBuffer() == nullptr) return kStatusNoRecord;

  if (LockBlock(0, kWaitForever) != kStatusOk) return kStatusLockFailed;
  DirectoryPlace place;
  int16_t status = ReadDirectoryPlace(place);
  if (status == kStatusOk && (place.count <= 0 || place.block == 0)) status = kStatusNoSuchIndex;
  if (status == kStatusOk && !BlockNumberValid(place.block)) status = kStatusBadBlock;
  if (status != kStatusOk) {
    UnlockBlock(0);
    return status;
  }
  const int64_t lock_at = BlockPosition(place.block);
  if (LockFileRange(lock_at, index_directory::kLockedBytes, kWaitForever) != kStatusOk) {
    UnlockBlock(0);
    return kStatusLockFailed;
  }
  // Set only once the directory range is really locked: IndexLookupRelease takes a value other
  // than 0 as the sign that there is such a lock to release. The failures above therefore unlock
  // block 0 directly.
  Engine().lookup_directory_block = place.block;
  // Every later operation reads the header and then the directory.
  ChangeReadAhead(BlockPosition(place.block) + BlockSize());

  status = ReadDirectory(place.block);
  int32_t offset = index_directory::kEntries;
  int16_t result = 1;
  for (int16_t i = 0; status == kStatusOk && i < place.count; ++i) {
    const int32_t size = EntrySizeAt(offset);
    if (size < 0) {
      status = kStatusWrongBlockType;
      break;
    }
    if (LowerAscii(EntryName(offset)) == wanted) {
      result = 0;
      break;
    }
    offset += size;
  }
  // Only the entry that was asked for is tested for soundness. A damaged entry of another index
  // stops the walk only if its size cannot be worked out.
  if (status == kStatusOk && result == 0 && !EntrySound(offset)) status = kStatusWrongBlockType;
  if (status != kStatusOk || result != 0) {
    IndexLookupRelease();
    return status != kStatusOk ? status : result;
  }

  // Points into the shared block buffer, so these values must be copied out before another block
  // is read into it.
  const uint8_t* entry = BlockBuffer() + offset;
  const int32_t block_size = engine.file_state.block_size;
  IndexParams params;
  params.index_name = engine.index_name;
  // The address packs block and offset into one value; IndexSelectCore and the entry lock take it
  // apart again to find the entry.
  params.entry_address = MakeEntryAddress(place.block, offset);
  params.root = ReadLong(entry, index_entry::kRoot);
  params.unique = entry[index_entry::kDupsAllowed] == index_entry::kKeysUnique ? kTrue : kFalse;
  params.segment_count = ReadWord(entry, index_entry::kSegmentCount);
  params.key_length = ReadLong(entry, index_entry::kKeyLength);
  params.min_keys = ReadWord(entry, index_entry::kMinKeys);
  if (params.key_length >= 0 && params.key_length <= block_size) {
    params.branch_capacity = BranchCapacity(block_size, params.key_length);
    params.leaf_capacity = LeafCapacity(block_size, params.key_length);
    params.branch_child_offset = BranchChildOffset(block_size, params.key_length);
    params.leaf_record_offset = LeafRecordOffset(block_size, params.key_length);
    params.leaf_dup_offset = LeafDupOffset(block_size, params.key_length);
  }
  params.keys_offset = static_cast<int32_t>(node::kKeys);
  params.nodes_first = ReadLong(entry, index_entry::kNodesFirst);
  params.nodes_last = ReadLong(entry, index_entry::kNodesLast);
  params.users = ReadWord(entry, index_entry::kUsers);
  params.change_counter = ReadLong(entry, index_entry::kChangeCounter);
  params.serial = ReadLong(entry, index_entry::kSerial);
  // A directory right after the header (as a new file has it): later
  // operations can take its first bytes and this entry with the header.
  if (place.block == 1) {
    ChangeLockAhead(BlockPosition(place.block) + offset + IndexEntrySize(params.segment_count));
  }
  // The entry as this operation read it from the file says which node images
  // of the index kept from earlier operations still hold.
  NodeImagesValidate(params.serial, params.change_counter);
  // Replaces the parameters as a whole, so segments of the index selected before do not linger;
  // the list is empty until IndexSelectCore fills it.
  engine.index_params = std::move(params);
  return kStatusOk;
}

// Releases in the reverse of the order of locking. Resetting the stored block to 0 keeps a later
// call from unlocking a directory range that is no longer held.
void IndexLookupRelease() {
  int32_t& locked = Engine().lookup_directory_block;
  if (locked != 0) {
    UnlockFileRange(BlockPosition(locked), index_directory::kLockedBytes);
    locked = 0;
  }
  UnlockBlock(0);
}

int16_t IndexSelectCore() {
  int16_t status = IndexLookup();
  // IndexLookup has already dropped both locks when it returns anything but 0, so these early
  // returns must not release them again.
  if (status == 1) return kStatusNoSuchIndex;
  if (status != kStatusOk) return status;
  IndexParams& params = Engine().index_params;
  const uint8_t* entry = BlockBuffer() + RecordAddressOffset(params.entry_address);
  params.segments.clear();
  for (int16_t i = 0; i < params.segment_count; ++i) {
    const uint8_t* segment = entry + index_entry::kSegments + key_segment::kSize * i;
    KeySegmentDef def;
    def.offset = ReadLong(segment, key_segment::kOffset);
    def.length = ReadLong(segment, key_segment::kLength);
    def.type = ReadWord(segment, key_segment::kType);
    def.descending = ReadWord(segment, key_segment::kDescending);
    def.partial_stop = ReadWord(segment, key_segment::kPartialStop);
    params.segments.push_back(def);
  }
  IndexLookupRelease();
  return kStatusOk;
}

// Reads the last number, moves it on and writes it back. Without block 0's range held throughout,
// two programs could read the same number and give it to two indexes.
int16_t IndexSerialTake(int32_t& serial) {
  int32_t last = 0;
  int16_t status = ReadLongAt(file_header::kIndexSerial, last);
  if (status != kStatusOk) return status;
  serial = IndexSerialNext(last);
  return WriteLongAt(file_header::kIndexSerial, serial);
}

int16_t IndexEntryLock() {
  const IndexParams& params = Engine().index_params;
  const int32_t directory = RecordAddressBlock(params.entry_address);
  if (!BlockNumberValid(directory)) return kStatusNoSuchIndex;
  const int64_t directory_at = BlockPosition(directory);
  if (LockFileRange(directory_at, index_directory::kLockedBytes, kWaitForever) != kStatusOk) {
    return kStatusLockFailed;
  }
  // The short directory lock is held only while waiting for the entry's own range, and is released
  // whether or not that range was obtained.
  const int16_t status = LockFileRange(directory_at + RecordAddressOffset(params.entry_address),
                                       IndexEntrySize(params.segment_count), kWaitForever);
  UnlockFileRange(directory_at, index_directory::kLockedBytes);
  return status == kStatusOk ? kStatusOk : kStatusLockFailed;
}

// The range is worked out again from the working index's parameters. Entry address and segment
// count must therefore be the same as at IndexEntryLock, or a different range is unlocked and the
// first one stays locked.
void IndexEntryUnlock() {
  const IndexParams& params = Engine().index_params;
  const int32_t directory = RecordAddressBlock(params.entry_address);
  if (!BlockNumberValid(directory)) return;
  UnlockFileRange(BlockPosition(directory) + RecordAddressOffset(params.entry_address),
                  IndexEntrySize(params.segment_count));
}

}  // namespace cardora::isam::core
