// Record slots: where a new record goes, reading and checking a record,
// giving a deleted record's slot back, and the auto-number counters of type 3
// fields. The free-slot bit map is in slot_map.h.
//
// Everything works on the current file (FileSelect) and returns 0 or a
// status. Adding, deleting and reading a record take block 0's range first
// and the record's block range second, and release them in reverse order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "isam/services/lock_wait.h"

namespace cardora::isam::core {

// Chooses and takes the slot for a new record: the first free slot of the
// FillStack's top block, or slot 0 of a new data block. The caller holds
// block 0's range and has checked the header's WriteLock. On success the
// block is in the block buffer with its range locked (the caller writes the
// record with RecordStore, which releases it). A block that held no record
// before goes onto the data block list; a block whose last free slot was
// taken leaves the FillStack.
int16_t SlotTake(int32_t& block, int32_t& slot_offset);

// Writes record (RecordLength bytes) into the slot taken by SlotTake, with a
// clear slot header and the record's CRC-32 (returned in crc), writes the
// block, adds one to the header's RecordCount and releases the block's range.
int16_t RecordStore(int32_t block, int32_t slot_offset, const uint8_t* record, uint32_t& crc);

// How long a read waits for another program's soft lock on its record to go
// away (RecordReadOnce): the clock is read only once one was met.
struct SoftLockWait {
  bool retry = false;  // met one: release everything, pause, and try again
  // false: one met is reported at once (retry), without a wait or a check of
  // the user's Esc; a run of reads ends before such a record.
  bool may_wait = true;
  std::optional<services::LockWaitClock> clock;  // from the first refusal on
};

// Reads the record at record_address into destination (RecordLength bytes),
// once; crc (may be null) receives its CRC-32. lock_mode 0..5 as for the
// record operations: 3..5 wait at most LockWait for the block range; 2 and 4
// refuse a record another program holds a soft lock on (-12 when the user
// pressed Esc, mode 2, or LockWait ticks have passed since the first refusal,
// mode 4; otherwise wait.retry is set and 0 returned with nothing read, and
// the caller tries again after a pause with every lock released, so that the
// other program can release its soft lock) and take a soft lock after the
// read; 5 releases one. -254 for a file without fields, address 0 or a free
// slot; -34 when the address names no slot of a data block; -32 when the
// data does not match its CRC-32. Nothing is copied unless the record is
// sound. The caller holds block 0's range.
int16_t RecordReadOnce(int32_t record_address, uint8_t* destination, int16_t lock_mode,
                       SoftLockWait& wait, uint32_t* crc = nullptr);
// The record at record_address from an image of its data block (BlockSize
// bytes the caller read under the block's lock) into destination, checked
// as RecordReadOnce checks it, for a read that takes no soft lock: -254 for
// a free slot, -34 for no slot of a data block, -32 for data that does not
// match its CRC-32 (crc receives the slot's).
int16_t RecordFromBlock(const uint8_t* block, int32_t record_address, uint8_t* destination,
                        uint32_t& crc);

// RecordReadOnce until it is done, pausing where it asks to retry.
int16_t RecordRead(int32_t record_address, uint8_t* destination, int16_t lock_mode,
                   uint32_t* crc = nullptr);
// The pause between two tries of a read or update that met another
// program's soft lock.
void SoftLockPause();

// Deletes the record at record_address: removes its key from every index of
// the file, then frees its slot (back onto the FillStack when its block was
// full; its block off the data block list when it held no other record) and
// lowers the header's RecordCount. -12 when the file is busy or another
// program holds a soft lock on the record. When a key cannot be removed, the
// keys already removed are put back and nothing else changes.
// The index names must be loaded (FileSelect with the reload).
int16_t RecordDeleteCore(int32_t record_address);

// Checks that record_address names a slot of a data block in the block
// buffer: -254 for address 0, -34 for a block that is not a data block or an
// offset that is no slot; -254 for a free slot.
int16_t RecordSlotCheck(int32_t record_address);
// The same for an image of a data block.
int16_t RecordSlotCheckIn(const uint8_t* block, int32_t record_address);

// With block 0's range held: reads the record's data block into the block
// buffer and keeps its range locked (lock_mode kLockWaitAndKeep or
// kLockBoundedAndKeep), then checks the record's slot. On kStatusOk both
// ranges are held; on any failure both are released.
int16_t RecordBlockHold(int32_t record_address, int16_t lock_mode);

// The next auto-number of a type 3 field (its counter + 1; 0 after
// 0x7FFFFFFF), stored back as the field's counter. -7 for an empty name, a
// file without fields, no such field or a field of another type.
int16_t AutoNumberNext(const std::string& field_name, int32_t& value);
// Sets a type 3 field's counter. Errors as AutoNumberNext.
int16_t AutoNumberSet(const std::string& field_name, int32_t value);

}  // namespace cardora::isam::core
