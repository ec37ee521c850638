#include "isam/core/file_context.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "isam/core/engine_state.h"
#include "isam/core/file_change.h"
#include "isam/core/file_layout.h"
#include "isam/core/index_directory.h"
#include "isam/core/rollback_journal.h"
#include "isam/core/status_codes.h"
#include "isam/services/file_services.h"
#include "isam/services/lock_wait.h"
#include "isam/services/memory_services.h"
#include "isam/services/range_locks.h"
#include "isam/services/services.h"

namespace cardora::isam::core {
namespace {

constexpr int64_t kLargestPosition = 0xFFFFFFFFLL;
// Far more steps than a list of at most 65535 blocks can need: a walk that
// takes them is going round a cycle.
constexpr int32_t kLongestWalk = 65536;

int16_t Handle() {
  return Engine().file_state.handle;
}
// The services read a position's 32 bits as unsigned.
int32_t ServicePosition(int64_t position) {
  return static_cast<int32_t>(static_cast<uint32_t>(position));
}

bool PositionValid(int64_t position, int64_t count) {
  return position >= 0 && position + count - 1 <= kLargestPosition;
}

bool IsLockingMode(int16_t lock_mode) {
  return lock_mode >= kLockWaitAndRelease && lock_mode <= kLockBoundedAndKeep;
}
bool ReleasesAfter(int16_t lock_mode) {
  return lock_mode == kLockWaitAndRelease || lock_mode == kLockBoundedAndRelease ||
         lock_mode == kLockReleaseOnly;
}
int32_t WaitOf(int16_t lock_mode) {
  return lock_mode == kLockBoundedAndRelease || lock_mode == kLockBoundedAndKeep
             ? services::IsamGetLockWait()
             : kWaitForever;
}

// Where the ends and the count of a header list lie.
struct ListPlace {
  bool doubly = false;
  int64_t head = 0;
  int64_t tail = 0;   // doubly linked lists only
  int64_t count = 0;  // -1 when the list keeps no count
};

bool HeaderListPlace(int16_t list_type, ListPlace& place) {
  switch (list_type) {
    case kListFree:
      place = {false, file_header::kFreeHead, 0, file_header::kFreeCount};
      return true;
    case kListFields:
      place = {false, file_header::kFieldBlocksHead, 0, file_header::kFieldBlocksCount};
      return true;
    case kListData:
      place = {true, file_header::kDataHead, file_header::kDataTail, file_header::kDataCount};
      return true;
    case kListUnused:
      place = {false, file_header::kUnusedListHead, 0, file_header::kUnusedListCount};
      return true;
    default:
      return false;
  }
}

int16_t AddToCount(int64_t position, int32_t delta) {
  if (position < 0) return kStatusOk;
  int32_t count = 0;
  int16_t status = ReadLongAt(position, count);
  if (status != kStatusOk) return status;
  // Kept within 0..2^31-1 whatever a damaged header holds.
  const int64_t changed = std::clamp<int64_t>(int64_t{count} + delta, 0, INT32_MAX);
  return WriteLongAt(position, static_cast<int32_t>(changed));
}

// Singly linked list, insert at the head: block.link = old head, head = block.
int16_t SinglyInsert(int32_t block, const ListPlace& place) {
  int32_t old_head = 0;
  int16_t status = ReadLongAt(place.head, old_head);
  if (status != kStatusOk) return status;
  if (old_head != 0 && (!BlockNumberValid(old_head) || old_head == block)) {
    return kStatusDamagedList;
  }
  status = WriteLongAt(BlockPosition(block) + block::kLink, old_head);
  if (status != kStatusOk) return status;
  status = WriteLongAt(place.head, block);
  if (status != kStatusOk) return status;
  return AddToCount(place.count, +1);
}

// Singly linked list, remove: walk from the head to the link that names the
// block, and let it skip the block.
int16_t SinglyRemove(int32_t block, const ListPlace& place, int16_t list_type) {
  int16_t type = 0;
  int16_t status = ReadWordAt(BlockPosition(block) + block::kType, type);
  if (status != kStatusOk) return status;
  // A block on this list carries its type; anything else would hand out a
  // block that some other structure still uses.
  if (type != list_type) return kStatusWrongBlockType;
  int32_t own_link = 0;
  status = ReadLongAt(BlockPosition(block) + block::kLink, own_link);
  if (status != kStatusOk) return status;
  if (own_link != 0 && !BlockNumberValid(own_link)) return kStatusDamagedList;

  int64_t position = place.head;
  int32_t predecessor = 0;  // block 0 holds the head
  for (int32_t step = 0; step < kLongestWalk; ++step) {
    int32_t link = 0;
    const bool lock_link = predecessor != 0 && predecessor != block;
    if (lock_link) {
      status = LockFileRange(position, 4, kWaitForever);
      if (status != kStatusOk) return kStatusLockFailed;
    }
    status = ReadLongAt(position, link);
    if (lock_link) UnlockFileRange(position, 4);
    if (status != kStatusOk) return status;
    if (link == block) {
      // The head lies in block 0, whose range the caller holds for every
      // list change, possibly only its first 512 bytes (a file being
      // created): locking it again under the block size would be refused.
      const bool lock_predecessor = predecessor != 0;
      if (lock_predecessor && LockBlock(predecessor, kWaitForever) != kStatusOk) {
        return kStatusLockFailed;
      }
      status = WriteLongAt(position, own_link);
      if (lock_predecessor) UnlockBlock(predecessor);
      if (status != kStatusOk) return status;
      return AddToCount(place.count, -1);
    }
    if (!BlockNumberValid(link)) return kStatusDamagedList;
    predecessor = link;
    position = BlockPosition(link) + block::kLink;
  }
  return kStatusDamagedList;
}

// Doubly linked list: the link at 2 points away from the insert end (Older,
// NextInIndex), the link at 6 toward it (Newer, PrevInIndex). head is the
// insert end (DataHead, NodesFirst), tail the other (DataTail, NodesLast).
constexpr int64_t kAwayLink = 2;
constexpr int64_t kTowardLink = 6;

int16_t DoublyInsert(int32_t block, int64_t head_position, int64_t tail_position,
                     int64_t count_position) {
  const int64_t at = BlockPosition(block);
  // The head is checked before the block's links change: a block that is the
  // head already would otherwise lose the rest of the list.
  int32_t old_head = 0;
  int16_t status = ReadLongAt(head_position, old_head);
  if (status != kStatusOk) return status;
  if (old_head != 0 && (!BlockNumberValid(old_head) || old_head == block)) {
    return kStatusDamagedList;
  }
  status = WriteLongAt(at + kAwayLink, block);
  if (status == kStatusOk) status = WriteLongAt(at + kTowardLink, block);
  if (status != kStatusOk) return status;

  if (old_head != 0) {
    if (LockBlock(old_head, kWaitOnce) != kStatusOk) return kStatusLockFailed;
    status = WriteLongAt(BlockPosition(old_head) + kTowardLink, block);
    UnlockBlock(old_head);
    if (status != kStatusOk) return status;
  } else {
    status = WriteLongAt(tail_position, block);
    if (status != kStatusOk) return status;
  }
  status = WriteLongAt(at + kAwayLink, old_head);
  if (status == kStatusOk) status = WriteLongAt(at + kTowardLink, 0);
  if (status == kStatusOk) status = WriteLongAt(head_position, block);
  if (status != kStatusOk) return status;
  return AddToCount(count_position, +1);
}

int16_t DoublyRemove(int32_t block, int64_t head_position, int64_t tail_position,
                     int64_t count_position) {
  const int64_t at = BlockPosition(block);
  int32_t away = 0;
  int32_t toward = 0;
  int16_t status = ReadLongAt(at + kAwayLink, away);
  if (status == kStatusOk) status = ReadLongAt(at + kTowardLink, toward);
  if (status != kStatusOk) return status;
  // Both links naming the block itself: it is not on the list.
  if (away == block && toward == block) return kStatusDamagedList;
  if ((away != 0 && (!BlockNumberValid(away) || away == block)) ||
      (toward != 0 && (!BlockNumberValid(toward) || toward == block))) {
    return kStatusDamagedList;
  }
  // The neighbours (or the list's ends) must name the block back.
  int32_t back = 0;
  status = toward != 0 ? ReadLongAt(BlockPosition(toward) + kAwayLink, back)
                       : ReadLongAt(head_position, back);
  if (status != kStatusOk) return status;
  if (back != block) return kStatusDamagedList;
  status = away != 0 ? ReadLongAt(BlockPosition(away) + kTowardLink, back)
                     : ReadLongAt(tail_position, back);
  if (status != kStatusOk) return status;
  if (back != block) return kStatusDamagedList;

  bool toward_locked = false;
  bool away_locked = false;
  if (toward != 0) {
    if (LockBlock(toward, kWaitOnce) != kStatusOk) return kStatusLockFailed;
    toward_locked = true;
  }
  if (away != 0) {
    if (LockBlock(away, kWaitOnce) != kStatusOk) {
      if (toward_locked) UnlockBlock(toward);
      return kStatusLockFailed;
    }
    away_locked = true;
  }
  status = toward != 0 ? WriteLongAt(BlockPosition(toward) + kAwayLink, away)
                       : WriteLongAt(head_position, away);
  if (status == kStatusOk) {
    status = away != 0 ? WriteLongAt(BlockPosition(away) + kTowardLink, toward)
                       : WriteLongAt(tail_position, toward);
  }
  if (away_locked) UnlockBlock(away);
  if (toward_locked) UnlockBlock(toward);
  if (status != kStatusOk) return status;
  // Off the list: both links name the block itself again.
  status = WriteLongAt(at + kAwayLink, block);
  if (status == kStatusOk) status = WriteLongAt(at + kTowardLink, block);
  if (status != kStatusOk) return status;
  return AddToCount(count_position, -1);
}

// Fills the block buffer as a free block numbered `block`.
void PrepareFreeBlock(uint8_t* buffer, int32_t block) {
  std::memset(buffer, 0, static_cast<std::size_t>(BlockSize()));
  WriteWord(buffer, free_block::kType, kBlockFree);
  WriteLong(buffer, free_block::kLink, block);
}

}  // namespace

// ---------------------------------------------------------------------------
// Small transfers.

int64_t BlockPosition(int32_t block) {
  return static_cast<int64_t>(block) * BlockSize();
}

int16_t FileReadAt(int64_t position, void* buffer, int32_t count) {
  if (!PositionValid(position, count)) return kStatusBadBlock;
  int16_t changed = kStatusOk;
  if (ChangeReadAt(position, buffer, count, changed)) return changed;
  return DatabaseReadAt(Handle(), static_cast<uint32_t>(position), buffer, count);
}

int16_t FileWriteAt(int64_t position, const void* buffer, int32_t count) {
  if (!PositionValid(position, count)) return kStatusBadBlock;
  int16_t changed = kStatusOk;
  if (ChangeWriteAt(position, buffer, count, changed)) return changed;
  return DatabaseWriteAt(Handle(), static_cast<uint32_t>(position), buffer, count);
}

void BlocksReadTogether(const std::vector<int32_t>& blocks,
                        const std::function<void(int32_t, const uint8_t*)>& each) {
  // Gaps read through rather than paid with a call of their own; ranges
  // locked at once; what one transfer carries.
  constexpr int64_t kGapBytes = 4096;
  constexpr int64_t kSpanBytes = int64_t{1} << 20;
  constexpr int64_t kTransferBytes = 65535;
  FileChanges* changes = ChangeOpen();
  const int64_t size = BlockSize();
  if (changes == nullptr || ChangeHolds() == 0 || size <= 0 || size > kTransferBytes) return;
  std::vector<uint8_t>& bytes = changes->blocks_read;
  auto usable = [&](int32_t block) {
    return BlockNumberValid(block) && !ChangeTouched(BlockPosition(block), BlockSize());
  };
  for (std::size_t i = 0; i < blocks.size();) {
    std::size_t j = i;
    while (j + 1 < blocks.size() && (int64_t{blocks[j + 1]} - blocks[i] + 1) * size <= kSpanBytes) {
      ++j;
    }
    const int64_t at = BlockPosition(blocks[i]);
    const int64_t length = (int64_t{blocks[j]} - blocks[i] + 1) * size;
    if (!PositionValid(at, length) ||
        services::RangeLockWide(Handle(), ServicePosition(at), static_cast<int32_t>(length)) !=
            kStatusOk) {
      i = j + 1;
      continue;
    }
    for (std::size_t k = i; k <= j;) {
      if (!usable(blocks[k])) {
        ++k;
        continue;
      }
      std::size_t m = k;
      while (m < j && usable(blocks[m + 1]) &&
             (int64_t{blocks[m + 1]} - blocks[m] - 1) * size <= kGapBytes &&
             (int64_t{blocks[m + 1]} - blocks[k] + 1) * size <= kTransferBytes) {
        ++m;
      }
      const int64_t from = BlockPosition(blocks[k]);
      int32_t count = static_cast<int32_t>((int64_t{blocks[m]} - blocks[k] + 1) * size);
      bytes.resize(static_cast<std::size_t>(count));
      const int32_t wanted = count;
      if (services::FileReadAt(Handle(), ServicePosition(from), bytes.data(), count) == kStatusOk &&
          count == wanted) {
        for (std::size_t b = k; b <= m; ++b) {
          each(blocks[b], bytes.data() + (BlockPosition(blocks[b]) - from));
        }
      }
      k = m + 1;
    }
    // Taken until the operation ends, as the blocks' own locks are.
    services::RangeUnlockDeferred(Handle(), ServicePosition(at), static_cast<int32_t>(length));
    i = j + 1;
  }
}

void FileForget(int64_t position, int32_t count) {
  ChangeForget(position, count);
}

int16_t ReadLongAt(int64_t position, int32_t& value) {
  uint8_t bytes[4];
  const int16_t status = FileReadAt(position, bytes, 4);
  if (status == kStatusOk) value = ReadLong(bytes, 0);
  return status;
}

int16_t WriteLongAt(int64_t position, int32_t value) {
  uint8_t bytes[4];
  WriteLong(bytes, 0, value);
  return FileWriteAt(position, bytes, 4);
}

int16_t ReadWordAt(int64_t position, int16_t& value) {
  uint8_t bytes[2];
  const int16_t status = FileReadAt(position, bytes, 2);
  if (status == kStatusOk) value = ReadWord(bytes, 0);
  return status;
}

int16_t WriteWordAt(int64_t position, int32_t value) {
  uint8_t bytes[2];
  WriteWord(bytes, 0, value);
  return FileWriteAt(position, bytes, 2);
}

int16_t FileBlockCount(int32_t& count) {
  int64_t changed_length = 0;
  int32_t length = 0;
  int16_t changed = kStatusOk;
  if (ChangeLength(changed_length, changed)) {
    if (changed != kStatusOk) return changed;
    length = static_cast<int32_t>(static_cast<uint32_t>(changed_length));
  } else {
    length = services::FileLength(Handle());
    if (length == -1) {
      const int16_t error = services::LastError();
      if (error != kStatusOk) return error;
    }
  }
  if (BlockSize() <= 0) return kStatusBadBlock;
  count = static_cast<int32_t>(static_cast<uint32_t>(length) / static_cast<uint32_t>(BlockSize()));
  return kStatusOk;
}

int16_t FileSetLength(int64_t length) {
  if (!PositionValid(length, 0)) return kStatusBadBlock;
  int16_t changed = kStatusOk;
  if (ChangeSetLength(length, changed)) return changed;
  return services::FileSetLength(Handle(), ServicePosition(length));
}

namespace {

// Block 0's range, the header lock: taken in the kernel by the outermost
// hold only (nested holds, whatever their length, count in the change).
// refused tells whether the lock itself was not obtained.
int16_t HeaderLock(int32_t length, int32_t wait, bool& refused) {
  refused = false;
  if (ChangeHolds() > 0) return ChangeHoldBegin(length);
  // The bytes the operation locks next go with it in one call, when nobody
  // holds any of them; else the header alone, waiting as asked.
  int32_t locked = ChangeLockAheadLength();
  int16_t status = locked > length ? services::RangeLockWide(Handle(), 0, locked) : int16_t{-1};
  if (status != kStatusOk) {
    locked = length;
    status = services::IsamLockRange(Handle(), 0, length, wait);
  }
  if (status != kStatusOk) {
    refused = true;
    return status;
  }
  status = ChangeHoldBegin(locked);
  if (status != kStatusOk) services::IsamUnlockRange(Handle(), 0, locked);
  return status;
}

// The end of a hold of the header lock after an operation that ended with
// status (file_change.h). Once the operation is over, the ranges it let go
// meanwhile are given back to the kernel with the header lock, at once.
int16_t HeaderRelease(int32_t length, int16_t status) {
  const int32_t holds = ChangeHolds();
  if (holds == 0) {
    services::IsamUnlockRange(Handle(), 0, length);
    return status;
  }
  const bool operation_over = holds == 1 || (holds == 2 && ChangeBatchOpen());
  const int32_t locked = ChangeHeaderLength();
  status = ChangeHoldEnd(status);
  if (holds == 1) services::RangeUnlockDeferred(Handle(), 0, locked);
  if (operation_over) services::RangeReleaseDeferred(Handle());
  return status;
}

}  // namespace

int16_t LockFileRange(int64_t position, int32_t length, int32_t wait) {
  if (!PositionValid(position, length)) return kStatusBadBlock;
  bool refused = false;
  if (position == 0) return HeaderLock(length, wait, refused);
  return services::IsamLockRange(Handle(), ServicePosition(position), length, wait);
}

void UnlockFileRange(int64_t position, int32_t length) {
  ReleaseFileRange(position, length, kStatusOk);
}

int16_t ReleaseFileRange(int64_t position, int32_t length, int16_t status) {
  if (!PositionValid(position, length)) return status;
  if (position == 0) return HeaderRelease(length, status);
  // Under the header lock nobody else can be waiting: the kernel gets the
  // range back with it.
  if (ChangeHolds() > 0) {
    services::RangeUnlockDeferred(Handle(), ServicePosition(position), length);
  } else {
    services::IsamUnlockRange(Handle(), ServicePosition(position), length);
  }
  return status;
}

int16_t LockBlock(int32_t block, int32_t wait) {
  return LockFileRange(BlockPosition(block), BlockSize(), wait);
}

void UnlockBlock(int32_t block) {
  UnlockFileRange(BlockPosition(block), BlockSize());
}

HeaderHold::HeaderHold(int32_t wait, int32_t length)
    : length_(length > 0 ? length : BlockSize()),
      status_(kStatusOk),
      held_(false),
      lock_refused_(false) {
  if (length_ <= 0) {
    status_ = kStatusNoRecord;
    return;
  }
  status_ = HeaderLock(length_, wait, lock_refused_);
  held_ = status_ == kStatusOk;
}

HeaderHold::~HeaderHold() {
  if (held_) HeaderRelease(length_, kStatusNoRecord);
}

int16_t HeaderHold::Finish(int16_t status) {
  if (!held_) return status_ != kStatusOk ? status_ : status;
  held_ = false;
  return HeaderRelease(length_, status);
}

// ---------------------------------------------------------------------------

int16_t FileSelect(int16_t file, const std::string& index_name, bool reload_index_names,
                   bool reload_fields) {
  EngineGlobals& engine = Engine();
  if (engine.engine_state != kEngineStarted) return kStatusNotStarted;
  SlotTable* slot = SlotOf(file);
  if (slot == nullptr || !slot->IsOpen()) return kStatusBadSlot;

  engine.file_state = FileState::FromBytes(slot->file_state);
  engine.cursor_state = CursorState::FromBytes(slot->cursor_state);
  engine.landing = slot->landing;
  engine.current_slot = file;

  if (reload_index_names) {
    const int16_t status = IndexNamesLoad();
    if (status != kStatusOk) return status;
  }
  if (reload_fields) {
    const int16_t status = FieldTableLoad();
    if (status != kStatusOk) return status;
  }
  if (index_name.empty()) {
    engine.index_name.clear();
    return kStatusOk;
  }
  // A longer name names no index; cut to 30 it could name another one.
  if (TrimTrailing(index_name).size() > kNameLength) {
    engine.index_name.clear();
    return kStatusNoSuchIndex;
  }
  engine.index_name = index_name.substr(0, std::min(index_name.size(), kNameLength));
  engine.index_name.resize(kNameLength, ' ');
  return IndexSelectCore();
}

void FileSave() {
  EngineGlobals& engine = Engine();
  SlotTable* slot = SlotOf(engine.current_slot);
  if (slot == nullptr) return;
  if (slot->cursor_state.size() >= CursorState::kSize) {
    const std::vector<uint8_t> bytes = engine.cursor_state.ToBytes();
    std::copy(bytes.begin(), bytes.end(), slot->cursor_state.begin());
  }
  if (slot->file_state.size() >= FileState::kSize) {
    const std::vector<uint8_t> bytes = engine.file_state.ToBytes();
    std::copy(bytes.begin(), bytes.end(), slot->file_state.begin());
    slot->landing = engine.landing;
  }
}

int16_t BlockIo(int32_t block, int16_t read, int16_t lock_mode) {
  if (lock_mode < kLockNone || lock_mode > kLockReleaseOnly) return kStatusNoRecord;
  if (block < 0 || block > kHighestBlock) return kStatusBadBlock;
  uint8_t* buffer = BlockBuffer();
  const int32_t size = BlockSize();
  if (buffer == nullptr || size <= 0 || services::MemSize(Engine().block_buffer) < size) {
    return kStatusNoRecord;
  }
  if (IsLockingMode(lock_mode) && LockBlock(block, WaitOf(lock_mode)) != kStatusOk) {
    return kStatusLockFailed;
  }
  const int16_t status = read != 0 ? FileReadAt(BlockPosition(block), buffer, size)
                                   : FileWriteAt(BlockPosition(block), buffer, size);
  if (ReleasesAfter(lock_mode)) UnlockBlock(block);
  return status;
}

int16_t BlockAlloc(int32_t& block) {
  uint8_t* buffer = BlockBuffer();
  if (buffer == nullptr) return kStatusNoRecord;
  uint8_t free_list[8];
  int16_t status = FileReadAt(file_header::kFreeHead, free_list, sizeof free_list);
  if (status != kStatusOk) return status;
  const int32_t free_head = ReadLong(free_list, 0);
  const int32_t free_count = ReadLong(free_list, file_header::kFreeCount - file_header::kFreeHead);

  const bool from_free_list = free_count > 0 && free_head != 0;
  int32_t taken = free_head;
  if (!from_free_list) {
    status = FileBlockCount(taken);
    if (status != kStatusOk) return status;
  }
  // A file of 65535 blocks after block 0 has no number left for another.
  if (!BlockNumberValid(taken)) return from_free_list ? kStatusDamagedList : kStatusFileFull;
  // The block is locked before it leaves the free list, so that a lock that
  // cannot be had does not lose it.
  status = LockBlock(taken, services::IsamGetLockWait());
  if (status != kStatusOk) return status;
  if (from_free_list) {
    status = BlockListLink(taken, kListFree, 0, kLockNone);
    if (status != kStatusOk) {
      UnlockBlock(taken);
      return status;
    }
  }
  PrepareFreeBlock(buffer, taken);
  status = BlockIo(taken, 0, kLockNone);
  UnlockBlock(taken);
  if (status != kStatusOk) return status;
  block = taken;
  return kStatusOk;
}

int16_t BlockFree(int32_t block) {
  uint8_t* buffer = BlockBuffer();
  if (buffer == nullptr) return kStatusNoRecord;
  if (!BlockNumberValid(block)) return kStatusBadBlock;
  int32_t blocks = 0;
  int16_t status = FileBlockCount(blocks);
  if (status != kStatusOk) return status;
  // The block just past the end (number = block count) may be freed: the
  // file grows by it. Anything further would leave a hole no list knows.
  if (block > blocks) return kStatusBadBlock;
  if (block == blocks) {
    const int32_t free_bytes = services::DiskFreeOfFile(Handle());
    if (free_bytes >= 0 && free_bytes < BlockSize()) return kStatusDiskFull;
  }
  // Freeing the head of the free list again would make it link to itself,
  // and every later allocation would hand out the same block.
  int32_t free_head = 0;
  status = ReadLongAt(file_header::kFreeHead, free_head);
  if (status != kStatusOk) return status;
  if (free_head == block) return kStatusDamagedList;
  PrepareFreeBlock(buffer, block);
  status = BlockIo(block, 0, kLockNone);
  if (status != kStatusOk) return status;
  return BlockListLink(block, kListFree, 1, kLockNone);
}

int16_t BlockListLink(int32_t& block, int16_t list_type, int16_t insert, int16_t lock_mode) {
  ListPlace place;
  if (!HeaderListPlace(list_type, place)) return kStatusWrongBlockType;
  if (!BlockNumberValid(block)) return kStatusBadBlock;
  if (lock_mode < kLockNone || lock_mode > kLockReleaseOnly) return kStatusNoRecord;

  const bool lock_own = IsLockingMode(lock_mode) && (insert != 0 || list_type == kListData);
  if (lock_own && LockBlock(block, WaitOf(lock_mode)) != kStatusOk) return kStatusLockFailed;

  int16_t status = kStatusOk;
  if (place.doubly) {
    status = insert != 0 ? DoublyInsert(block, place.head, place.tail, place.count)
                         : DoublyRemove(block, place.head, place.tail, place.count);
  } else {
    status = insert != 0 ? SinglyInsert(block, place) : SinglyRemove(block, place, list_type);
  }
  if (status == kStatusOk) status = WriteWordAt(BlockPosition(block) + block::kType, list_type);

  // A lock kept by mode 2 or 4 belongs to the caller, also on failure.
  const bool keep = lock_mode == kLockWaitAndKeep || lock_mode == kLockBoundedAndKeep;
  if ((lock_own && !keep) || lock_mode == kLockReleaseOnly) UnlockBlock(block);
  return status;
}

int16_t NodeListLink(int32_t& block, int16_t node_type, int16_t insert, int16_t lock_mode) {
  if (node_type != kBlockBranch && node_type != kBlockLeaf && node_type != kBlockDuplicates) {
    return kStatusWrongBlockType;
  }
  if (!BlockNumberValid(block)) return kStatusBadBlock;
  if (lock_mode < kLockNone || lock_mode > kLockReleaseOnly) return kStatusNoRecord;
  IndexParams& params = Engine().index_params;
  const int32_t directory = RecordAddressBlock(params.entry_address);
  if (!BlockNumberValid(directory)) return kStatusNoSuchIndex;
  const int64_t entry = BlockPosition(directory) + RecordAddressOffset(params.entry_address);
  const int64_t first = entry + index_entry::kNodesFirst;
  const int64_t last = entry + index_entry::kNodesLast;

  const bool lock_own = IsLockingMode(lock_mode);
  if (lock_own && LockBlock(block, WaitOf(lock_mode)) != kStatusOk) return kStatusLockFailed;
  int16_t status =
      insert != 0 ? DoublyInsert(block, first, last, -1) : DoublyRemove(block, first, last, -1);
  if (status == kStatusOk) status = WriteWordAt(BlockPosition(block) + node::kType, node_type);
  if (status == kStatusOk) status = ReadLongAt(first, params.nodes_first);
  if (status == kStatusOk) status = ReadLongAt(last, params.nodes_last);

  const bool keep = lock_mode == kLockWaitAndKeep || lock_mode == kLockBoundedAndKeep;
  if ((lock_own && !keep) || lock_mode == kLockReleaseOnly) UnlockBlock(block);
  return status;
}

int16_t FieldTableLoad() {
  EngineGlobals& engine = Engine();
  uint8_t* buffer = BlockBuffer();
  if (buffer == nullptr) return kStatusNoRecord;
  int16_t status = BlockIo(0, 1, kLockWaitAndKeep);
  if (status != kStatusOk) {
    // A failed transfer after the lock was taken leaves it to us.
    if (status != kStatusLockFailed) UnlockBlock(0);
    return status;
  }

  const int32_t block_size = engine.file_state.block_size;
  const int32_t record_length = ReadLong(buffer, file_header::kRecordLength);
  const int16_t field_count = ReadWord(buffer, file_header::kFieldCount);
  const int16_t variable_tail = ReadWord(buffer, file_header::kVariableTail);
  const int32_t field_blocks_head = ReadLong(buffer, file_header::kFieldBlocksHead);
  const int32_t field_blocks_count = ReadLong(buffer, file_header::kFieldBlocksCount);

  status = kStatusOk;
  if (record_length < 0 || record_length > block_size - 36 || field_count < 0 ||
      (field_blocks_count == 0 && field_count > DescriptorsInHeader(block_size))) {
    status = kStatusWrongBlockType;  // not a header this engine could have written
  }

  std::vector<FieldTableEntry> fields;
  fields.reserve(static_cast<std::size_t>(std::max<int16_t>(field_count, 0)));
  int32_t running_offset = 0;
  auto take_descriptor = [&](const uint8_t* descriptor, int64_t position) {
    FieldTableEntry entry;
    entry.field.name = TrimTrailing(
        std::string(reinterpret_cast<const char*>(descriptor + field_descriptor::kName),
                    field_descriptor::kNameLength));
    entry.field.length = ReadLong(descriptor, field_descriptor::kLength);
    entry.field.field_type = ReadWord(descriptor, field_descriptor::kType);
    entry.field.offset = running_offset;
    if (entry.field.field_type == kFieldTypeAutoNumber) {
      entry.auto_number = ReadLong(descriptor, field_descriptor::kAutoNumber);
    }
    entry.descriptor_position = position;
    if (entry.field.length < 0 || entry.field.length > record_length - running_offset) {
      return false;
    }
    // Types of a fixed size have it; key comparison reads that many bytes.
    const int32_t implied = ImpliedFieldLength(entry.field.field_type);
    if (implied >= 0 && entry.field.length != implied) return false;
    running_offset += entry.field.length;
    fields.push_back(entry);
    return true;
  };

  if (status == kStatusOk && field_blocks_count == 0) {
    for (int32_t j = 0; j < field_count; ++j) {
      const std::size_t offset = file_header::kFieldDescriptors + field_descriptor::kSize * j;
      if (!take_descriptor(buffer + offset, static_cast<int64_t>(offset))) {
        status = kStatusWrongBlockType;
        break;
      }
    }
  } else if (status == kStatusOk) {
    int32_t block = field_blocks_head;
    for (int32_t step = 0; status == kStatusOk && static_cast<int32_t>(fields.size()) < field_count;
         ++step) {
      if (!BlockNumberValid(block) || step >= kLongestWalk) {
        status = kStatusDamagedList;
        break;
      }
      status = BlockIo(block, 1, kLockBoundedAndKeep);
      if (status != kStatusOk) {
        if (status != kStatusLockFailed) UnlockBlock(block);
        break;
      }
      const int32_t unused = ReadLong(buffer, field_block::kUnusedBytes);
      const int32_t next = ReadLong(buffer, field_block::kLink);
      if (ReadWord(buffer, field_block::kType) != kBlockFields || unused < 0 ||
          unused > block_size - static_cast<int32_t>(field_block::kDescriptors)) {
        status = kStatusWrongBlockType;
      } else {
        const int32_t held =
            (block_size - unused - static_cast<int32_t>(field_block::kDescriptors)) /
            static_cast<int32_t>(field_descriptor::kSize);
        for (int32_t j = 0; j < held && static_cast<int32_t>(fields.size()) < field_count; ++j) {
          const std::size_t offset = field_block::kDescriptors + field_descriptor::kSize * j;
          if (!take_descriptor(buffer + offset,
                               BlockPosition(block) + static_cast<int64_t>(offset))) {
            status = kStatusWrongBlockType;
            break;
          }
        }
      }
      UnlockBlock(block);
      block = next;
    }
  }
  UnlockBlock(0);
  if (status != kStatusOk) return status;

  engine.file_state.record_length = record_length;
  engine.file_state.variable_tail = variable_tail;
  engine.fields = std::move(fields);
  return kStatusOk;
}

int16_t BufferEnsure(int16_t& memory_block, int32_t size, int16_t kind) {
  if (memory_block != 0 && services::MemSize(memory_block) >= size) return kStatusOk;
  // The memory services take sizes modulo 65536.
  if (size > 0xFFFF) return services::kStatusBadArgument;
  int32_t wanted = std::max<int32_t>(size, 1);
  int16_t wanted_kind = kind;
  const int16_t fresh = services::MemAlloc(wanted, wanted_kind);
  if (fresh == 0) return services::LastError();
  if (memory_block != 0) services::MemFree(memory_block);
  memory_block = fresh;
  return kStatusOk;
}

}  // namespace cardora::isam::core
