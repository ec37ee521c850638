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
  auto it = coverage.upper_bound(at);
  if (it == coverage.begin()) return;
  --it;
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
      it = coverage.erase(it);
    } else {
      previous = it++;
    }
  }
}

// The parts of [start, end) that no run covers yet.
std::vector<Run> Uncovered(const Coverage& coverage, int64_t start, int64_t end) {
  std::vector<Run> gaps;
  int64_t cursor = start;
  auto it = coverage.upper_bound(start);
  if (it != coverage.begin()) {
    const auto before = std::prev(it);
    if (before->second.end > cursor) cursor = before->second.end;
  }
  for (; it != coverage.end() && it->first < end; ++it) {
    if (it->first > cursor) gaps.emplace_back(cursor, it->first);
    cursor = std::max(cursor, it->second.end);
  }
  if (cursor < end) gaps.emplace_back(cursor, end);
  return gaps;
}

// Counts one more entry over [start, end), taking from the kernel the bytes
// nobody of this program held (shared ones for a handle that only reads). On
// a refusal nothing has changed.
int16_t Cover(int16_t handle, int fd, int64_t start, int64_t end) {
  Coverage& coverage = State().coverage[handle];
  const std::vector<Run> gaps = Uncovered(coverage, start, end);
  const auto lock =
      FileIsReadOnly(handle) ? platform::host::HostLockRangeShared : platform::host::HostLockRange;
  for (std::size_t i = 0; i < gaps.size(); ++i) {
    detail::CountCalls();
    const int16_t status = lock(fd, gaps[i].first, gaps[i].second - gaps[i].first);
    if (status != 0) {
      for (std::size_t j = 0; j < i; ++j) {
        detail::CountCalls();
        platform::host::HostUnlockRange(fd, gaps[j].first, gaps[j].second - gaps[j].first);
      }
      if (coverage.empty()) State().coverage.erase(handle);
      return status;
    }
  }
  SplitAt(coverage, start);
  SplitAt(coverage, end);
  for (auto it = coverage.lower_bound(start); it != coverage.end() && it->first < end; ++it) {
    ++it->second.count;
  }
  for (const Run& gap : gaps)
    coverage.emplace(gap.first, detail::CoveredRun{gap.second, 1});
  Coalesce(coverage);
  return 0;
}

// Counts one entry less over [start, end) and gives the kernel back the bytes
// no entry covers any more.
int16_t Uncover(int16_t handle, int fd, int64_t start, int64_t end) {
  auto found = State().coverage.find(handle);
  if (found == State().coverage.end()) return 0;
  Coverage& coverage = found->second;
  SplitAt(coverage, start);
  SplitAt(coverage, end);
  std::vector<Run> released;
  for (auto it = coverage.lower_bound(start); it != coverage.end() && it->first < end;) {
    if (--it->second.count > 0) {
      ++it;
      continue;
    }
    if (!released.empty() && released.back().second == it->first) {
      released.back().second = it->second.end;
    } else {
      released.emplace_back(it->first, it->second.end);
    }
    it = coverage.erase(it);
  }
  Coalesce(coverage);
  if (coverage.empty()) State().coverage.erase(found);
  int16_t result = 0;
  for (const Run& run : released) {
    detail::CountCalls();
    const int16_t status = platform::host::HostUnlockRange(fd, run.first, run.second - run.first);
    if (status != 0 && result == 0) result = status;
  }
  return result;
}

detail::LockEntry* FindEntry(int16_t handle, int64_t position) {
  for (auto& entry : State().locks) {
    if (entry.handle == handle && entry.use_count > 0 && entry.position == position) return &entry;
  }
  return nullptr;
}

}  // namespace

namespace detail {

void ForgetLocksOf(int16_t handle) {
  // Given back before the file is closed: a process made by fork may still
  // share the open file, and the kernel would then keep these bytes locked
  // after the close, against this program's next open of the same file.
  int16_t status = 0;
  const int fd = DescriptorOf(handle, status);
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

void ForgetAllLocks() {
  State().locks.fill(LockEntry{});
  State().coverage.clear();
  State().marks.clear();
}

}  // namespace detail

int16_t RangeLock(int16_t handle, int32_t position, int32_t length) {
  ServiceInit();
  auto& state = State();
  if (state.lock_mode == kLockModeNone) {
    state.lock_taken = true;
    return 0;
  }
  int16_t status = 0;
  const int fd = detail::DescriptorOf(handle, status);
  if (fd < 0) return Fail(status);
  if (length < 1 || length > kMaxLockLength) return Fail(kStatusBadArgument);
  const int64_t start = static_cast<uint32_t>(position);
  if (detail::LockEntry* entry = FindEntry(handle, start)) {
    if (entry->length != length) return Fail(kStatusBadArgument);
    ++entry->use_count;
    return 0;
  }
  const auto free_entry = std::find_if(state.locks.begin(), state.locks.end(),
                                       [](const detail::LockEntry& e) { return e.use_count == 0; });
  if (free_entry == state.locks.end()) return Fail(kStatusTableFull);
  status = Cover(handle, fd, start, start + length);
  if (status != 0) return Fail(status);
  *free_entry = detail::LockEntry{handle, start, length, 1};
  state.lock_taken = true;
  return 0;
}

int16_t RangeUnlock(int16_t handle, int32_t position, int32_t length) {
  if (State().lock_mode == kLockModeNone) return 0;
  const int64_t start = static_cast<uint32_t>(position);
  detail::LockEntry* entry = FindEntry(handle, start);
  if (entry == nullptr || entry->length != length) return Fail(kStatusLockViolation);
  if (--entry->use_count > 0) return 0;
  *entry = detail::LockEntry{};
  int16_t status = 0;
  const int fd = detail::DescriptorOf(handle, status);
  if (fd < 0) return Fail(status);
  status = Uncover(handle, fd, start, start + length);
  return status == 0 ? 0 : Fail(status);
}

void RangeUnlockAll() {
  auto& state = State();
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
  state.coverage.clear();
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
  ServiceInit();
  auto& state = State();
  if (state.lock_mode == kLockModeNone) {
    state.lock_taken = true;
    return 0;
  }
  int16_t status = 0;
  const int fd = detail::DescriptorOf(handle, status);
  if (fd < 0) return Fail(status);
  const int64_t at = static_cast<uint32_t>(position);
  auto& held = state.marks[handle];
  if (!exclusive && held.count(at) != 0) return 0;
  status = exclusive ? platform::host::HostLockRange(fd, at, 1)
                     : platform::host::HostLockRangeShared(fd, at, 1);
  if (status != 0) {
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
