// Soft record locks held by the current slot: the slot's table of record
// addresses (engine_state.h, SlotTable::soft_locks) and the LockCount word of
// each record's slot in the file.
#pragma once

#include <cstdint>

namespace cardora::isam::core {

// Releases every soft lock the current slot holds: empties its table and,
// for each record it named, lowers the record's LockCount in the file by one
// (never below 0) under a lock of the record's block range. The first lock
// that cannot be had ends the walk with its status.
int16_t SoftUnlockAll();

}  // namespace cardora::isam::core
