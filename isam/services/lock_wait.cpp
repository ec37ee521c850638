#include "isam/services/lock_wait.h"

#include <algorithm>
#include <cstdint>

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

LockWaitClock::LockWaitClock(int32_t wait) : wait_(std::min(wait, kTicksPerDay)) {}

bool LockWaitClock::GiveUp() {
  // Ticks are counted reading by reading, each step forward modulo a day, so
  // that the restart at midnight is passed over whatever the start time (a
  // wait of a day that starts at tick 0 ends too). The clock is first read
  // at the first refusal: most locks are granted at once.
  const int32_t now = TickCount();
  if (!started_) {
    started_ = true;
    previous_ = now;
  }
  elapsed_ +=
      ((static_cast<int64_t>(now) - previous_) % kTicksPerDay + kTicksPerDay) % kTicksPerDay;
  previous_ = now;
  const bool bounded = wait_ >= 0;
  if (bounded && elapsed_ > wait_) return true;
  if (!bounded && State().abort_check && State().abort_check()) return true;
  const auto& check = State().wait_check;
  return check && check(LockWaitProgress{
                      bounded, static_cast<int32_t>(std::min<int64_t>(elapsed_, INT32_MAX))});
}

void LockWaitClock::Pause() {
  platform::host::HostSleepMilliseconds(kLockRetryPauseMilliseconds);
}

int16_t IsamLockRange(int16_t handle, int32_t position, int32_t length, int32_t wait) {
  LockWaitClock clock(wait);
  for (;;) {
    const int16_t status = RangeLock(handle, position, length);
    if (!MayPass(status) || wait == 0) return status;
    if (clock.GiveUp()) return kStatusLockWaitOver;
    LockWaitClock::Pause();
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

void LockWaitCheckSet(std::function<bool(const LockWaitProgress&)> check) {
  State().wait_check = std::move(check);
}

}  // namespace cardora::services
