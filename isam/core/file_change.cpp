#include "isam/core/file_change.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "isam/core/file_layout.h"
#include "isam/core/node_images.h"
#include "isam/core/rollback_journal.h"
#include "isam/core/status_codes.h"
#include "isam/services/file_services.h"
#include "isam/services/services.h"
#include "platform/host/ascii_text.h"

namespace cardora::isam::core {
namespace {

constexpr auto kPage = static_cast<uint32_t>(journal::kPageSize);
// Pages written in one transfer (at most 65535 bytes).
constexpr uint32_t kPagesPerTransfer = 65535 / kPage;

int16_t Handle() {
  return Engine().file_state.handle;
}

// The followed file of the current handle, or nullptr.
FileChanges* Followed() {
  auto& all = Engine().file_changes;
  const auto found = all.find(Handle());
  return found == all.end() ? nullptr : &found->second;
}

// The change open on the current file, or nullptr.
FileChanges* OpenChange() {
  FileChanges* changes = Followed();
  return changes != nullptr && changes->open ? changes : nullptr;
}

uint32_t PagesOf(uint32_t length) {
  return (length + kPage - 1) / kPage;
}

// Clean pages a change keeps at most (a batch reads on and on), and runs of
// them whose memory is kept when they go.
constexpr std::size_t kCleanPagesKept = (std::size_t{16} << 20) / kPage;
constexpr std::size_t kSpareRunsKept = 64;

// The file's length, asked the first time a change needs it (a change that
// only reads needs it only when a read comes back short).
int16_t LengthKnow(FileChanges& changes) {
  if (changes.length_known) return kStatusOk;
  const int32_t length = services::FileLength(Handle());
  if (length == -1 && services::LastError() != kStatusOk) return services::LastError();
  changes.start_length = changes.disk_length = changes.length = static_cast<uint32_t>(length);
  changes.in_journal.assign(changes.start_length / kPage, false);
  changes.length_known = true;
  return kStatusOk;
}

// The bytes of a page the change read from the file, or nullptr.
const uint8_t* CleanPage(const FileChanges& changes, uint32_t page) {
  auto run = changes.clean.upper_bound(page);
  if (run == changes.clean.begin()) return nullptr;
  --run;
  const std::size_t at = std::size_t{page - run->first} * kPage;
  return at < run->second.size() ? run->second.data() + at : nullptr;
}

// The runs go; their memory is kept for the next ones (fresh memory costs
// more than reading into it).
void CleanForget(FileChanges& changes) {
  for (auto& [first, bytes] : changes.clean) {
    if (changes.spare_runs.size() < kSpareRunsKept) changes.spare_runs.push_back(std::move(bytes));
  }
  changes.clean.clear();
  changes.clean_bytes = 0;
}

std::vector<uint8_t> SpareRun(FileChanges& changes) {
  if (changes.spare_runs.empty()) return {};
  std::vector<uint8_t> bytes = std::move(changes.spare_runs.back());
  changes.spare_runs.pop_back();
  return bytes;
}

// Reads pages first..last (those the file has) from the file into the
// change's clean pages, in transfers of as many pages as one may carry.
int16_t CleanRead(FileChanges& changes, uint32_t first, uint32_t last) {
  if (changes.clean_bytes > kCleanPagesKept * kPage) CleanForget(changes);
  if (first == 0 && changes.header_read_ahead > last + 1) {
    last = std::min(changes.header_read_ahead, kPagesPerTransfer) - 1;
  }
  for (uint32_t from = first; from <= last;) {
    if (changes.length_known && int64_t{from} * kPage >= changes.disk_length) break;
    const uint32_t to = std::min(last, from + kPagesPerTransfer - 1);
    int64_t wanted = (int64_t{to} - from + 1) * kPage;
    if (changes.length_known) {
      wanted = std::min<int64_t>(wanted, int64_t{changes.disk_length} - int64_t{from} * kPage);
    }
    std::vector<uint8_t> bytes = SpareRun(changes);
    bytes.resize(static_cast<std::size_t>(wanted));
    int32_t got = static_cast<int32_t>(wanted);
    int16_t status =
        services::FileReadAt(Handle(), static_cast<int32_t>(from * kPage), bytes.data(), got);
    if (status == services::kStatusShortTransfer) {
      // The file ends inside: how far is learnt once.
      status = LengthKnow(changes);
    }
    if (status != kStatusOk) return status;
    if (got > 0) {
      // Whole pages (the last one filled with zeros past the file's end);
      // runs the new one holds go.
      bytes.resize((static_cast<std::size_t>(got) + kPage - 1) / kPage * kPage, 0);
      const auto pages = static_cast<uint32_t>(bytes.size() / kPage);
      for (auto run = changes.clean.lower_bound(from);
           run != changes.clean.end() && run->first + run->second.size() / kPage <= from + pages;) {
        changes.clean_bytes -= run->second.size();
        if (changes.spare_runs.size() < kSpareRunsKept) {
          changes.spare_runs.push_back(std::move(run->second));
        }
        run = changes.clean.erase(run);
      }
      changes.clean_bytes += bytes.size();
      changes.clean[from] = std::move(bytes);
    }
    if (got < wanted) break;
    from = to + 1;
  }
  return kStatusOk;
}

void SoftLocksKeep(const FileChanges& changes, std::array<int32_t, kSoftLockEntries>& locks,
                   int16_t& count) {
  const SlotTable* table = SlotOf(changes.slot);
  if (table == nullptr) return;
  locks = table->soft_locks;
  count = table->soft_lock_count;
}

// The slot's soft-lock table follows its records' counters back.
void SoftLocksRestore(const FileChanges& changes,
                      const std::array<int32_t, kSoftLockEntries>& locks, int16_t count) {
  SlotTable* table = SlotOf(changes.slot);
  if (table == nullptr || !table->IsOpen()) return;
  table->soft_locks = locks;
  table->soft_lock_count = count;
}

void ChangeClose(FileChanges& changes) {
  changes.open = false;
  changes.abandoned = false;
  changes.failed = 0;
  changes.pages.clear();
  CleanForget(changes);
  changes.indexes_read.clear();
  changes.length_known = false;
  changes.step_open = false;
  changes.step_pages.clear();
  changes.in_journal.clear();
  if (changes.journal_made) services::FileClose(changes.journal_handle);
  changes.journal_made = false;
  changes.journal_handle = 0;
}

// Puts the file back as it was when the change began: nothing of it reached
// the file unless it wrote pages early or failed while committing, and then
// its journal puts them back.
int16_t ChangeRollBack(FileChanges& changes) {
  int16_t status = kStatusOk;
  if (changes.journal_made) {
    services::FileClose(changes.journal_handle);
    changes.journal_made = false;
    bool rolled_back = false;
    status = JournalRollBack(changes.path, Handle(), false, rolled_back);
    // A journal that is still there is rolled back again by the next hold,
    // without counting this program out.
    if (status != kStatusOk) changes.journal_left = true;
  }
  SoftLocksRestore(changes, changes.start_soft_locks, changes.start_soft_lock_count);
  NodeImagesDrop(changes);
  ChangeClose(changes);
  return status;
}

// Writes the changed pages to the file, consecutive pages in one transfer;
// pages beyond the change's length are left out.
int16_t PagesWrite(FileChanges& changes) {
  const uint32_t limit = PagesOf(changes.length);
  std::vector<uint8_t> run;
  uint32_t run_start = 0;
  auto flush = [&]() -> int16_t {
    if (run.empty()) return kStatusOk;
    const uint32_t position = run_start * kPage;
    const auto count =
        static_cast<int32_t>(std::min<uint64_t>(run.size(), uint64_t{changes.length} - position));
    const int16_t status = DatabaseWriteAt(Handle(), position, run.data(), count);
    if (status == kStatusOk) {
      changes.disk_length = std::max(changes.disk_length, position + static_cast<uint32_t>(count));
    }
    run.clear();
    return status;
  };
  for (const auto& [page, image] : changes.pages) {
    if (page >= limit) break;
    if (!run.empty() &&
        (page != run_start + run.size() / kPage || run.size() / kPage == kPagesPerTransfer)) {
      const int16_t status = flush();
      if (status != kStatusOk) return status;
    }
    if (run.empty()) run_start = page;
    run.insert(run.end(), image.bytes.begin(), image.bytes.end());
  }
  return flush();
}

// A change of at most four bytes inside one page the file had: one small
// write, which a dying program cannot tear, needs no journal.
bool SmallWrite(const FileChanges& changes) {
  if (changes.journal_made || changes.pages.size() != 1) return false;
  if (changes.length != changes.start_length || changes.disk_length != changes.start_length) {
    return false;
  }
  const auto& [page, image] = *changes.pages.begin();
  return page < changes.start_length / kPage && image.end > image.first &&
         image.end - image.first <= 4;
}

// The originals of the changed pages the journal does not hold yet go into
// it, forced to disk at the full level: then the pages may be written.
int16_t JournalPages(FileChanges& changes) {
  std::vector<uint32_t> pages;
  const uint32_t originals = changes.start_length / kPage;
  for (const auto& [page, image] : changes.pages) {
    if (page < originals && !changes.in_journal[page]) pages.push_back(page);
  }
  if (changes.journal_made && pages.empty()) return kStatusOk;
  if (!changes.journal_made) {
    static std::random_device source;
    changes.nonce = static_cast<int32_t>(source());
  }
  int16_t status = JournalAppend(changes, Handle(), pages);
  if (status == kStatusOk && DurabilityLevel() == kDurabilityFull) status = JournalForce(changes);
  return status;
}

// Writes the changed pages early, journaled first, when the change has
// grown large; they are read from the file from then on. The journal is
// made at every level: without it a change written early could not be
// dropped any more.
int16_t Spill(FileChanges& changes) {
  int16_t status = JournalPages(changes);
  if (status == kStatusOk) status = PagesWrite(changes);
  if (status == kStatusOk) {
    // The file holds them now: the copies read before they changed go too.
    changes.pages.clear();
    CleanForget(changes);
  }
  return status;
}

int16_t Commit(FileChanges& changes) {
  if (!changes.length_known ||
      (changes.pages.empty() && changes.length == changes.disk_length && !changes.journal_made)) {
    ChangeClose(changes);
    return kStatusOk;
  }
  const int16_t level = DurabilityLevel();
  int16_t status = kStatusOk;
  // A journal already made (by an early write) must hold every page the
  // change overwrites, or rolling it back would leave a mixture.
  if ((level != kDurabilityOff || changes.journal_made) && !SmallWrite(changes)) {
    status = JournalPages(changes);
  }
  if (status == kStatusOk) status = PagesWrite(changes);
  if (status == kStatusOk && changes.disk_length != changes.length) {
    status = services::FileSetLength(Handle(), static_cast<int32_t>(changes.length));
  }
  if (status == kStatusOk && level == kDurabilityFull) status = services::FileCommit(Handle());
  if (status == kStatusOk && changes.journal_made) {
    services::FileClose(changes.journal_handle);
    changes.journal_made = false;
    status = JournalRemove(changes.path);
    if (status != kStatusOk) {
      // A journal that stays would undo the change later: it is undone now.
      changes.journal_made = true;
      changes.journal_handle = 0;
    }
  }
  if (status != kStatusOk) {
    ChangeRollBack(changes);
    return status;
  }
  ChangeClose(changes);
  return kStatusOk;
}

// An operation inside a batch failed: the pages it changed go back to what
// they were before it.
void StepRollBack(FileChanges& changes) {
  for (auto& [page, image] : changes.step_pages) {
    // Written again at the commit whatever the change did since: the page
    // may have been written early meanwhile.
    image.first = 0;
    image.end = static_cast<uint16_t>(kPage);
    changes.pages[page] = image;
  }
  for (auto it = changes.pages.begin(); it != changes.pages.end();) {
    const bool added =
        it->first >= PagesOf(changes.step_length) && changes.step_pages.count(it->first) == 0;
    it = added ? changes.pages.erase(it) : std::next(it);
  }
  changes.length = changes.step_length;
  SoftLocksRestore(changes, changes.step_soft_locks, changes.step_soft_lock_count);
  NodeImagesDrop(changes);
}

}  // namespace

// ---------------------------------------------------------------------------

bool DurabilityFromText(std::string_view text, int16_t& level) {
  if (platform::host::EqualsIgnoringCase(text, "full")) {
    level = kDurabilityFull;
  } else if (platform::host::EqualsIgnoringCase(text, "normal")) {
    level = kDurabilityNormal;
  } else if (platform::host::EqualsIgnoringCase(text, "off")) {
    level = kDurabilityOff;
  } else {
    return false;
  }
  return true;
}

int16_t DurabilityLevel() {
  std::optional<int16_t>& level = Engine().durability;
  if (!level) {
    int16_t chosen = kDurabilityFull;
    const char* setting = std::getenv("CARDORA_SYNC");
    if (setting != nullptr) (void)DurabilityFromText(setting, chosen);
    level = chosen;
  }
  return *level;
}

int16_t DurabilitySet(int16_t level) {
  if (level != kDurabilityOff && level != kDurabilityNormal && level != kDurabilityFull) {
    return kStatusNoRecord;
  }
  Engine().durability = level;
  return kStatusOk;
}

void ChangesAttach(int16_t handle, const std::string& path, bool journaled) {
  FileChanges changes;
  changes.path = services::FileResolvedName(path);
  changes.journaled = journaled;
  Engine().file_changes[handle] = std::move(changes);
}

void ChangesSlotSet(int16_t handle, int16_t slot) {
  auto& all = Engine().file_changes;
  const auto found = all.find(handle);
  if (found != all.end()) found->second.slot = slot;
}

void ChangesRename(int16_t handle, const std::string& path, bool journaled) {
  auto& all = Engine().file_changes;
  const auto found = all.find(handle);
  if (found == all.end()) return;
  found->second.path = services::FileResolvedName(path);
  found->second.journaled = journaled;
}

void ChangesDetach(int16_t handle) {
  auto& all = Engine().file_changes;
  const auto found = all.find(handle);
  if (found == all.end()) return;
  if (found->second.open) {
    const int16_t current = Engine().file_state.handle;
    Engine().file_state.handle = handle;
    ChangeRollBack(found->second);
    Engine().file_state.handle = current;
  }
  all.erase(found);
}

bool CurrentFileReadOnly() {
  return services::FileIsReadOnly(Handle());
}

int32_t ChangeHolds() {
  const FileChanges* changes = Followed();
  return changes != nullptr && changes->journaled ? changes->holds : 0;
}

int32_t ChangeHeaderLength() {
  const FileChanges* changes = Followed();
  return changes != nullptr ? changes->header_length : 0;
}

int16_t ChangeHoldBegin(int32_t length) {
  FileChanges* changes = Followed();
  if (changes == nullptr || !changes->journaled) return kStatusOk;
  if (changes->holds == 0) changes->header_length = length;
  if (services::FileIsReadOnly(Handle())) {
    // A program that only reads cannot put back a change another program
    // left half made, and reads nothing of the file until one that may
    // write has done so.
    if (changes->holds == 0 && JournalHoldsChange(changes->path)) return kStatusHotJournal;
    ++changes->holds;
    return kStatusOk;
  }
  if (changes->holds == 0) {
    // Nobody else holds the range: a journal here belongs to a change whose
    // program died (or to this program's own failed rollback).
    bool rolled_back = false;
    int16_t status = JournalRollBack(changes->path, Handle(), !changes->journal_left, rolled_back);
    if (status != kStatusOk) return status;
    if (rolled_back) NodeImagesDrop(*changes);
    changes->journal_left = false;
    ChangeClose(*changes);
    changes->open = true;
    changes->journal_entry_forced = false;
    SoftLocksKeep(*changes, changes->start_soft_locks, changes->start_soft_lock_count);
  }
  if (changes->batch && changes->holds == 1) {
    const int16_t status = LengthKnow(*changes);
    if (status != kStatusOk) return status;
  }
  ++changes->holds;
  if (changes->batch && changes->holds == 2) {
    changes->step_open = true;
    changes->step_pages.clear();
    changes->step_length = changes->length;
    SoftLocksKeep(*changes, changes->step_soft_locks, changes->step_soft_lock_count);
  }
  return kStatusOk;
}

int16_t ChangeHoldEnd(int16_t status) {
  FileChanges* changes = Followed();
  if (changes == nullptr || !changes->journaled || changes->holds == 0) return status;
  if (changes->batch && changes->holds == 2) {
    if (status != kStatusOk && changes->failed == 0) StepRollBack(*changes);
    changes->step_open = false;
    changes->step_pages.clear();
  }
  if (changes->holds == 1 && changes->open) {
    if (changes->failed != 0) {
      ChangeRollBack(*changes);
      if (status == kStatusOk) status = changes->failed;
    } else if (status != kStatusOk || changes->abandoned) {
      const int16_t rolled_back = ChangeRollBack(*changes);
      if (status == kStatusOk) status = rolled_back;
    } else {
      status = Commit(*changes);
    }
  }
  --changes->holds;
  return status;
}

namespace {

// Pages first..last that the change neither wrote nor read yet are read
// from the file, in one transfer.
int16_t PagesLoad(FileChanges& changes, uint32_t first, uint32_t last) {
  auto wanted = [&](uint32_t page) {
    return changes.pages.count(page) == 0 && CleanPage(changes, page) == nullptr &&
           (!changes.length_known || int64_t{page} * kPage < changes.disk_length);
  };
  uint32_t from = first;
  while (from <= last && !wanted(from))
    ++from;
  if (from > last) return kStatusOk;
  uint32_t to = last;
  while (!wanted(to))
    --to;
  return CleanRead(changes, from, to);
}

// The bytes from position, when one clean run holds them all and the change
// wrote none of them; else nullptr.
const uint8_t* CleanBytes(const FileChanges& changes, int64_t position, int64_t end) {
  const auto first_page = static_cast<uint32_t>(position / kPage);
  const auto last_page = static_cast<uint32_t>((end - 1) / kPage);
  const auto changed = changes.pages.lower_bound(first_page);
  if (changed != changes.pages.end() && changed->first <= last_page) return nullptr;
  auto run = changes.clean.upper_bound(first_page);
  if (run == changes.clean.begin()) return nullptr;
  --run;
  const int64_t from = int64_t{run->first} * kPage;
  if (end > from + static_cast<int64_t>(run->second.size())) return nullptr;
  return run->second.data() + (position - from);
}

}  // namespace

bool ChangeReadAt(int64_t position, void* buffer, int32_t count, int16_t& status) {
  FileChanges* changes = OpenChange();
  if (changes == nullptr) return false;
  status = kStatusOk;
  if (count <= 0) return true;
  const int64_t end = position + count;
  if (const uint8_t* clean = CleanBytes(*changes, position, end)) {
    if (!changes->length_known || end <= changes->length) {
      std::memcpy(buffer, clean, static_cast<std::size_t>(count));
      return true;
    }
  }
  const auto first_page = static_cast<uint32_t>(position / kPage);
  const auto last_page = static_cast<uint32_t>((end - 1) / kPage);
  status = PagesLoad(*changes, first_page, last_page);
  if (status != kStatusOk) return true;
  if (changes->length_known && end > changes->length) {
    status = kStatusBadBlock;
    return true;
  }
  auto* bytes = static_cast<uint8_t*>(buffer);
  for (uint32_t page = first_page; page <= last_page; ++page) {
    const int64_t page_start = int64_t{page} * kPage;
    const int64_t at = std::max(position, page_start);
    const auto length = static_cast<std::size_t>(std::min(end, page_start + kPage) - at);
    const auto offset = static_cast<std::size_t>(at - page_start);
    uint8_t* into = bytes + (at - position);
    if (const auto changed = changes->pages.find(page); changed != changes->pages.end()) {
      std::memcpy(into, changed->second.bytes.data() + offset, length);
    } else if (const uint8_t* clean = CleanPage(*changes, page)) {
      std::memcpy(into, clean + offset, length);
    } else {
      std::memset(into, 0, length);  // beyond the file's end on disk
    }
  }
  return true;
}

namespace {

// A file open for reading only takes no change: every write is refused.
bool RefusedAsReadOnly(int16_t& status) {
  if (!services::FileIsReadOnly(Handle()) || Followed() == nullptr) return false;
  status = kStatusReadOnly;
  return true;
}

}  // namespace

bool ChangeWriteAt(int64_t position, const void* buffer, int32_t count, int16_t& status) {
  if (RefusedAsReadOnly(status)) return true;
  FileChanges* changes = OpenChange();
  if (changes == nullptr) return false;
  status = changes->failed;
  if (status != kStatusOk || count <= 0) return true;
  status = LengthKnow(*changes);
  if (status != kStatusOk) return true;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  const int64_t end = position + count;
  for (auto page = static_cast<uint32_t>(position / kPage); int64_t{page} * kPage < end; ++page) {
    auto found = changes->pages.find(page);
    if (found == changes->pages.end()) {
      ChangedPage loaded;
      if (int64_t{page} * kPage < changes->disk_length) {
        if (CleanPage(*changes, page) == nullptr) {
          status = CleanRead(*changes, page, page);
          if (status != kStatusOk) return true;
        }
        // The clean copy stays; the changed page stands before it.
        if (const uint8_t* clean = CleanPage(*changes, page)) {
          std::copy_n(clean, kPage, loaded.bytes.begin());
        }
      }
      found = changes->pages.emplace(page, loaded).first;
    }
    if (changes->step_open && changes->step_pages.count(page) == 0) {
      changes->step_pages.emplace(page, found->second);
    }
    ChangedPage& image = found->second;
    const int64_t page_start = int64_t{page} * kPage;
    const int64_t from = std::max(position, page_start);
    const int64_t to = std::min(end, page_start + kPage);
    std::memcpy(image.bytes.data() + (from - page_start), bytes + (from - position),
                static_cast<std::size_t>(to - from));
    image.first = std::min<uint16_t>(image.first, static_cast<uint16_t>(from - page_start));
    image.end = std::max<uint16_t>(image.end, static_cast<uint16_t>(to - page_start));
  }
  changes->length = std::max<uint32_t>(changes->length, static_cast<uint32_t>(end));
  if (static_cast<int64_t>(changes->pages.size()) * kPage > Engine().change_spill_bytes) {
    status = Spill(*changes);
    if (status != kStatusOk) changes->failed = status;
  }
  return true;
}

void ChangeReadAhead(int64_t end) {
  FileChanges* changes = Followed();
  if (changes != nullptr && end > 0) {
    changes->header_read_ahead =
        static_cast<uint32_t>(std::min<int64_t>((end + kPage - 1) / kPage, kPagesPerTransfer));
  }
}

void ChangeLockAhead(int64_t end) {
  FileChanges* changes = Followed();
  if (changes != nullptr && end > changes->header_lock_ahead && end <= 65536) {
    changes->header_lock_ahead = static_cast<int32_t>(end);
  }
}

int32_t ChangeLockAheadLength() {
  const FileChanges* changes = Followed();
  return changes != nullptr && changes->journaled ? changes->header_lock_ahead : 0;
}

FileChanges* ChangeOpen() {
  return OpenChange();
}

bool ChangeTouched(int64_t position, int32_t count) {
  const FileChanges* changes = OpenChange();
  if (changes == nullptr || count <= 0) return false;
  const auto first = static_cast<uint32_t>(position / kPage);
  const auto found = changes->pages.lower_bound(first);
  return found != changes->pages.end() && int64_t{found->first} * kPage < position + count;
}

void ChangeForget(int64_t position, int32_t count) {
  FileChanges* changes = OpenChange();
  if (changes == nullptr || count <= 0) return;
  // The runs that hold any of the bytes go.
  const auto first = static_cast<uint32_t>(position / kPage);
  const auto last = static_cast<uint32_t>((position + count - 1) / kPage);
  auto run = changes->clean.upper_bound(first);
  if (run != changes->clean.begin()) --run;
  while (run != changes->clean.end() && run->first <= last) {
    if (run->first + run->second.size() / kPage <= first) {
      ++run;
      continue;
    }
    changes->clean_bytes -= run->second.size();
    run = changes->clean.erase(run);
  }
}

bool ChangeLength(int64_t& length, int16_t& status) {
  FileChanges* changes = OpenChange();
  if (changes == nullptr) return false;
  status = LengthKnow(*changes);
  length = changes->length;
  return true;
}

bool ChangeSetLength(int64_t length, int16_t& status) {
  if (RefusedAsReadOnly(status)) return true;
  FileChanges* changes = OpenChange();
  if (changes == nullptr) return false;
  status = changes->failed;
  if (status == kStatusOk) status = LengthKnow(*changes);
  if (status != kStatusOk) return true;
  const auto kept = static_cast<uint32_t>(length);
  for (auto it = changes->pages.lower_bound(PagesOf(kept)); it != changes->pages.end();) {
    if (changes->step_open && changes->step_pages.count(it->first) == 0) {
      changes->step_pages.emplace(it->first, it->second);
    }
    it = changes->pages.erase(it);
  }
  // A page cut in the middle reads as zero beyond the new end.
  if (kept % kPage != 0) {
    const auto found = changes->pages.find(kept / kPage);
    if (found != changes->pages.end()) {
      std::fill(found->second.bytes.begin() + kept % kPage, found->second.bytes.end(), 0);
    }
  }
  changes->length = kept;
  return true;
}

int16_t ChangeBatchBegin() {
  FileChanges* changes = Followed();
  if (changes == nullptr || !changes->journaled || changes->batch || changes->holds != 1) {
    return kStatusNoRecord;
  }
  changes->batch = true;
  return kStatusOk;
}

bool ChangeBatchOpen() {
  const FileChanges* changes = Followed();
  return changes != nullptr && changes->batch;
}

void ChangeBatchEnd(bool commit) {
  FileChanges* changes = Followed();
  if (changes == nullptr) return;
  changes->batch = false;
  if (!commit) changes->abandoned = true;
}

}  // namespace cardora::isam::core
