// Reading the current record, as IsamRead and the runs of IsamReadMany do.
#pragma once

#include <cstdint>

#include "isam/core/record_slots.h"

namespace cardora::isam {

// Lock modes whose read takes or gives back a soft lock: a change of the
// record's slot, refused on a file opened for reading only.
inline bool TakesSoftLock(int16_t lock_mode) {
  return lock_mode == 2 || lock_mode == 4 || lock_mode == 5;
}

// Reads the slot's current record into destination (the record length),
// with block 0's range held: it must be the record the cursor landed on
// (-38 otherwise, also when its slot holds no record any more), and it is
// copied only when it is sound; its CRC-32 becomes the kept one. wait as
// for RecordReadOnce (a soft lock of another program met: nothing read).
int16_t CurrentRecordRead(uint8_t* destination, int16_t lock_mode, core::SoftLockWait& wait);
// The same for a current record that was read already (status and crc as
// RecordFromBlock gave them, the record in record): checked against what the
// cursor landed on, and its CRC kept.
int16_t CurrentRecordTake(int16_t status, const uint8_t* record, uint32_t crc);

}  // namespace cardora::isam
