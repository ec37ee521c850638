#include "isam/core/record_slots.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "isam/core/engine_state.h"
#include "isam/core/file_context.h"
#include "isam/core/file_layout.h"
#include "isam/core/index_keys.h"
#include "isam/core/record_soft_locks.h"
#include "isam/core/slot_map.h"
#include "isam/core/status_codes.h"
#include "isam/services/crc32.h"
#include "isam/services/lock_wait.h"
#include "isam/services/services.h"

namespace cardora::isam::core {
namespace {

// Whether offset is the start of a slot of a data block of the current file.
bool IsSlotOffset(int32_t offset) {
  const int32_t record_length = RecordLength();
  if (record_length <= 0) return false;
  const int32_t relative = offset - static_cast<int32_t>(data_block::kSlots);
  if (relative < 0 || relative % SlotSize(record_length) != 0) return false;
  return relative / SlotSize(record_length) < SlotsPerBlock(BlockSize(), record_length);
}

bool SlotIsInUse(const uint8_t* block, int32_t offset) {
  return ReadLong(block, static_cast<std::size_t>(offset) + record_slot::kFreeMark) != -1;
}

uint32_t RecordCrc(const uint8_t* data) {
  uint32_t crc = 0;
  services::Crc32Update(data, RecordLength(), crc);
  return crc;
}

// Lowers (or raises) the header's RecordCount, never below 0.
int16_t AddToRecordCount(int32_t delta) {
  int32_t count = 0;
  int16_t status = ReadLongAt(file_header::kRecordCount, count);
  if (status != kStatusOk) return status;
  // Kept within 0..2^31-1: a damaged count at either end must not wrap.
  const int64_t changed = static_cast<int64_t>(count) + delta;
  count = static_cast<int32_t>(std::clamp<int64_t>(changed, 0, INT32_MAX));
  return WriteLongAt(file_header::kRecordCount, count);
}

int16_t ReadFillStack(int32_t& top, int32_t& count) {
  int16_t status = ReadLongAt(file_header::kFillTop, top);
  if (status == kStatusOk) status = ReadLongAt(file_header::kFillCount, count);
  return status;
}

int16_t WriteFillStack(int32_t top, int32_t count) {
  int16_t status = WriteLongAt(file_header::kFillTop, top);
  if (status == kStatusOk) status = WriteLongAt(file_header::kFillCount, count < 0 ? 0 : count);
  return status;
}

// The number of records in the data block in the buffer.
int32_t RecordsInBuffer() {
  int32_t slots = 0;
  int32_t free_count = 0;
  int32_t spare = 0;
  SlotMapBuild(slots, free_count, spare);
  return slots - free_count;
}

// Starts a new data block for a new record: its slots chained as free in
// increasing order, slot 0 taken. It goes on top of the FillStack, whose
// rest (the blocks below, below_count of them) stays: a block dropped from
// the stack while it still had free slots would be lost for new records and,
// once emptied, belong to no list at all. A block whose only slot is slot 0
// is full at once and never goes on the stack.
int16_t TakeNewBlock(int32_t& block, int32_t& slot_offset, int32_t below, int32_t below_count) {
  int32_t fresh = 0;
  int16_t status = BlockAlloc(fresh);
  if (status != kStatusOk) return status;
  status = LockBlock(fresh, kWaitOnce);
  if (status != kStatusOk) {
    BlockFree(fresh);  // not left owned by nothing
    return status;
  }
  status = BlockListLink(fresh, kListData, 1, kLockNone);
  if (status != kStatusOk) {
    UnlockBlock(fresh);
    BlockFree(fresh);
    return status;
  }
  status = BlockIo(fresh, 1, kLockNone);
  if (status != kStatusOk) {
    UnlockBlock(fresh);
    return status;
  }
  uint8_t* buffer = BlockBuffer();
  const int32_t block_size = BlockSize();
  const int32_t record_length = RecordLength();
  const int32_t slots = SlotsPerBlock(block_size, record_length);
  std::memset(buffer + data_block::kFillNext, 0,
              static_cast<std::size_t>(block_size) - data_block::kFillNext);
  for (int32_t i = 0; i < slots; ++i) {
    const auto at = static_cast<std::size_t>(SlotOffset(i, record_length));
    WriteLong(buffer, at + record_slot::kNextFree,
              i + 1 < slots ? SlotOffset(i + 1, record_length) : kNoFreeSlot);
    WriteLong(buffer, at + record_slot::kFreeMark, -1);
  }
  WriteLong(buffer, data_block::kFirstFreeSlot,
            slots > 1 ? SlotOffset(1, record_length) : kNoFreeSlot);
  if (!BlockNumberValid(below) || below_count <= 0) {
    below = 0;
    below_count = 0;
  }
  WriteLong(buffer, data_block::kFillNext, slots > 1 ? below : 0);
  status = slots > 1
               ? WriteFillStack(fresh, below_count == INT32_MAX ? below_count : below_count + 1)
               : WriteFillStack(below, below_count);
  if (status != kStatusOk) {
    UnlockBlock(fresh);
    return status;
  }
  block = fresh;
  slot_offset = SlotOffset(0, record_length);
  return kStatusOk;
}

}  // namespace

int16_t RecordSlotCheck(int32_t record_address) {
  return RecordSlotCheckIn(BlockBuffer(), record_address);
}

int16_t RecordSlotCheckIn(const uint8_t* buffer, int32_t record_address) {
  if (record_address == 0) return kStatusNoRecord;
  if (ReadWord(buffer, data_block::kType) != kBlockData) return kStatusNotDataBlock;
  const int32_t offset = RecordAddressOffset(record_address);
  if (!IsSlotOffset(offset)) return kStatusNotDataBlock;
  if (!SlotIsInUse(buffer, offset)) return kStatusNoRecord;
  return kStatusOk;
}

int16_t RecordBlockHold(int32_t record_address, int16_t lock_mode) {
  const int32_t block = RecordAddressBlock(record_address);
  int16_t status = BlockIo(block, 1, lock_mode);
  if (status != kStatusOk) {
    if (status != kStatusLockFailed) UnlockBlock(block);
    UnlockBlock(0);
    return status;
  }
  status = RecordSlotCheck(record_address);
  if (status != kStatusOk) {
    UnlockBlock(block);
    UnlockBlock(0);
  }
  return status;
}

int16_t SlotTake(int32_t& block, int32_t& slot_offset) {
  if (RecordLength() <= 0 || SlotsPerBlock(BlockSize(), RecordLength()) < 1) {
    return kStatusNoRecord;
  }
  int32_t top = 0;
  int32_t count = 0;
  int16_t status = ReadFillStack(top, count);
  if (status != kStatusOk) return status;
  if (count <= 0 || !BlockNumberValid(top)) return TakeNewBlock(block, slot_offset, 0, 0);
  // A top that another program holds longer than the lock wait is passed
  // over for a new block, which goes on top of it.
  if (LockBlock(top, services::IsamGetLockWait()) != kStatusOk) {
    return TakeNewBlock(block, slot_offset, top, count);
  }
  status = BlockIo(top, 1, kLockNone);
  uint8_t* buffer = BlockBuffer();
  if (status == kStatusOk && ReadWord(buffer, data_block::kType) != kBlockData) {
    status = kStatusWrongBlockType;
  }
  if (status != kStatusOk) {
    UnlockBlock(top);
    return status;
  }
  const int32_t first_free = ReadLong(buffer, data_block::kFirstFreeSlot);
  if (first_free == kNoFreeSlot) {
    // A full block has no place on the stack: the new block replaces it.
    const int32_t fill_next = ReadLong(buffer, data_block::kFillNext);
    UnlockBlock(top);
    return TakeNewBlock(block, slot_offset, fill_next, count - 1);
  }
  // A chain that leaves the slots, or names a slot in use, would hand out a
  // record's slot a second time.
  const int32_t next_free =
      IsSlotOffset(first_free)
          ? ReadLong(buffer, static_cast<std::size_t>(first_free) + record_slot::kNextFree)
          : 0;
  if (!IsSlotOffset(first_free) || SlotIsInUse(buffer, first_free) ||
      (next_free != kNoFreeSlot && !IsSlotOffset(next_free))) {
    UnlockBlock(top);
    return kStatusDamagedList;
  }
  WriteLong(buffer, data_block::kFirstFreeSlot, next_free);
  const bool was_empty = RecordsInBuffer() == 1;

  if (next_free == kNoFreeSlot) {
    // Full now: off the FillStack.
    const int32_t fill_next = ReadLong(buffer, data_block::kFillNext);
    WriteLong(buffer, data_block::kFillNext, 0);
    status = WriteFillStack(BlockNumberValid(fill_next) ? fill_next : 0,
                            BlockNumberValid(fill_next) ? count - 1 : 0);
  }
  // Checked on its own, not only when the block still has room: a block of
  // one slot is full and empty before at once, and must still be listed.
  if (status == kStatusOk && was_empty) {
    status = BlockIo(top, 0, kLockNone);
    int32_t linked = top;
    if (status == kStatusOk) status = BlockListLink(linked, kListData, 1, kLockNone);
    if (status == kStatusOk) status = BlockIo(top, 1, kLockNone);
  }
  if (status != kStatusOk) {
    UnlockBlock(top);
    return status;
  }
  block = top;
  slot_offset = first_free;
  return kStatusOk;
}

int16_t RecordStore(int32_t block, int32_t slot_offset, const uint8_t* record, uint32_t& crc) {
  uint8_t* buffer = BlockBuffer();
  const auto at = static_cast<std::size_t>(slot_offset);
  std::memcpy(buffer + at + record_slot::kData, record, static_cast<std::size_t>(RecordLength()));
  WriteLong(buffer, at + record_slot::kNextFree, 0);
  WriteLong(buffer, at + record_slot::kLockCount, 0);
  WriteLong(buffer, at + record_slot::kReserved8, 0);
  crc = RecordCrc(record);
  WriteLong(buffer, at + record_slot::kCrc, static_cast<int32_t>(crc));
  int16_t status = BlockIo(block, 0, kLockNone);
  UnlockBlock(block);
  if (status == kStatusOk) status = AddToRecordCount(+1);
  return status;
}

namespace {

// The slot's data checked against its CRC-32 (crc receives the slot's) and
// copied out.
int16_t RecordCopyOut(const uint8_t* block, int32_t record_address, uint8_t* destination,
                      uint32_t& crc) {
  const auto at = static_cast<std::size_t>(RecordAddressOffset(record_address));
  const uint8_t* data = block + at + record_slot::kData;
  crc = static_cast<uint32_t>(ReadLong(block, at + record_slot::kCrc));
  if (RecordCrc(data) != crc) return kStatusBadCrc;
  std::memcpy(destination, data, static_cast<std::size_t>(RecordLength()));
  return kStatusOk;
}

}  // namespace

int16_t RecordFromBlock(const uint8_t* block, int32_t record_address, uint8_t* destination,
                        uint32_t& crc) {
  if (RecordLength() <= 0) return kStatusNoRecord;
  const int16_t status = RecordSlotCheckIn(block, record_address);
  return status != kStatusOk ? status : RecordCopyOut(block, record_address, destination, crc);
}

void SoftLockPause() {
  services::LockWaitClock::Pause();
}

int16_t RecordReadOnce(int32_t record_address, uint8_t* destination, int16_t lock_mode,
                       SoftLockWait& wait, uint32_t* crc) {
  wait.retry = false;
  if (RecordLength() <= 0 || record_address == 0) return kStatusNoRecord;
  if (lock_mode < 0 || lock_mode > 5) return kStatusNoRecord;
  const int32_t block = RecordAddressBlock(record_address);
  if (!BlockNumberValid(block)) return kStatusNotDataBlock;
  const bool soft_lock_matters = lock_mode == 2 || lock_mode == 4;
  const auto at = static_cast<std::size_t>(RecordAddressOffset(record_address));
  // The counter decides: as the file holds it now, not as read before.
  if (soft_lock_matters) FileForget(RecordSlotPosition(record_address, BlockSize()), 8);

  int16_t status = LockBlock(0, kWaitForever);
  if (status != kStatusOk) return status;
  status = RecordBlockHold(record_address, lock_mode < 3 ? kLockWaitAndKeep : kLockBoundedAndKeep);
  if (status != kStatusOk) return status;
  auto finish = [&](int16_t result) {
    UnlockBlock(block);
    UnlockBlock(0);
    return result;
  };
  const uint8_t* buffer = BlockBuffer();

  if (soft_lock_matters && ReadWord(buffer, at + record_slot::kLockCount) != 0) {
    // Another program holds a soft lock: waited for up to LockWait (mode 4)
    // or until the user gives up (mode 2).
    if (wait.may_wait) {
      if (!wait.clock) {
        wait.clock.emplace(lock_mode == 4 ? services::IsamGetLockWait() : kWaitForever);
      }
      if (wait.clock->GiveUp()) return finish(kStatusBusy);
    }
    wait.retry = true;
    return finish(kStatusOk);
  }

  uint32_t stored = 0;
  status = RecordCopyOut(buffer, record_address, destination, stored);
  if (status != kStatusOk) return finish(status);
  if (crc != nullptr) *crc = stored;
  if (soft_lock_matters) {
    status = SoftLock(record_address);
  } else if (lock_mode == 5) {
    status = SoftUnlock(record_address);
  }
  return finish(status);
}

int16_t RecordRead(int32_t record_address, uint8_t* destination, int16_t lock_mode, uint32_t* crc) {
  SoftLockWait wait;
  for (;;) {
    const int16_t status = RecordReadOnce(record_address, destination, lock_mode, wait, crc);
    if (status != kStatusOk || !wait.retry) return status;
    SoftLockPause();
  }
}

int16_t RecordDeleteCore(int32_t record_address) {
  if (RecordLength() <= 0 || record_address == 0) return kStatusNoRecord;
  const int32_t block = RecordAddressBlock(record_address);
  if (!BlockNumberValid(block)) return kStatusNotDataBlock;
  int16_t status = LockBlock(0, kWaitForever);
  if (status != kStatusOk) return status;
  int16_t write_lock = 0;
  status = ReadWordAt(file_header::kWriteLock, write_lock);
  if (status == kStatusOk && write_lock != 0) status = kStatusBusy;
  if (status != kStatusOk) {
    UnlockBlock(0);
    return status;
  }
  status = LockBlock(block, kWaitForever);
  if (status != kStatusOk) {
    UnlockBlock(0);
    return status;
  }
  auto finish = [&](int16_t result) {
    UnlockBlock(block);
    UnlockBlock(0);
    return result;
  };

  const auto at = static_cast<std::size_t>(RecordAddressOffset(record_address));
  // The soft-lock counter straight from the file.
  FileForget(RecordSlotPosition(record_address, BlockSize()), 8);
  status = BlockIo(block, 1, kLockNone);
  if (status == kStatusOk) status = RecordSlotCheck(record_address);
  if (status != kStatusOk) return finish(status);
  if (ReadWord(BlockBuffer(), at + record_slot::kLockCount) != 0) return finish(kStatusBusy);
  const uint8_t* data = BlockBuffer() + at + record_slot::kData;
  // The keys are built from the stored record: a damaged one would remove
  // nothing or fail half-way.
  if (RecordCrc(data) != static_cast<uint32_t>(ReadLong(BlockBuffer(), at + record_slot::kCrc))) {
    return finish(kStatusBadCrc);
  }
  std::vector<uint8_t> record(data, data + RecordLength());

  // The keys go first, so that no index ever names a free slot; when one
  // cannot be removed, the others are put back and the record stays.
  status = IndexKeysRemove(record.data(), record_address);
  if (status != kStatusOk) return finish(status);

  // Until the slot is written free, a failure puts the keys back.
  auto keys_back = [&](int16_t result) {
    IndexKeysInsert(record.data(), record_address);
    return finish(result);
  };
  status = BlockIo(block, 1, kLockNone);
  if (status != kStatusOk) return keys_back(status);
  uint8_t* buffer = BlockBuffer();
  const int32_t old_first_free = ReadLong(buffer, data_block::kFirstFreeSlot);
  std::memset(buffer + at, 0, static_cast<std::size_t>(SlotSize(RecordLength())));
  WriteLong(buffer, at + record_slot::kNextFree, old_first_free);
  WriteLong(buffer, at + record_slot::kFreeMark, -1);
  WriteLong(buffer, data_block::kFirstFreeSlot, static_cast<int32_t>(at));
  if (old_first_free == kNoFreeSlot) {
    // It was full: back onto the FillStack.
    int32_t top = 0;
    int32_t count = 0;
    status = ReadFillStack(top, count);
    if (status == kStatusOk) {
      WriteLong(buffer, data_block::kFillNext, BlockNumberValid(top) && count > 0 ? top : 0);
      const bool stacked = BlockNumberValid(top) && count > 0;
      status = WriteFillStack(block, stacked ? (count == INT32_MAX ? count : count + 1) : 1);
    }
  }
  const bool now_empty = RecordsInBuffer() == 0;
  if (status == kStatusOk) status = BlockIo(block, 0, kLockNone);
  if (status != kStatusOk) return keys_back(status);
  // The list links are changed in place in the file, after the block is
  // written, so the write does not undo them.
  int32_t unlinked = block;
  if (now_empty) status = BlockListLink(unlinked, kListData, 0, kLockNone);
  if (status == kStatusOk) status = AddToRecordCount(-1);
  return finish(status);
}

namespace {

// The open file's auto-number field of that name; nullptr when there is none
// (or the first field of the name is of another type).
FieldTableEntry* AutoNumberField(const std::string& field_name) {
  EngineGlobals& engine = Engine();
  if (TrimTrailing(field_name).empty() || RecordLength() <= 0 || engine.fields.empty()) {
    return nullptr;
  }
  for (FieldTableEntry& entry : engine.fields) {
    if (!NamesEqual(entry.field.name, field_name)) continue;
    return entry.field.field_type == kFieldTypeAutoNumber ? &entry : nullptr;
  }
  return nullptr;
}

int64_t AutoNumberPosition(const FieldTableEntry& entry) {
  return entry.descriptor_position + static_cast<int64_t>(field_descriptor::kAutoNumber);
}

}  // namespace

int16_t AutoNumberNext(const std::string& field_name, int32_t& value) {
  FieldTableEntry* entry = AutoNumberField(field_name);
  if (entry == nullptr) return kStatusBadFields;
  int32_t last = 0;
  int16_t status = ReadLongAt(AutoNumberPosition(*entry), last);
  if (status != kStatusOk) return status;
  const int32_t next = last == INT32_MAX ? 0 : last + 1;
  status = WriteLongAt(AutoNumberPosition(*entry), next);
  if (status != kStatusOk) return status;
  entry->auto_number = next;
  value = next;
  return kStatusOk;
}

int16_t AutoNumberSet(const std::string& field_name, int32_t value) {
  FieldTableEntry* entry = AutoNumberField(field_name);
  if (entry == nullptr) return kStatusBadFields;
  const int16_t status = WriteLongAt(AutoNumberPosition(*entry), value);
  if (status != kStatusOk) return status;
  entry->auto_number = value;
  return kStatusOk;
}

}  // namespace cardora::isam::core
