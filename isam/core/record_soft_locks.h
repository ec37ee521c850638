// Taking and releasing one soft record lock for the current slot: the
// record's address in the slot's soft-lock table (engine_state.h,
// SlotTable::soft_locks) and the LockCount word of the record's slot in the
// file, which every program sharing the file sees. Releasing all of them is
// SoftUnlockAll (soft_locks.h).
#pragma once

#include <cstdint>

namespace cardora::isam::core {

// Notes the record in the slot's table and raises its LockCount by one (a
// negative count counts as 0). -254 for address 0, -30 when the table holds
// 101 locks already, 226 when no entry is free. The caller holds the record's
// block range.
int16_t SoftLock(int32_t record_address);

// Takes the record out of the slot's table and lowers its LockCount by one
// (never below 0). -254 for address 0; 225 when the slot holds no soft lock
// on the record, and then nothing changes in the file. The caller holds the
// record's block range.
int16_t SoftUnlock(int32_t record_address);

}  // namespace cardora::isam::core
