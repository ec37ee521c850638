// Durability levels and batches: several operations as one change.

#include <string>

#include "isam/core/engine_state.h"
#include "isam/core/file_change.h"
#include "isam/core/file_context.h"
#include "isam/core/rollback_journal.h"
#include "isam/core/status_codes.h"
#include "isam/isam.h"
#include "isam/services/file_services.h"

namespace cardora::isam {

using namespace core;
namespace {

// Ends the slot's batch: committed, or rolled back with the slot's cursor
// back where the batch found it.
int16_t BatchEnd(int16_t slot, bool commit) {
  // Makes the slot's file the current one; the handle read from the engine state below depends on
  // it.
  int16_t status = FileSelect(slot, "", false, false);
  if (status != kStatusOk) return status;
  if (!ChangeBatchOpen()) return kStatusNoRecord;
  FileChanges& changes = Engine().file_changes.at(Engine().file_state.handle);
  // A copy, not a reference, taken before the batch ends, so the saved cursor is still at hand for
  // restoring.
  const SlotTable begun = changes.batch_slot;
  ChangeBatchEnd(commit);
  // Gives up the range on block 0 that IsamBatchBegin locked. A bad status here puts the cursor
  // back even when a commit was asked for.
  status = ReleaseFileRange(0, BlockSize(), kStatusOk);
  if (!commit || status != kStatusOk) {
    SlotTable& table = *SlotOf(slot);
    table.file_state = begun.file_state;
    table.cursor_state = begun.cursor_state;
    table.landing = begun.landing;
    // Selects again now that the slot's table has changed. The caller still gets the status from
    // the release, not from this call.
    FileSelect(slot, "", false, false);
  }
  return status;
}

}  // namespace

int16_t IsamSetDurability(int16_t level) {
  return DurabilitySet(level);
}

int16_t IsamDurability() {
  return DurabilityLevel();
}

bool IsamDurabilityFromText(const std::string& text, int16_t& level) {
  return DurabilityFromText(text, level);
}

// Checks that cost nothing come first, then the lock, the journal probe and the batch itself. The
// slot is saved only once the batch is open, for BatchEnd to restore.
int16_t IsamBatchBegin(int16_t slot) {
  int16_t status = FileSelect(slot, "", false, false);
  if (status != kStatusOk) return status;
  if (CurrentFileReadOnly()) return kStatusReadOnly;
  const auto found = Engine().file_changes.find(Engine().file_state.handle);
  // Batches do not nest: a second begin on the same file is refused with the same status as a file
  // that is not journaled.
  if (found == Engine().file_changes.end() || !found->second.journaled || ChangeBatchOpen()) {
    return kStatusNoRecord;
  }
  // Waits as long as another program holds the range. After success the lock stays until BatchEnd,
  // which keeps others out for the whole batch.
  status = LockFileRange(0, BlockSize(), kWaitForever);
  if (status != kStatusOk) return status;
  // A batch that could not be journaled is refused now, not after its work.
  if (DurabilityLevel() != kDurabilityOff) {
    status = JournalProbe(found->second.path, Engine().file_state.handle);
  }
  if (status == kStatusOk) status = ChangeBatchBegin();
  if (status != kStatusOk) {
    // No batch is open on this path, so BatchEnd would never release the lock.
    UnlockFileRange(0, BlockSize());
    return status;
  }
  found->second.batch_slot = *SlotOf(slot);
  return kStatusOk;
}

bool IsamJournalPresent(const std::string& file_name) {
  return JournalPresent(services::FileResolvedName(file_name));
}

int16_t IsamBatchCommit(int16_t slot) {
  return BatchEnd(slot, true);
}

int16_t IsamBatchRollBack(int16_t slot) {
  return BatchEnd(slot, false);
}

}  // namespace cardora::isam
