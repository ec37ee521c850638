// The service layer's whole state, in one place. Private to the layer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "isam/services/file_services.h"
#include "isam/services/lock_wait.h"
#include "isam/services/memory_services.h"
#include "isam/services/range_locks.h"

namespace cardora::services::detail {

struct MemoryBlock {
  std::unique_ptr<uint8_t[]> data;
  int32_t size = 0;  // bytes, whole paragraphs; 0 = entry free
};

struct LockEntry {
  int16_t handle = 0;  // 0 = entry free
  int64_t position = 0;
  int64_t length = 0;
  int32_t use_count = 0;
};

// A run of bytes [start, end) of one handle's file and how many lock-table
// entries cover each of its bytes (always at least 1).
struct CoveredRun {
  int64_t end = 0;
  int32_t count = 0;
};
using Coverage = std::map<int64_t, CoveredRun>;  // keyed by start

struct ServiceState {
  std::array<int, kHandleTableSize> descriptors;    // -1 = free
  std::array<std::string, kHandleTableSize> names;  // the name each was opened with
  std::array<bool, kHandleTableSize> read_only{};   // opened by FileOpenReadOnly
  std::array<MemoryBlock, kMemoryTableSize> blocks;
  std::array<LockEntry, kLockTableSize> locks;
  std::map<int16_t, Coverage> coverage;        // per handle
  std::map<int16_t, std::set<int64_t>> marks;  // per handle: positions of its marks
  // Per handle, runs [start, end) that an entry let go of but that stay
  // taken in the kernel until RangeReleaseDeferred (start -> end); an entry
  // may cover some of their bytes again meanwhile.
  std::map<int16_t, std::map<int64_t, int64_t>> deferred;
  int64_t memory_in_use = 0;
  int16_t lock_mode = -1;  // -1 = layer not started
  bool lock_taken = false;
  int16_t last_error = 0;
  std::function<int32_t()> tick_source;
  int32_t lock_wait = kDefaultLockWait;
  std::function<bool()> abort_check;
  std::function<bool(const LockWaitProgress&)> wait_check;
  std::function<int16_t(FileCall, int16_t)> file_fault;  // tests only: FileFaultSet
  std::function<void(const FileEvent&)> file_observer;   // tests only
  int64_t system_calls = 0;                              // SystemCallCount

  ServiceState() { descriptors.fill(-1); }
};

// Never destroyed, so that the clean-up at program end can still use it.
inline ServiceState& State() {
  static ServiceState* state = new ServiceState();
  return *state;
}

// Records a failing status for LastError and returns it.
int16_t Fail(int16_t status);

// Counts the system calls a host call is about to make (SystemCallCount).
inline void CountCalls(int64_t calls = 1) {
  State().system_calls += calls;
}

// The descriptor of a handle of the table, or -1 with status set to the
// failure (106 for handle 0, 6 for any other number not in use).
int DescriptorOf(int16_t handle, int16_t& status);

// Gives the byte runs one handle holds back to the kernel and forgets its
// lock-table entries and byte counts (called just before its file is closed).
void ForgetLocksOf(int16_t handle);
// Forgets the whole lock table without releasing anything (a new process
// made by fork: the locks are its parent's).
void ForgetAllLocks();

}  // namespace cardora::services::detail
