// The engine's service layer: numbered file handles, numbered memory blocks,
// byte-range locks with a lock table, raw memory access, CRC-32 and typed
// comparison. The engine reaches files, memory and locks only through it.
//
// Every operation reports a 16-bit status and never throws or stops the
// program: 0 success; -1 bad argument (handle 0 where the operation says so,
// empty name, unknown block); -2 table full or short transfer; a positive
// value is a DOS error number (2 file not found, 5 access denied, 6 invalid
// handle, 33 lock violation, 36 sharing buffer exceeded, ...); 106 when an
// operation that needs a handle gets 0. The status of the most recent failing
// operation is kept for LastError.
//
// The layer is single-threaded and has no internal locking. Its whole state
// (handle, memory and lock tables, lock mode, last error, tick source) lives in
// one place; ServiceReset puts it back to "never started" for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "isam/services/crc32.h"
#include "isam/services/file_services.h"
#include "isam/services/memory_services.h"
#include "isam/services/range_locks.h"
#include "isam/services/typed_compare.h"

namespace cardora::services {

inline constexpr int16_t kStatusOk = 0;
inline constexpr int16_t kStatusBadArgument = -1;
inline constexpr int16_t kStatusTableFull = -2;
inline constexpr int16_t kStatusShortTransfer = -2;
inline constexpr int16_t kStatusInvalidHandle = 6;
inline constexpr int16_t kStatusInsufficientMemory = 8;
inline constexpr int16_t kStatusLockViolation = 33;
inline constexpr int16_t kStatusNoHandle = 106;

// Starts the layer once (a second call does nothing and returns 0): chooses
// the lock mode (2 when the kernel takes open-file-description locks, else 0)
// and arranges that at program end RangeUnlockAll, FileCloseAll and
// MemFreeAll run, in this order; SIGXFSZ, when nobody has chosen what it does,
// is ignored, so that a file-size limit makes a write fail instead of ending
// the program. Operations that need the lock mode (RangeLock)
// start the layer themselves when nobody has; file and memory operations work
// without it.
int16_t ServiceInit();

// Releases every lock, closes every file, frees every block, then forgets
// everything: lock mode "not started", last error 0, the host's tick clock,
// LockWait 182, no abort check. For tests; the program itself never needs it.
// A process made by fork may call it to start afresh: it closes only its own
// copies of the files and never releases the parent's locks.
void ServiceReset();

// The status of the most recent failing operation (0 when none failed yet).
// Successful operations leave it alone.
int16_t LastError();

// The tick count: 18.2 ticks per second since local midnight, 0..1572479,
// restarting at 0 at midnight. Comes from the host clock unless a tick
// source is set.
int32_t TickCount();
// Replaces the clock behind TickCount (and so behind the lock waits); an
// empty function restores the host clock. Tests use it to stand at midnight.
void TickSourceSet(std::function<int32_t()> source);

// The system calls the file and lock services have made since the program
// started: every host call counts as the calls it makes in the ordinary case
// (a read, a write, a lock: one each; forcing a directory: three). For the
// benchmarks, so that what an operation costs shows as a number.
int64_t SystemCallCount();

// At most the first 128 characters of text, without trailing blanks and
// zero bytes.
std::string TrimName(std::string_view text);

}  // namespace cardora::services
