// Care of whole files: a copy taken while other programs use the file, the
// file made again without the room of its deleted records, and the records
// of a damaged file saved into a new one.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "isam/core/engine_state.h"
#include "isam/core/file_change.h"
#include "isam/core/file_context.h"
#include "isam/core/file_layout.h"
#include "isam/core/integrity_check.h"
#include "isam/core/presence_mark.h"
#include "isam/core/record_slots.h"
#include "isam/core/rollback_journal.h"
#include "isam/core/status_codes.h"
#include "isam/file_description.h"
#include "isam/isam.h"
#include "isam/services/crc32.h"
#include "isam/services/file_services.h"
#include "isam/services/services.h"
#include "isam/unpublished_file.h"
#include "platform/host/dos_errors.h"

namespace cardora::isam {

using namespace core;
namespace {

// Bytes moved by one transfer of a copy.
constexpr int32_t kCopyPiece = 32768;

// A slot that is closed on every way out.
class OpenSlot {
 public:
  explicit OpenSlot(int16_t slot = 0) : slot_(slot) {}
  ~OpenSlot() { Close(); }
  OpenSlot(const OpenSlot&) = delete;
  OpenSlot& operator=(const OpenSlot&) = delete;
  int16_t slot() const { return slot_; }
  int16_t& slot_reference() { return slot_; }
  int16_t Close() {
    if (slot_ <= 0) return kStatusOk;
    const int16_t status = IsamClose(slot_);
    slot_ = 0;
    return status;
  }

 private:
  int16_t slot_;
};

// A file made under a private name, deleted on every way out unless it was
// given its name.
class PrivateFile {
 public:
  explicit PrivateFile(std::string name = {}) : name_(std::move(name)) {}
  ~PrivateFile() {
    if (!name_.empty()) services::FileDelete(name_);
  }
  PrivateFile(const PrivateFile&) = delete;
  PrivateFile& operator=(const PrivateFile&) = delete;
  void Set(std::string name) { name_ = std::move(name); }
  const std::string& name() const { return name_; }
  void Kept() { name_.clear(); }

 private:
  std::string name_;
};

// A handle of the file services, closed on every way out.
class OpenHandle {
 public:
  OpenHandle() = default;
  ~OpenHandle() {
    if (handle_ > 0) services::FileClose(handle_);
  }
  OpenHandle(const OpenHandle&) = delete;
  OpenHandle& operator=(const OpenHandle&) = delete;
  int16_t& handle() { return handle_; }
  int16_t Close() {
    const int16_t status = handle_ > 0 ? services::FileClose(handle_) : kStatusOk;
    handle_ = 0;
    return status;
  }

 private:
  int16_t handle_ = 0;
};

int16_t SlotHandle(int16_t slot) {
  return IsamFileHandle(slot);
}

// Reads count bytes at position of a services handle; count says how many
// came (fewer at the end of the file).
int16_t ReadAtHandle(int16_t handle, int64_t position, void* buffer, int32_t& count) {
  const int16_t status =
      services::FileReadAt(handle, static_cast<int32_t>(position), buffer, count);
  return status == services::kStatusShortTransfer ? kStatusOk : status;
}

// The new file in slot: its auto-number counters set (the higher of the
// definition's and the highest number its records hold) and, when given,
// the tag of the file it was made from; forced to disk and closed; then
// checked, and its records counted against the expected number.
int16_t FinishNewFile(OpenSlot& made, const std::vector<FieldDef>& fields,
                      const std::vector<int32_t>& counters, const std::vector<uint8_t>* tag,
                      FileCareReport& report) {
  const std::string name = SlotOf(made.slot())->file_name;
  int16_t status = FileSelect(made.slot(), "", false, true);
  if (status != kStatusOk) return status;
  {
    HeaderHold hold;
    status = hold.status();
    for (std::size_t i = 0; status == kStatusOk && i < fields.size() && i < counters.size(); ++i) {
      if (fields[i].field_type != kFieldTypeAutoNumber) continue;
      const int32_t stored = Engine().fields[i].auto_number;
      if (counters[i] > stored) status = AutoNumberSet(fields[i].name, counters[i]);
    }
    if (status == kStatusOk && tag != nullptr) {
      status = FileWriteAt(file_header::kFileTag, tag->data(), static_cast<int32_t>(tag->size()));
    }
    status = hold.Finish(status);
  }
  if (status == kStatusOk) status = services::FileCommit(SlotHandle(made.slot()));
  const int16_t closed = made.Close();
  if (status == kStatusOk) status = closed;
  if (status != kStatusOk) return status;

  status = IntegrityCheck(name, report.check);
  if (status != kStatusOk) return status;
  if (!report.check.Clean() || report.check.recordCount != report.records) {
    if (report.check.Clean()) {
      report.check.findings.push_back(
          {0,
           "the new file holds " + std::to_string(report.check.recordCount) + " records, not the " +
               std::to_string(report.records) + " put into it",
           IntegrityArea::kSpace, ""});
    }
    return kStatusCopyNotSound;
  }
  int16_t handle = 0;
  if (services::FileOpenReadOnly(name, handle) == kStatusOk) {
    report.size_after = static_cast<uint32_t>(services::FileLength(handle));
    services::FileClose(handle);
  }
  return kStatusOk;
}

// The highest numbers the auto-number fields of a record hold.
void NoteAutoNumbers(const std::vector<FieldDef>& fields, const uint8_t* record,
                     std::vector<int32_t>& highest) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].field_type != kFieldTypeAutoNumber) continue;
    highest[i] = std::max(highest[i], ReadLong(record, static_cast<std::size_t>(fields[i].offset)));
  }
}

int16_t ForceDirectoryOf(const std::string& name) {
  return DurabilityLevel() == kDurabilityFull ? services::DirectoryCommit(name) : kStatusOk;
}

}  // namespace

int16_t IsamBackup(const std::string& file_name, const std::string& copy_name,
                   FileCareReport& report) {
  report = FileCareReport{};
  OpenSlot source;
  int16_t status = IsamOpenReadOnly(file_name, source.slot_reference());
  if (status != kStatusOk) return status;
  const int16_t handle = SlotHandle(source.slot());
  bool same = false;
  if (services::FileStillNamed(handle, copy_name, same) == kStatusOk && same) {
    return kStatusNoRecord;
  }
  PrivateFile made(UnpublishedName(copy_name));
  OpenHandle copy;
  status = services::FileCreateNew(made.name(), handle, copy.handle());
  if (status == platform::host::kDosFileExists) return kStatusFileExists;
  if (status != kStatusOk) {
    made.Kept();  // nothing was made
    return status;
  }
  status = FileSelect(source.slot(), "", false, false);
  if (status != kStatusOk) return status;
  {
    // As a reader: no change of another program is under way, nor begins,
    // while the bytes are copied.
    HeaderHold hold;
    status = hold.status() == kStatusLockWaitOver ? kStatusLockFailed : hold.status();
    int64_t length = 0;
    if (status == kStatusOk) {
      length = static_cast<uint32_t>(services::FileLength(handle));
      report.size_before = length;
    }
    std::vector<uint8_t> piece(kCopyPiece);
    for (int64_t at = 0; status == kStatusOk && at < length; at += kCopyPiece) {
      const auto count = static_cast<int32_t>(std::min<int64_t>(kCopyPiece, length - at));
      status = FileReadAt(at, piece.data(), count);
      if (status == kStatusOk)
        status = DatabaseWriteAt(copy.handle(), static_cast<uint32_t>(at), piece.data(), count);
    }
    status = hold.Finish(status);
  }
  if (status == kStatusOk) status = services::FileCommit(copy.handle());
  const int16_t closed = copy.Close();
  if (status == kStatusOk) status = closed;
  const int16_t source_closed = source.Close();
  if (status == kStatusOk) status = source_closed;
  if (status != kStatusOk) return status;

  status = IntegrityCheck(made.name(), report.check);
  if (status != kStatusOk) return status;
  report.records = report.check.recordCount;
  report.size_after = report.size_before;
  if (!report.check.Clean()) return kStatusCopyNotSound;
  status = services::FileRenameOver(made.name(), copy_name);
  if (status != kStatusOk) return status;
  made.Kept();
  return ForceDirectoryOf(copy_name);
}

int16_t IsamCompact(const std::string& file_name, FileCareReport& report) {
  report = FileCareReport{};
  OpenSlot old_file;
  int16_t status = IsamOpen(file_name, old_file.slot_reference());
  if (status != kStatusOk) return status;
  const int16_t old_handle = SlotHandle(old_file.slot());
  std::vector<uint8_t> tag(file_header::kFileTagLength);
  int16_t open_count = 0;
  status = FileSelect(old_file.slot(), "", false, false);
  if (status != kStatusOk) return status;
  {
    HeaderHold hold;
    status = hold.status();
    if (status == kStatusOk) status = ReadWordAt(file_header::kOpenCount, open_count);
    if (status == kStatusOk) {
      status = FileReadAt(file_header::kFileTag, tag.data(), static_cast<int32_t>(tag.size()));
    }
    status = hold.Finish(status);
  }
  if (status != kStatusOk) return status;
  // From here on no other program has the file open, nor opens it: every
  // open waits for the mark.
  status = PresenceMarkTakeAlone(old_handle, open_count);
  if (status != kStatusOk) return status;

  DatabaseInfo info;
  FileDefinition definition;
  if (InspectDatabase(file_name, false, info) || DefinitionOf(info, definition)) {
    return kStatusBadFields;
  }
  report.size_before = info.file_size;
  int32_t block_size = definition.block_size;
  int32_t initial_size = 0;
  OpenSlot made;
  const auto index_capacity =
      static_cast<int16_t>(std::max<std::size_t>(definition.indexes.size(), 1));
  status = CreateUnpublished(file_name, block_size, initial_size, definition.fields, index_capacity,
                             definition.indexes, made.slot_reference());
  if (status != kStatusOk) return status;
  PrivateFile made_file(SlotOf(made.slot())->file_name);
  if (block_size != definition.block_size) return kStatusNoBlockSize;

  // The records in their physical order.
  std::vector<uint8_t> record(static_cast<std::size_t>(std::max(info.record_length, 1)));
  std::vector<int32_t> counters = definition.auto_numbers;
  counters.resize(definition.fields.size(), 0);
  status = IsamFirst(old_file.slot());
  while (status == kStatusOk && IsamCurrentRecord(old_file.slot()) != 0) {
    status = IsamRead(old_file.slot(), record.data(), 1);
    if (status == kStatusOk) status = IsamAdd(made.slot(), record.data(), 1);
    if (status == kStatusOk) {
      ++report.records;
      NoteAutoNumbers(definition.fields, record.data(), counters);
      status = IsamNext(old_file.slot());
    }
  }
  if (status == kStatusOk) {
    status = FinishNewFile(made, definition.fields, counters, &tag, report);
  }
  if (status != kStatusOk) return status;

  // The old file keeps a second name (its journal follows it there), and the
  // new one takes the name in one step.
  const std::string kept = file_name + ".bak";
  PrivateFile kept_link(UnpublishedName(kept));
  status = services::FileLinkNew(file_name, kept_link.name());
  if (status != kStatusOk) {
    kept_link.Kept();
    return status;
  }
  status = services::FileRenameOver(kept_link.name(), kept);
  if (status != kStatusOk) return status;
  kept_link.Kept();
  ChangesRename(old_handle, kept, true);
  status = services::FileRenameOver(made_file.name(), file_name);
  if (status != kStatusOk) return status;
  made_file.Kept();
  status = ForceDirectoryOf(file_name);
  // The old file's close lets the programs that wait for it go on: they find
  // the new file under the name.
  const int16_t closed = old_file.Close();
  return status != kStatusOk ? status : closed;
}

int16_t IsamRepair(const std::string& damaged_name, const std::string& new_name,
                   const FileDefinition& definition, FileCareReport& report) {
  report = FileCareReport{};
  if (services::FileExists(new_name) != 0 || services::DirectoryExists(new_name) != 0) {
    return kStatusFileExists;
  }
  std::vector<FieldDef> fields = definition.fields;
  int64_t record_length = 0;
  for (FieldDef& field : fields) {
    const int32_t implied = ImpliedFieldLength(field.field_type);
    if (implied >= 0) field.length = implied;
    field.offset = static_cast<int32_t>(record_length);
    record_length += field.length;
  }
  const auto index_capacity =
      static_cast<int16_t>(std::max<std::size_t>(definition.indexes.size(), 1));
  // A block size asked for as IsamCreate takes it is the one it chooses.
  const int32_t block_size =
      definition.block_size > 0 && definition.block_size % kBlockSizeUnit == 0
          ? definition.block_size
          : BlockSizeChoose(static_cast<int32_t>(std::min<int64_t>(record_length, INT32_MAX)),
                            static_cast<int32_t>(fields.size()), index_capacity,
                            definition.block_size);
  const int64_t slot_size = record_length + record_slot::kHeaderSize;
  if (fields.empty() || record_length <= 0 || block_size < kInitialBlockSize ||
      block_size > kLargestBlockSize || block_size % kBlockSizeUnit != 0 ||
      slot_size > block_size - static_cast<int64_t>(data_block::kSlots)) {
    return kStatusNoRecord;
  }

  OpenHandle damaged;
  int16_t status = services::FileOpenReadOnly(damaged_name, damaged.handle());
  if (status == services::kStatusBadArgument) return kStatusCannotOpen;
  if (status != kStatusOk) return status;
  // As a reader of a file that other programs may still have open: the
  // header's lock keeps their changes out while it is read.
  status = services::IsamLockRange(damaged.handle(), 0, file_header::kHeaderBytes, kWaitForever);
  if (status != kStatusOk) return kStatusLockFailed;
  struct Unlock {
    int16_t handle;
    ~Unlock() { services::IsamUnlockRange(handle, 0, file_header::kHeaderBytes); }
  } unlock{damaged.handle()};
  if (JournalHoldsChange(services::FileResolvedName(damaged_name))) return kStatusHotJournal;
  const int64_t length = static_cast<uint32_t>(services::FileLength(damaged.handle()));
  report.size_before = length;
  if (length < block_size * 2) return kStatusCannotOpen;

  // What the damaged header counts, when it is one.
  int32_t counted = -1;
  {
    uint8_t header[file_header::kHeaderBytes] = {};
    int32_t count = static_cast<int32_t>(sizeof header);
    if (ReadAtHandle(damaged.handle(), 0, header, count) == kStatusOk &&
        count == static_cast<int32_t>(sizeof header) &&
        ReadWord(header, file_header::kBlockType) == kBlockHeader &&
        ReadLong(header, file_header::kReserved0) == 0) {
      counted = ReadLong(header, file_header::kRecordCount);
    }
  }

  int32_t made_block_size = block_size;
  int32_t initial_size = 0;
  OpenSlot made;
  status = CreateUnpublished(new_name, made_block_size, initial_size, fields, index_capacity,
                             definition.indexes, made.slot_reference());
  if (status != kStatusOk) return status;
  PrivateFile made_file(SlotOf(made.slot())->file_name);

  std::vector<int32_t> counters = definition.auto_numbers;
  counters.resize(fields.size(), 0);
  const auto record_bytes = static_cast<std::size_t>(record_length);
  const auto slots = static_cast<int32_t>((block_size - data_block::kSlots) / slot_size);
  std::vector<uint8_t> block(static_cast<std::size_t>(block_size));
  std::vector<uint8_t> record(record_bytes);
  int32_t damaged_slots = 0;
  int32_t refused = 0;
  for (int64_t number = 1; status == kStatusOk && number * block_size < length; ++number) {
    int32_t got = block_size;
    status = ReadAtHandle(damaged.handle(), number * block_size, block.data(), got);
    if (status != kStatusOk) break;
    // Slots are looked for in every block, and a record is known by its
    // CRC-32 alone: a damaged type word or slot header does not lose the
    // records whose bytes are intact. A free slot is all zero after its
    // marks. A data block's slot in use whose CRC-32 does not match is a
    // record lost.
    const bool data_block = ReadWord(block.data(), data_block::kType) == kBlockData;
    for (int32_t i = 0; status == kStatusOk && i < slots; ++i) {
      const auto at = static_cast<std::size_t>(SlotOffset(i, static_cast<int32_t>(record_length)));
      if (at + static_cast<std::size_t>(slot_size) > static_cast<std::size_t>(got)) break;
      const uint8_t* slot = block.data() + at;
      const uint8_t* data = slot + record_slot::kData;
      const auto stored = static_cast<uint32_t>(ReadLong(slot, record_slot::kCrc));
      const bool zero = stored == 0 && std::all_of(data, data + record_bytes,
                                                   [](uint8_t byte) { return byte == 0; });
      if (zero) continue;
      uint32_t crc = 0;
      services::Crc32Update(data, static_cast<int32_t>(record_bytes), crc);
      if (crc != stored) {
        const bool in_use = ReadLong(slot, record_slot::kNextFree) == 0 &&
                            ReadWord(slot, record_slot::kReserved6) == 0 &&
                            ReadLong(slot, record_slot::kReserved8) == 0;
        damaged_slots += data_block && in_use ? 1 : 0;
        continue;
      }
      std::copy(data, data + record_bytes, record.begin());
      status = IsamAdd(made.slot(), record.data(), 1);
      if (status == kStatusDuplicateKey) {
        ++refused;
        status = kStatusOk;
        continue;
      }
      if (status == kStatusOk) {
        ++report.records;
        NoteAutoNumbers(fields, data, counters);
      }
    }
  }
  if (status != kStatusOk) return status;
  status = FinishNewFile(made, fields, counters, nullptr, report);
  if (status != kStatusOk) return status;
  report.records_lost =
      std::max(counted >= 0 ? counted - report.records : 0, damaged_slots + refused);
  status = services::FileRenameNew(made_file.name(), new_name);
  if (status == platform::host::kDosFileExists) return kStatusFileExists;
  if (status != kStatusOk) return status;
  made_file.Kept();
  return ForceDirectoryOf(new_name);
}

}  // namespace cardora::isam
