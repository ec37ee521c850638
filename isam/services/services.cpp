/*
 * Starts and resets the service layer and answers for its layer-wide values: the last failing
 * status, the system-call count and the tick count. All of these sit in the one object State()
 * returns, where lock_mode also marks whether the layer has started. ServiceInit picks the mode
 * and hooks clean-up to program end and to fork; ServiceReset takes back the mode but not the
 * hooks.
 */
#include "isam/services/services.h"

#include <pthread.h>
#include <signal.h>

#include <cstdlib>

#include "isam/services/service_state.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_locks.h"

namespace cardora::services {
namespace detail {

int16_t Fail(int16_t status) {
  State().last_error = status;
  return status;
}

}  // namespace detail

namespace {

void CleanUpAtExit() {
  // Locks go first, while the files they were taken on are still open.
  RangeUnlockAll();
  FileCloseAll();
  MemFreeAll();
}

void ForgetParentLocks() {
  detail::ForgetAllLocks();
}

}  // namespace

int16_t ServiceInit() {
  auto& state = detail::State();
  if (state.lock_mode >= 0) return 0;
  state.lock_mode = platform::host::HostRangeLocksSupported() ? kLockModeRange : kLockModeNone;
  // Outlives ServiceReset, so a start after a reset picks the lock mode again without registering
  // the hooks twice.
  static bool hooks_registered = false;
  if (!hooks_registered) {
    hooks_registered = true;
    std::atexit(CleanUpAtExit);
    // Only the child's handler is given, so a fork leaves the parent's own lock table as it is.
    pthread_atfork(nullptr, nullptr, ForgetParentLocks);
    // A file-size limit must reach the engine as a failed write, which it
    // rolls back like a full disk, instead of ending the program half-way.
    struct sigaction current {};
    if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      signal(SIGXFSZ, SIG_IGN);
    }
  }
  return 0;
}

void ServiceReset() {
  RangeUnlockAll();
  FileCloseAll();
  MemFreeAll();
  auto& state = detail::State();
  state.coverage.clear();
  state.memory_in_use = 0;
  state.lock_mode = -1;
  state.lock_taken = false;
  state.last_error = 0;
  state.tick_source = nullptr;
  state.lock_wait = kDefaultLockWait;
  state.abort_check = nullptr;
  state.wait_check = nullptr;
  state.file_fault = nullptr;
  state.file_observer = nullptr;
}

int16_t LastError() {
  return detail::State().last_error;
}

int64_t SystemCallCount() {
  return detail::State().system_calls;
}

int32_t TickCount() {
  auto& state = detail::State();
  if (state.tick_source) return state.tick_source();
  return platform::host::HostTickCount();
}

void TickSourceSet(std::function<int32_t()> source) {
  detail::State().tick_source = std::move(source);
}

std::string TrimName(std::string_view text) {
  std::string_view kept = text.substr(0, 128);
  while (!kept.empty() && (kept.back() == ' ' || kept.back() == '\0'))
    kept.remove_suffix(1);
  return std::string(kept);
}

}  // namespace cardora::services
