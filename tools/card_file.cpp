/*
 * Wraps one open card file of the ISAM engine. StartEngine sets up the engine and its lock wait;
 * Create, Open or OpenReadOnly then obtains a slot, which the other methods pass to the engine
 * until Close sets it back to 0. Status results come from the engine, with 0 for success. One
 * abort flag serves the whole process and is consulted while the engine waits for a lock.
 */
#include "tools/card_file.h"

#include <signal.h>

#include <vector>

#include "isam/isam.h"

namespace cardora::tools {
namespace {

// volatile sig_atomic_t is the type a signal handler may write, so RequestAbort can be called from
// one.
volatile sig_atomic_t abort_requested = 0;

}  // namespace

// Only sets the flag: it takes effect when the flag is next asked for, and stays set until
// ClearAbortRequest.
void RequestAbort() {
  abort_requested = 1;
}
bool AbortRequested() {
  return abort_requested != 0;
}
void ClearAbortRequest() {
  abort_requested = 0;
}

void InstallWaitCheck(int32_t lock_wait_ticks) {
  isam::LockWaitCheckSet([lock_wait_ticks](const isam::LockWaitProgress& wait) {
    // A negative limit leaves the abort flag as the only reason to answer true; a limit of 0 makes
    // the first check answer true. The limit is captured by value because the parameter is gone
    // once InstallWaitCheck returns.
    return AbortRequested() || (lock_wait_ticks >= 0 && wait.waited_ticks >= lock_wait_ticks);
  });
}

int16_t StartEngine(int32_t lock_wait_ticks) {
  // Two slots: a compaction has the old file and the new one open.
  const int16_t status = isam::IsamInit(2);
  if (status != 0) return status;
  // A negative value leaves the engine's own lock wait as it is.
  if (lock_wait_ticks >= 0) isam::IsamSetLockWait(lock_wait_ticks);
  InstallWaitCheck(lock_wait_ticks);
  return 0;
}

CardFile::~CardFile() {
  // The status of this close is lost; a caller that must know whether closing succeeded calls
  // Close itself.
  if (is_open()) Close();
}

isam::FileDefinition CardFileDefinition() {
  isam::FileDefinition definition;
  definition.block_size = app::kCardBlockSize;
  auto field_lines = app::CardFieldLines();
  auto index_lines = app::CardIndexLines();
  // Both layouts are checked before anything is added, so an empty field list is the sign of
  // failure that Create tests for.
  if (!field_lines || !index_lines) return definition;
  for (const auto& line : *field_lines) {
    isam::FieldDef field{};
    field.name = line.name;
    field.field_type = line.field_type;
    field.length = line.length;
    definition.fields.push_back(field);
    definition.auto_numbers.push_back(0);
  }
  for (const auto& index : *index_lines)
    definition.indexes.push_back({index.name, index.option, index.key_fields});
  return definition;
}

int16_t CardFile::Create(const std::string& path) {
  isam::FileDefinition definition = CardFileDefinition();
  // Refuses before the engine is given the path, so a bad layout creates nothing.
  if (definition.fields.empty()) return isam::kStatusBadFields;
  int32_t block_size = definition.block_size;
  int32_t initial_size = app::kCardInitialSize;
  int16_t slot = 0;
  const int16_t status =
      isam::IsamCreateDatabase(path, block_size, initial_size, definition.fields,
                               app::kCardIndexCapacity, definition.indexes, slot);
  if (status == 0) slot_ = slot;
  return status;
}

// Call it with no file open: on success slot_ is overwritten without closing the file it stood
// for. On failure slot_ keeps its value.
int16_t CardFile::Open(const std::string& path) {
  int16_t slot = 0;
  const int16_t status = isam::IsamOpen(path, slot);
  if (status == 0) slot_ = slot;
  return status;
}

int16_t CardFile::OpenReadOnly(const std::string& path) {
  int16_t slot = 0;
  const int16_t status = isam::IsamOpenReadOnly(path, slot);
  if (status == 0) slot_ = slot;
  return status;
}

int16_t CardFile::Close() {
  if (!is_open()) return 0;
  const int16_t status = isam::IsamClose(slot_);
  // After a failed close the slot is kept, so Close can be tried again, at the latest by the
  // destructor.
  if (status == 0) slot_ = 0;
  return status;
}

int16_t CardFile::SelectIdIndex(bool by_id) {
  return isam::IsamSelectIndex(slot_, by_id ? std::string(app::kCardIndexName) : std::string());
}

int16_t CardFile::First() {
  return isam::IsamFirst(slot_);
}

int16_t CardFile::Next() {
  return isam::IsamNext(slot_);
}

// The array reference fixes the length at compile time. No terminator is passed, so a short id has
// to be padded as in the record, "AB" with four blanks.
int16_t CardFile::FindId(const char (&id)[app::kCardIdLength], bool at_or_after) {
  return isam::IsamFind(slot_, id, at_or_after ? 1 : 0);
}

bool CardFile::OnCard() const {
  // Address 0 means that there is no current record.
  return isam::IsamCurrentRecord(slot_) != 0;
}

int16_t CardFile::Read(app::CardRecord& record) {
  return isam::IsamRead(slot_, &record, kToolLockMode);
}

// The caller provides room for count records; read and step_failed are filled in by the engine.
int16_t CardFile::ReadMany(app::CardRecord* records, int32_t count, int32_t& read,
                           bool& step_failed) {
  return isam::IsamReadMany(slot_, records, count, kToolLockMode, read, nullptr, &step_failed);
}

int16_t CardFile::Add(app::CardRecord& record) {
  return isam::IsamAdd(slot_, &record, kToolLockMode);
}

int16_t CardFile::Update(app::CardRecord& record) {
  return isam::IsamUpdate(slot_, &record, kToolLockMode);
}

int16_t CardFile::Delete() {
  return isam::IsamDelete(slot_);
}

int32_t CardFile::RecordCount() {
  return isam::IsamRecordCount(slot_);
}

int32_t CardFile::CurrentAddress() const {
  return isam::IsamCurrentRecord(slot_);
}

int16_t CardFile::Goto(int32_t address) {
  return isam::IsamGoto(slot_, address);
}

// The object keeps no note of a batch, and Close neither commits nor rolls back, so the caller has
// to end what it begins.
int16_t CardFile::BatchBegin() {
  return isam::IsamBatchBegin(slot_);
}

int16_t CardFile::BatchCommit() {
  return isam::IsamBatchCommit(slot_);
}

int16_t CardFile::BatchRollBack() {
  return isam::IsamBatchRollBack(slot_);
}

}  // namespace cardora::tools
