// Byte-range locks with wait: the engine's wrapper around RangeLock. A
// refused lock is retried, with a short sleep between attempts, until a
// deadline in ticks passes or, for an unbounded wait, until the abort check
// says the user pressed Esc. Also keeps the engine-wide wait time LockWait.
#pragma once

#include <cstdint>
#include <functional>

namespace cardora::services {

inline constexpr int32_t kTicksPerDay = 1572480;
inline constexpr int32_t kDefaultLockWait = 182;  // ten seconds
inline constexpr int32_t kMinimumLockWait = 18;   // one second
inline constexpr int16_t kStatusLockWaitOver = -27;
// Milliseconds slept between two attempts.
inline constexpr int kLockRetryPauseMilliseconds = 3;

// Locks length bytes at position of a handle. wait (ticks): 0 try once;
// positive: retry until that many ticks have passed (more than 1572480 counts
// as 1572480), also across midnight, then -27; negative: retry until the abort
// check reports Esc, then -27. Returns 0 when locked; a negative status or 136
// from RangeLock at once; with wait 0 the refusal (33) at once. Only refusals
// that another program causes (32, 33, 36) are retried; any other status (a
// bad handle, 106, 136, ...) is returned at once.
int16_t IsamLockRange(int16_t handle, int32_t position, int32_t length, int32_t wait);
// Releases the range (RangeUnlock); its result is not used.
void IsamUnlockRange(int16_t handle, int32_t position, int32_t length);

// LockWait becomes ticks clamped to 18..1572480; returns it.
int32_t IsamSetLockWait(int32_t ticks);
// The engine-wide LockWait: how long bounded waits last, in ticks.
int32_t IsamGetLockWait();
// LockWait back to 182; the engine calls it at every start.
void LockWaitReset();

// The host's "the user pressed Esc" check, asked once per retry of an
// unbounded wait (it may consume a key, as reading the keyboard does). The
// application's check reads the keyboard for Esc; tools tie it to Ctrl+C.
// An empty function: no check, so an unbounded wait lasts until the lock is
// obtained.
void LockAbortCheckSet(std::function<bool()> check);

// What a wait check is told of the wait that asks it.
struct LockWaitProgress {
  bool bounded = false;      // a wait of at most some ticks; false: one without limit
  int32_t waited_ticks = 0;  // how long the wait has lasted so far
};
// A check of the program's own, asked once per retry of every wait, bounded
// or not, after the abort check: true ends the wait with -27. A command-line
// tool ends waits with it on Ctrl+C and puts a limit of its own on the waits
// that have none. It must not consume input (the abort check is the one that
// reads the keyboard). An empty function: none.
void LockWaitCheckSet(std::function<bool(const LockWaitProgress&)> check);

// One wait of the engine: the time a retry loop has waited, and whether it
// is to give up. wait in ticks as for IsamLockRange: positive bounded (more
// than a day counts as a day), negative without limit. Every wait of the
// engine (for a range lock, a reader's lock, a soft lock to go away) goes
// through one, so that the abort check and the wait check end each of them.
class LockWaitClock {
 public:
  explicit LockWaitClock(int32_t wait);
  // Asked after a refused attempt, before the pause: true when the wait is
  // over (a bounded wait's ticks have passed, the abort check of a wait
  // without limit, or the wait check said so).
  bool GiveUp();
  // Pauses between two attempts.
  static void Pause();

 private:
  int32_t wait_;
  bool started_ = false;  // the clock was read: at the first refusal
  int32_t previous_ = 0;
  int64_t elapsed_ = 0;
};

}  // namespace cardora::services
