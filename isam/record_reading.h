// Reading the current record, as IsamRead and the runs of IsamReadMany do.
#pragma once

#include <cstdint>

#include "isam/core/file_context.h"
#include "isam/core/record_slots.h"
#include "isam/core/status_codes.h"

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

// Runs `attempt` (an operation's work with block 0's range held) until no
// soft lock of another program refuses it (wait.retry). Everything is
// released while it waits, since the lock's holder needs the header to let it
// go; the slot is selected again after each pause.
template <typename Attempt>
int16_t WithSoftLockRetries(int16_t slot, const core::SoftLockWait& wait, Attempt attempt) {
  for (;;) {
    int16_t status = core::kStatusOk;
    {
      core::HeaderHold hold;
      if (hold.status() != core::kStatusOk) return hold.status();
      status = hold.Finish(attempt());
    }
    if (status != core::kStatusOk || !wait.retry) return status;
    core::SoftLockPause();
    status = core::FileSelect(slot, "", false, false);
    if (status != core::kStatusOk) return status;
  }
}

}  // namespace cardora::isam
