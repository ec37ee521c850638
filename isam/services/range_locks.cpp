/*
 * Grants byte-range locks and one-byte marks on file handles, and asks the kernel only for range
 * bytes this program does not hold yet. A lock passes through LockDescriptor and the entry table
 * to Cover; an unlock finds its entry and passes to Uncover. Per handle, coverage counts how many
 * entries hold each run of bytes, and deferred lists bytes whose kernel lock was kept after an
 * unlock. Marks are kept apart and make their own kernel calls. The lock mode can be changed only
 * until the first lock is granted.
 */
#include "isam/services/range_locks.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "isam/services/file_services.h"
#include "isam/services/service_state.h"
#include "isam/services/services.h"
#include "platform/host/host_locks.h"

namespace cardora::services {

using detail::Coverage;
using detail::Fail;
using detail::State;

namespace {

constexpr int32_t kMaxLockLength = 65535;

using Run = std::pair<int64_t, int64_t>;  // [start, end)

// Makes `at` the start of a run when it falls inside one; the counts stay.
void SplitAt(Coverage& coverage, int64_t at) {
  // The run before the first one starting after `at` is the only one that can contain it.
  auto it = coverage.upper_bound(at);
  if (it == coverage.begin()) return;
  --it;
  // Both comparisons are strict, so a split at an existing edge does nothing and no empty run
  // appears. Splitting [0,10) at 4 gives [0,4) and [4,10) with the same count.
  if (it->first < at && at < it->second.end) {
    const detail::CoveredRun right{it->second.end, it->second.count};
    it->second.end = at;
    coverage.emplace(at, right);
  }
}

// Joins neighbouring runs that touch and have the same count.
void Coalesce(Coverage& coverage) {
  if (coverage.empty()) return;
  auto previous = coverage.begin();
  for (auto it = std::next(previous); it != coverage.end();) {
    if (previous->second.end == it->first && previous->second.count == it->second.count) {
      previous->second.end = it->second.end;
      // previous stays where it is after a merge, so a third touching run can join it as well.
      it = coverage.erase(it);
    } else {
      previous = it++;
    }
  }
}

using Runs = std::map<int64_t, int64_t>;  // start -> end, disjoint, not touching

// The two overloads let Outside walk both map types, whose values are a counted run or a plain
// end.
int64_t EndOf(const detail::CoveredRun& run) {
  return run.end;
}
int64_t EndOf(int64_t end) {
  return end;
}

// The parts of [start, end) that no run of the map (keyed by start) holds.
template <typename Map>
std::vector<Run> Outside(const Map& runs, int64_t start, int64_t end) {
  std::vector<Run> pieces;
  // cursor is the first byte not yet known to be held. With runs [0,4) and [6,8), the range [2,10)
  // moves it to 4 and yields [4,6) and [8,10).
  int64_t cursor = start;
  auto it = runs.upper_bound(start);
  // A run starting at or before start may reach into the range.
  if (it != runs.begin()) cursor = std::max(cursor, EndOf(std::prev(it)->second));
  for (; it != runs.end() && it->first < end; ++it) {
    if (it->first > cursor) pieces.emplace_back(cursor, it->first);
    cursor = std::max(cursor, EndOf(it->second));
  }
  if (cursor < end) pieces.emplace_back(cursor, end);
  return pieces;
}

// Merges the new run with every run it overlaps or touches, which keeps the map disjoint and not
// touching: [0,4) plus [4,8) becomes [0,8).
void RunsAdd(Runs& runs, int64_t start, int64_t end) {
  auto it = runs.upper_bound(start);
  if (it != runs.begin() && std::prev(it)->second >= end) return;  // held already
  if (it != runs.begin() && std::prev(it)->second >= start) {
    --it;
    start = it->first;
    end = std::max(end, it->second);
    it = runs.erase(it);
  }
  while (it != runs.end() && it->first <= end) {
    end = std::max(end, it->second);
    it = runs.erase(it);
  }
  runs.emplace(start, end);
}

// Cuts [start, end) out and keeps what sticks out on either side: [0,10) less [3,6) leaves [0,3)
// and [6,10).
void RunsRemove(Runs& runs, int64_t start, int64_t end) {
  auto it = runs.upper_bound(start);
  if (it != runs.begin()) --it;
  while (it != runs.end() && it->first < end) {
    const int64_t run_start = it->first;
    const int64_t run_end = it->second;
    if (run_end <= start) {
      ++it;
      continue;
    }
    // Erased before the left remainder is added, because that remainder has the same key and
    // emplace would otherwise do nothing.
    it = runs.erase(it);
    if (run_start < start) runs.emplace(run_start, start);
    if (run_end > end) it = runs.emplace(end, run_end).first;
  }
}

// Counts one more entry over [start, end), taking from the kernel the bytes
// nobody of this program held (bytes a deferred release kept are held, and
// stay among them; shared ones for a handle that only reads). On a refusal
// nothing has changed.
int16_t Cover(int16_t handle, int fd, int64_t start, int64_t end) {
  // The index creates an empty map for a new handle, which is why the refusal path below erases it
  // again.
  Coverage& coverage = State().coverage[handle];
  static const Runs kNoRuns;
  const auto kept = State().deferred.find(handle);
  const Runs& deferred = kept == State().deferred.end() ? kNoRuns : kept->second;
  // Worked out before any count changes. The kernel is asked first and the counts follow only when
  // every piece was granted.
  const std::vector<Run> gaps = Outside(coverage, start, end);
  std::vector<Run> taken;
  const auto lock =
      FileIsReadOnly(handle) ? platform::host::HostLockRangeShared : platform::host::HostLockRange;
  for (const Run& gap : gaps) {
    for (const Run& piece : Outside(deferred, gap.first, gap.second)) {
      detail::CountCalls();
      const int16_t status = lock(fd, piece.first, piece.second - piece.first);
      if (status != 0) {
        // Only pieces obtained in this call go back; bytes held by earlier entries or kept as
        // deferred are left alone.
        for (const Run& back : taken) {
          detail::CountCalls();
          platform::host::HostUnlockRange(fd, back.first, back.second - back.first);
        }
        if (coverage.empty()) State().coverage.erase(handle);
        return status;
      }
      taken.push_back(piece);
    }
  }
  // Splitting at both edges confines the increments to the range. With [0,10) held once, adding
  // [5,15) gives [0,5) once, [5,10) twice and [10,15) once.
  SplitAt(coverage, start);
  SplitAt(coverage, end);
  for (auto it = coverage.lower_bound(start); it != coverage.end() && it->first < end; ++it) {
    ++it->second.count;
  }
  // Added after the increments, or the new runs would be counted twice. Bytes that are also
  // deferred get a count here and stay in the deferred list.
  for (const Run& gap : gaps)
    coverage.emplace(gap.first, detail::CoveredRun{gap.second, 1});
  Coalesce(coverage);
  return 0;
}

// Counts one entry less over [start, end) and gives the kernel back the bytes
// no entry covers any more, or keeps them for RangeReleaseDeferred.
int16_t Uncover(int16_t handle, int fd, int64_t start, int64_t end, bool defer) {
  auto found = State().coverage.find(handle);
  if (found == State().coverage.end()) return 0;
  Coverage& coverage = found->second;
  SplitAt(coverage, start);
  SplitAt(coverage, end);
  std::vector<Run> released;
  for (auto it = coverage.lower_bound(start); it != coverage.end() && it->first < end;) {
    // A run with holders left keeps its kernel lock. Undoing the [5,15) of the example in Cover
    // releases only [10,15).
    if (--it->second.count > 0) {
      ++it;
      continue;
    }
    // Runs are visited in ascending order, so comparing with the last released one is enough to
    // join neighbours into one kernel call.
    if (!released.empty() && released.back().second == it->first) {
      released.back().second = it->second.end;
    } else {
      released.emplace_back(it->first, it->second.end);
    }
    it = coverage.erase(it);
  }
  Coalesce(coverage);
  if (coverage.empty()) State().coverage.erase(found);
  if (defer) {
    Runs& deferred = State().deferred[handle];
    for (const Run& run : released)
      RunsAdd(deferred, run.first, run.second);
    // The index above may have created an empty list when nothing was released.
    if (deferred.empty()) State().deferred.erase(handle);
    return 0;
  }
  const auto kept = State().deferred.find(handle);
  int16_t result = 0;
  for (const Run& run : released) {
    detail::CountCalls();
    const int16_t status = platform::host::HostUnlockRange(fd, run.first, run.second - run.first);
    // The first failure is the one returned, but the remaining runs are still given back.
    if (status != 0 && result == 0) result = status;
    // Bytes deferred earlier and locked again are now really unlocked. Left in the list, they
    // would make Cover grant them later without asking the kernel.
    if (kept != State().deferred.end()) RunsRemove(kept->second, run.first, run.second);
  }
  if (kept != State().deferred.end() && kept->second.empty()) State().deferred.erase(kept);
  return result;
}

// Looks only at handle and start, so a handle has at most one entry per start position.
detail::LockEntry* FindEntry(int16_t handle, int64_t position) {
  for (auto& entry : State().locks) {
    if (entry.handle == handle && entry.use_count > 0 && entry.position == position) return &entry;
  }
  return nullptr;
}

int16_t Unlock(int16_t handle, int32_t position, int32_t length, bool defer) {
  if (State().lock_mode == kLockModeNone) return 0;
  // The position is read as unsigned, so -1 means 4294967295 and offsets up to 4 GiB can be
  // locked.
  const int64_t start = static_cast<uint32_t>(position);
  detail::LockEntry* entry = FindEntry(handle, start);
  // An unlock must name the exact start and length of a held lock; part of one cannot be released.
  if (entry == nullptr || entry->length != length) return Fail(kStatusLockViolation);
  if (--entry->use_count > 0) return 0;
  *entry = detail::LockEntry{};
  int16_t status = 0;
  const int fd = detail::DescriptorOf(handle, status);
  if (fd < 0) return Fail(status);
  status = Uncover(handle, fd, start, start + length, defer);
  return status == 0 ? 0 : Fail(status);
}

// Gives the kernel back the deferred bytes of a handle that no entry covers
// (an entry may have taken some again meanwhile) and forgets them:
// neighbouring pieces with no covered byte between them in one call.
int16_t ReleaseDeferredOf(int16_t handle, int fd) {
  const auto found = State().deferred.find(handle);
  if (found == State().deferred.end()) return 0;
  // Moved out and erased before any kernel call, so the bytes are forgotten even without a
  // descriptor or when an unlock fails.
  const Runs runs = std::move(found->second);
  State().deferred.erase(found);
  if (fd < 0) return 0;
  static const Coverage kNone;
  const auto covered = State().coverage.find(handle);
  const Coverage& coverage = covered == State().coverage.end() ? kNone : covered->second;
  std::vector<Run> pieces;
  for (const auto& [start, end] : runs) {
    for (const Run& piece : Outside(coverage, start, end)) {
      if (!pieces.empty()) {
        // Finds the first covered run at or after the end of the last piece. With [0,4) and [8,12)
        // deferred and nothing covered between, one call takes [0,12); a covered [5,6) would force
        // two.
        const auto between = coverage.lower_bound(pieces.back().second);
        if (between == coverage.end() || between->first >= piece.first) {
          pieces.back().second = piece.second;
          continue;
        }
      }
      pieces.push_back(piece);
    }
  }
  int16_t result = 0;
  for (const Run& piece : pieces) {
    detail::CountCalls();
    const int16_t status =
        platform::host::HostUnlockRange(fd, piece.first, piece.second - piece.first);
    if (status != 0 && result == 0) result = status;
  }
  return result;
}

}  // namespace

namespace detail {

void ForgetLocksOf(int16_t handle) {
  // Given back before the file is closed: a process made by fork may still
  // share the open file, and the kernel would then keep these bytes locked
  // after the close, against this program's next open of the same file.
  int16_t status = 0;
  const int fd = DescriptorOf(handle, status);
  // Runs while coverage is still filled, so it skips the covered bytes, which the loop below
  // unlocks.
  ReleaseDeferredOf(handle, fd);
  const auto found = State().coverage.find(handle);
  if (found != State().coverage.end()) {
    for (const auto& [start, run] : found->second) {
      if (fd < 0) continue;
      detail::CountCalls();
      platform::host::HostUnlockRange(fd, start, run.end - start);
    }
  }
  const auto marks = State().marks.find(handle);
  if (marks != State().marks.end()) {
    for (const int64_t position : marks->second) {
      if (fd >= 0) platform::host::HostUnlockRange(fd, position, 1);
    }
    State().marks.erase(marks);
  }
  for (auto& entry : State().locks) {
    if (entry.handle == handle) entry = LockEntry{};
  }
  State().coverage.erase(handle);
}

// Empties the tables without any kernel call, unlike RangeUnlockAll.
void ForgetAllLocks() {
  State().locks.fill(LockEntry{});
  State().coverage.clear();
  State().marks.clear();
  State().deferred.clear();
}

}  // namespace detail

namespace {

// The start of a lock call: the services started, and the handle's
// descriptor. Without locking (lock mode 0) every lock is granted at once:
// -1 with status 0. A handle without a file: -1 with its failure.
int LockDescriptor(int16_t handle, int16_t& status) {
  ServiceInit();
  status = 0;
  if (State().lock_mode == kLockModeNone) {
    // Counts as a granted lock even here, so LockModeSet refuses a change afterwards.
    State().lock_taken = true;
    return -1;
  }
  const int fd = detail::DescriptorOf(handle, status);
  if (fd < 0) status = Fail(status);
  return fd;
}

int16_t Lock(int16_t handle, int32_t position, int32_t length, int32_t longest) {
  auto& state = State();
  int16_t status = 0;
  const int fd = LockDescriptor(handle, status);
  if (fd < 0) return status;
  if (length < 1 || length > longest) return Fail(kStatusBadArgument);
  const int64_t start = static_cast<uint32_t>(position);
  // Repeating a lock with the same start and length only adds a use, and each use needs its own
  // unlock. Another length at that start is refused, since entries are found by start alone.
  if (detail::LockEntry* entry = FindEntry(handle, start)) {
    if (entry->length != length) return Fail(kStatusBadArgument);
    ++entry->use_count;
    return 0;
  }
  // A slot is found before Cover runs, so a full table fails without leaving bytes locked in the
  // kernel.
  const auto free_entry = std::find_if(state.locks.begin(), state.locks.end(),
                                       [](const detail::LockEntry& e) { return e.use_count == 0; });
  if (free_entry == state.locks.end()) return Fail(kStatusTableFull);
  status = Cover(handle, fd, start, start + length);
  if (status != 0) return Fail(status);
  *free_entry = detail::LockEntry{handle, start, length, 1};
  state.lock_taken = true;
  return 0;
}

}  // namespace

int16_t RangeLock(int16_t handle, int32_t position, int32_t length) {
  return Lock(handle, position, length, kMaxLockLength);
}

int16_t RangeLockWide(int16_t handle, int32_t position, int32_t length) {
  return Lock(handle, position, length, INT32_MAX);
}

int16_t RangeUnlock(int16_t handle, int32_t position, int32_t length) {
  return Unlock(handle, position, length, false);
}

// The entry goes at once, but bytes left without an entry stay locked in the kernel until
// RangeReleaseDeferred, so locking them again before then needs no kernel call.
int16_t RangeUnlockDeferred(int16_t handle, int32_t position, int32_t length) {
  return Unlock(handle, position, length, true);
}

void RangeReleaseDeferred(int16_t handle) {
  int16_t status = 0;
  const int fd = detail::DescriptorOf(handle, status);
  status = ReleaseDeferredOf(handle, fd);
  if (status != 0) Fail(status);
}

void RangeUnlockAll() {
  auto& state = State();
  // Works from the entries whatever their use count, so nested uses end here too.
  for (auto& entry : state.locks) {
    if (entry.use_count == 0) continue;
    int16_t status = 0;
    const int fd = detail::DescriptorOf(entry.handle, status);
    if (fd >= 0) {
      detail::CountCalls();
      platform::host::HostUnlockRange(fd, entry.position, entry.length);
    }
    entry = detail::LockEntry{};
  }
  // Cleared before the deferred bytes are handled; otherwise ReleaseDeferredOf would skip those it
  // still found covered.
  state.coverage.clear();
  // ReleaseDeferredOf erases the handle's list even without a descriptor, so the loop ends; taking
  // the first element each time avoids an iterator to an erased one.
  while (!state.deferred.empty()) {
    const int16_t handle = state.deferred.begin()->first;
    int16_t status = 0;
    ReleaseDeferredOf(handle, detail::DescriptorOf(handle, status));
  }
  for (const auto& [handle, positions] : state.marks) {
    int16_t status = 0;
    const int fd = detail::DescriptorOf(handle, status);
    for (const int64_t position : positions) {
      if (fd >= 0) platform::host::HostUnlockRange(fd, position, 1);
    }
  }
  state.marks.clear();
}

namespace {

// Takes the byte of a mark shared or exclusive; a held mark is only
// converted.
int16_t MarkTake(int16_t handle, int32_t position, bool exclusive) {
  auto& state = State();
  int16_t status = 0;
  const int fd = LockDescriptor(handle, status);
  if (fd < 0) return status;
  const int64_t at = static_cast<uint32_t>(position);
  auto& held = state.marks[handle];
  // The set records positions, not strength: a shared request for a held mark returns without a
  // kernel call, while an exclusive one always asks the kernel.
  if (!exclusive && held.count(at) != 0) return 0;
  status = exclusive ? platform::host::HostLockRange(fd, at, 1)
                     : platform::host::HostLockRangeShared(fd, at, 1);
  if (status != 0) {
    // Removes the set that the index created when this handle has no other mark.
    if (held.empty()) state.marks.erase(handle);
    return Fail(status);
  }
  held.insert(at);
  state.lock_taken = true;
  return 0;
}

}  // namespace

int16_t RangeMark(int16_t handle, int32_t position) {
  return MarkTake(handle, position, false);
}

int16_t RangeMarkExclusive(int16_t handle, int32_t position) {
  return MarkTake(handle, position, true);
}

// Marks are not counted: one release drops the mark however often it was taken, and an unknown
// mark is ignored.
void RangeMarkRelease(int16_t handle, int32_t position) {
  auto& state = State();
  const auto found = state.marks.find(handle);
  const int64_t at = static_cast<uint32_t>(position);
  if (found == state.marks.end() || found->second.count(at) == 0) return;
  int16_t status = 0;
  const int fd = detail::DescriptorOf(handle, status);
  if (fd >= 0) platform::host::HostUnlockRange(fd, at, 1);
  found->second.erase(at);
  if (found->second.empty()) state.marks.erase(found);
}

int16_t LockModeGet() {
  return State().lock_mode;
}

int16_t LockModeSet(int16_t mode) {
  ServiceInit();
  auto& state = State();
  // With locks outstanding, a switch to kLockModeNone would make Unlock return early and leave the
  // kernel's locks in place.
  if (state.lock_taken) return Fail(kStatusBadArgument);
  if (mode == kLockModeNone) {
    state.lock_mode = kLockModeNone;
    return 0;
  }
  if (mode == kLockModeRange && platform::host::HostRangeLocksSupported()) {
    state.lock_mode = kLockModeRange;
    return 0;
  }
  return Fail(kStatusBadArgument);
}

}  // namespace cardora::services
