#include "isam/services/lock_wait.h"

#include <algorithm>

#include "isam/services/range_locks.h"
#include "isam/services/service_state.h"
#include "isam/services/services.h"
#include "platform/host/host_clock.h"

namespace cardora::services {

using detail::State;

namespace {

constexpr int16_t kSharingViolation = 32;
constexpr int16_t kSharingBufferExceeded = 36;

// Refusals that another program's locks cause and that may pass: only these
// are retried. Any other answer (locked, a layer error, a bad handle, the
// network shell's "returned at once" 136) ends the wait at once; retrying a
// bad handle would never end an unbounded wait.
bool MayPass(int16_t status) {
  return status == kStatusLockViolation || status == kSharingViolation ||
         status == kSharingBufferExceeded;
}

}  // namespace

int16_t IsamLockRange(int16_t handle, int32_t position, int32_t length, int32_t wait) {
  wait = std::min(wait, kTicksPerDay);
  // Ticks are counted reading by reading, each step forward modulo a day, so
  // that the restart at midnight is passed over whatever the start time (a
  // wait of a day that starts at tick 0 ends too).
  int32_t previous = TickCount();
  int64_t elapsed = 0;
  for (;;) {
    const int16_t status = RangeLock(handle, position, length);
    if (!MayPass(status) || wait == 0) return status;
    if (wait > 0) {
      const int32_t now = TickCount();
      elapsed +=
          ((static_cast<int64_t>(now) - previous) % kTicksPerDay + kTicksPerDay) % kTicksPerDay;
      previous = now;
      if (elapsed > wait) return kStatusLockWaitOver;
    } else if (State().abort_check && State().abort_check()) {
      return kStatusLockWaitOver;
    }
    platform::host::HostSleepMilliseconds(kLockRetryPauseMilliseconds);
  }
}

void IsamUnlockRange(int16_t handle, int32_t position, int32_t length) {
  RangeUnlock(handle, position, length);
}

int32_t IsamSetLockWait(int32_t ticks) {
  State().lock_wait = std::clamp(ticks, kMinimumLockWait, kTicksPerDay);
  return State().lock_wait;
}

int32_t IsamGetLockWait() {
  return State().lock_wait;
}

void LockWaitReset() {
  State().lock_wait = kDefaultLockWait;
}

void LockAbortCheckSet(std::function<bool()> check) {
  State().abort_check = std::move(check);
}

bool LockAbortRequested() {
  return State().abort_check && State().abort_check();
}

}  // namespace cardora::services
