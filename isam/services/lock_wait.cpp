#include "isam/services/lock_wait.h"

#include <algorithm>

#include "isam/services/range_locks.h"
#include "isam/services/service_state.h"
#include "isam/services/services.h"
#include "platform/host/host_clock.h"

namespace cardora::services {

using detail::State;

namespace {

// RangeLock answers that end a wait at once: locked, a layer error, or the
// "returned at once" answer of a network shell.
constexpr int16_t kRefusedAtOnce = 136;

}  // namespace

int16_t IsamLockRange(int16_t handle, int32_t position, int32_t length, int32_t wait) {
  wait = std::min(wait, kTicksPerDay);
  int32_t start = TickCount();
  int64_t deadline = static_cast<int64_t>(start) + wait;
  for (;;) {
    const int16_t status = RangeLock(handle, position, length);
    if (status <= 0 || status == kRefusedAtOnce || wait == 0) return status;
    if (wait > 0) {
      const int32_t now = TickCount();
      if (now < start) {  // past midnight: the counter restarted at 0
        deadline -= kTicksPerDay;
        start = 0;
      }
      if (now > deadline) return kStatusLockWaitOver;
    } else if (State().abort_check && State().abort_check()) {
      return kStatusLockWaitOver;
    }
    host::HostSleepMilliseconds(kLockRetryPauseMilliseconds);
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

}  // namespace cardora::services
