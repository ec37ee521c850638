/*
 * Keeps one soft lock in two places that must agree: an entry in the current slot's table and a
 * count in the record's slot in the file. Taking a lock writes the file first and the table last,
 * while releasing clears the table entry first and then lowers the count. Both work on the open
 * current slot and share CounterPosition to find the count.
 */
#include "isam/core/record_soft_locks.h"

#include "isam/core/engine_state.h"
#include "isam/core/file_context.h"
#include "isam/core/file_layout.h"
#include "isam/core/status_codes.h"

namespace cardora::isam::core {
namespace {

// File position of the record's LockCount, or -1 when the address names no
// place inside a block.
int64_t CounterPosition(int32_t record_address) {
  const int32_t block_size = Engine().file_state.block_size;
  const int32_t offset = RecordAddressOffset(record_address);
  // The whole slot header must fit inside the block, otherwise the count would be read or written
  // in the bytes of the next one.
  if (!BlockNumberValid(RecordAddressBlock(record_address)) ||
      offset + static_cast<int32_t>(record_slot::kHeaderSize) > block_size) {
    return -1;
  }
  return RecordSlotPosition(record_address, block_size) +
         static_cast<int64_t>(record_slot::kLockCount);
}

}  // namespace

int16_t SoftLock(int32_t record_address) {
  if (record_address == 0) return kStatusNoRecord;
  SlotTable* slot = SlotOf(Engine().current_slot);
  if (slot == nullptr || !slot->IsOpen()) return kStatusBadSlot;
  const int64_t counter = CounterPosition(record_address);
  if (counter < 0) return kStatusNotDataBlock;
  if (slot->soft_lock_count >= static_cast<int16_t>(kSoftLockEntries)) {
    return kStatusSoftLockTableFull;
  }
  int32_t* entry = nullptr;
  // Address 0 marks a free entry, which is why a lock on address 0 is refused at the start.
  for (int32_t& candidate : slot->soft_locks) {
    if (candidate == 0) {
      entry = &candidate;
      break;
    }
  }
  if (entry == nullptr) return kStatusSoftLockNoEntry;

  int16_t count = 0;
  int16_t status = ReadWordAt(counter, count);
  if (status != kStatusOk) return status;
  if (count < 0) count = 0;
  // At 32767 the count stays put, since one more would wrap to a negative number, which the next
  // caller takes as 0. A count of 2 becomes 3, and -5 becomes 1.
  status = WriteWordAt(counter, count == INT16_MAX ? count : count + 1);
  if (status != kStatusOk) return status;
  *entry = record_address;
  ++slot->soft_lock_count;
  return kStatusOk;
}

int16_t SoftUnlock(int32_t record_address) {
  if (record_address == 0) return kStatusNoRecord;
  SlotTable* slot = SlotOf(Engine().current_slot);
  if (slot == nullptr || !slot->IsOpen()) return kStatusBadSlot;
  int32_t* entry = nullptr;
  // A record locked twice has two entries; one call clears the first and lowers the count once.
  for (int32_t& candidate : slot->soft_locks) {
    if (candidate == record_address) {
      entry = &candidate;
      break;
    }
  }
  if (entry == nullptr) return kStatusSoftLockNotHeld;
  *entry = 0;
  if (slot->soft_lock_count > 0) --slot->soft_lock_count;

  const int64_t counter = CounterPosition(record_address);
  if (counter < 0) return kStatusOk;
  int32_t mark = 0;
  // Four bytes are read because the free mark -1 fills a long, while the count is just its low
  // word.
  int16_t status = ReadLongAt(counter, mark);
  if (status != kStatusOk) return status;
  // A slot that holds no record (its record went with a change that was
  // rolled back) has no counter: its free mark stays.
  if (mark == -1) return kStatusOk;
  int16_t count = static_cast<int16_t>(mark & 0xFFFF);
  // A count of 0 or less becomes 1 here, so the write below stores 0; a count of 3 is stored as 2.
  if (count <= 0) count = 1;
  return WriteWordAt(counter, count - 1);
}

}  // namespace cardora::isam::core
