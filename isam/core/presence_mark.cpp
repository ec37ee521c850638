/*
 * Keeps the shared lock on the presence byte, with a waiting take, a single attempt to make it
 * exclusive, and a release.
 */
#include "isam/core/presence_mark.h"

#include "isam/core/file_layout.h"
#include "isam/core/status_codes.h"
#include "isam/services/lock_wait.h"
#include "isam/services/range_locks.h"
#include "isam/services/services.h"

namespace cardora::isam::core {
namespace {

// The services read a position's 32 bits as unsigned.
constexpr auto kMarkPosition = static_cast<int32_t>(static_cast<uint32_t>(kPresenceByte));

}  // namespace

int16_t PresenceMarkTake(int16_t handle) {
  services::LockWaitClock wait(-1);  // without limit
  for (;;) {
    const int16_t status = services::RangeMark(handle, kMarkPosition);
    // Only a lock violation is waited out; success and other failures return at once.
    if (status != services::kStatusLockViolation) return status;
    if (wait.GiveUp()) return kStatusLockWaitOver;
    services::LockWaitClock::Pause();
  }
}

int16_t PresenceMarkTakeAlone(int16_t handle, int16_t open_count) {
  if (services::LockModeGet() == services::kLockModeNone) {
    return open_count == 1 ? kStatusOk : kStatusFileInUse;
  }
  const int16_t status = services::RangeMarkExclusive(handle, kMarkPosition);
  // A violation means another holder, so it becomes kStatusFileInUse, while other statuses pass
  // unchanged.
  return status == services::kStatusLockViolation ? kStatusFileInUse : status;
}

void PresenceMarkRelease(int16_t handle) {
  services::RangeMarkRelease(handle, kMarkPosition);
}

}  // namespace cardora::isam::core
