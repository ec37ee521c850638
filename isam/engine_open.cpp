// Engine start-up, open and close.

#include <algorithm>
#include <cstring>

#include "isam/core/engine_state.h"
#include "isam/core/file_change.h"
#include "isam/core/file_context.h"
#include "isam/core/file_layout.h"
#include "isam/core/presence_mark.h"
#include "isam/core/soft_locks.h"
#include "isam/core/status_codes.h"
#include "isam/isam.h"
#include "isam/services/file_services.h"
#include "isam/services/lock_wait.h"
#include "isam/services/memory_services.h"
#include "isam/services/range_locks.h"
#include "isam/services/services.h"
#include "isam/unpublished_file.h"

namespace cardora::isam {

using namespace core;
namespace {

constexpr int32_t kHeaderBytes = static_cast<int32_t>(file_header::kHeaderBytes);

// Frees the engine's two work buffers. Only the engine's own memory blocks
// are given back: the toolkit takes its screen-save areas from the same
// memory services.
void FreeWorkBuffers() {
  EngineGlobals& engine = Engine();
  if (engine.block_buffer != 0) services::MemFree(engine.block_buffer);
  if (engine.slot_map != 0) services::MemFree(engine.slot_map);
  engine.block_buffer = 0;
  engine.slot_map = 0;
}

// No file is open and nothing of one is current: no slot, file, cursor,
// index or fields.
void OpenFilesForget(EngineGlobals& engine) {
  engine.open_count = 0;
  engine.current_slot = 0;
  engine.file_state = FileState();
  engine.cursor_state = CursorState();
  engine.index_name.clear();
  engine.index_params = IndexParams();
  engine.fields.clear();
  engine.index_names.clear();
}

// The engine stops after its last slot was closed: memory and locks are
// given back; the slot count is remembered for the next start.
void EngineStop() {
  EngineGlobals& engine = Engine();
  FreeWorkBuffers();
  services::RangeUnlockAll();
  engine.engine_state = kEngineStopped;
  engine.slots.clear();
  OpenFilesForget(engine);
}

std::string TagOf(const std::string& text) {
  return text.substr(0, std::min(text.size(), kFileTagMaximum));
}

// The stored tag: the 64 bytes from offset 16 up to the first zero byte.
std::string StoredTag(const uint8_t* header) {
  const char* tag = reinterpret_cast<const char*>(header + file_header::kFileTag);
  std::size_t length = 0;
  while (length < file_header::kFileTagLength && tag[length] != '\0')
    ++length;
  return std::string(tag, length);
}

// Whether the header's sizes are ones this engine can work with; a header
// with others is damaged and is refused before anything is written.
bool HeaderSizesValid(const uint8_t* header) {
  const int32_t block_size = ReadLong(header, file_header::kBlockSize);
  const int32_t record_length = ReadLong(header, file_header::kRecordLength);
  if (block_size < kInitialBlockSize || block_size > kLargestBlockSize ||
      block_size % kBlockSizeUnit != 0) {
    return false;
  }
  // At least one slot fits a data block; compared so that no record length
  // makes the slot size overflow.
  constexpr auto kOverhead = static_cast<int32_t>(data_block::kSlots + record_slot::kHeaderSize);
  return record_length >= 0 && record_length <= block_size - kOverhead;
}

// What an open found, for the slot it claims once the header is written.
struct Opened {
  FileState state;
  int16_t slot = 0;
};

// The status of taking the header's range for open and close: a lock that
// was not obtained is -8; a hot journal that could not be rolled back says
// why.
int16_t HeaderHoldStatus(const HeaderHold& hold) {
  return hold.lock_refused() ? kStatusLockFailed : hold.status();
}

// Open, from the moment the file is open and its header locked: reads and
// checks the header and counts this program as an opener (a program that
// only reads is not counted: it writes nothing).
int16_t OpenLockedFile(int16_t wanted_slot, bool read_only, Opened& opened) {
  EngineGlobals& engine = Engine();
  uint8_t* header = BlockBuffer();
  if (header == nullptr) return kStatusNoRecord;

  const int32_t length = services::FileLength(engine.file_state.handle);
  if (length == -1 && services::LastError() != kStatusOk) return services::LastError();
  // Decided under the header lock from the length alone: another program may
  // have made the file and written its header since we looked for it.
  const bool empty = length == 0;
  if (!empty && static_cast<uint32_t>(length) < static_cast<uint32_t>(kHeaderBytes)) {
    return kStatusCannotOpen;
  }
  // An empty file is made a database by its first open, which a reader
  // cannot do.
  if (empty && read_only) return kStatusCannotOpen;

  if (empty) {
    std::memset(header, 0, file_header::kHeaderBytes);
    WriteLong(header, file_header::kBlockSize, kInitialBlockSize);
    const std::string tag = TagOf(engine.file_tag);
    std::memcpy(header + file_header::kFileTag, tag.data(), tag.size());
    int16_t status = FileWriteAt(0, header, kHeaderBytes);
    if (status == kStatusOk) status = services::FileCommit(engine.file_state.handle);
    if (status != kStatusOk) return status;
  }

  int16_t status = FileReadAt(0, header, kHeaderBytes);
  if (status != kStatusOk) return status;
  if (ReadWord(header, file_header::kBlockType) != 0 ||
      ReadLong(header, file_header::kReserved0) != 0) {
    return kStatusWrongBlockType;
  }
  if (engine.file_tag != " " &&
      TrimTrailing(StoredTag(header)) != TrimTrailing(TagOf(engine.file_tag))) {
    return kStatusWrongTag;
  }
  if (!HeaderSizesValid(header)) return kStatusWrongBlockType;

  FileState state;
  state.handle = engine.file_state.handle;
  state.block_size = ReadLong(header, file_header::kBlockSize);
  state.record_length = ReadLong(header, file_header::kRecordLength);
  state.variable_tail = ReadWord(header, file_header::kVariableTail);
  state.node_capacity = ReadLong(header, file_header::kDupGroupsPerBlock);
  state.beginning_of_file = kTrue;
  state.end_of_file = kTrue;
  int16_t open_count = ReadWord(header, file_header::kOpenCount);

  // The buffers grow before the header is changed, so that a failure here
  // leaves the file as it was.
  status = BufferEnsure(engine.block_buffer, state.block_size, services::kMemoryAny);
  if (status == kStatusOk) {
    status = BufferEnsure(engine.slot_map, std::max(state.record_length, 1),
                          services::kMemoryConventional);
  }
  if (status != kStatusOk) return status;

  int16_t slot = wanted_slot;
  if (slot <= 0) {
    for (int16_t candidate = 1; candidate <= engine.max_files; ++candidate) {
      if (!SlotOf(candidate)->IsOpen()) {
        slot = candidate;
        break;
      }
    }
    if (slot <= 0) return kStatusNoFreeSlot;
  }

  if (!read_only) {
    open_count =
        open_count < 0 ? 1 : static_cast<int16_t>(std::min<int32_t>(open_count + 1, 32767));
    status = WriteWordAt(file_header::kOpenCount, open_count);
    if (status != kStatusOk) return status;
  }
  opened.state = state;
  opened.slot = slot;
  return kStatusOk;
}

// The slot becomes the file's once its header says it is open.
void SlotClaim(const std::string& file_name, const Opened& opened) {
  EngineGlobals& engine = Engine();
  SlotTable& table = *SlotOf(opened.slot);
  table = SlotTable();
  table.file_state = FileState().ToBytes();
  WriteWord(table.file_state.data(), FileState::kHandleOffset, opened.state.handle);
  table.file_name = file_name;
  ++engine.open_count;
  engine.current_slot = opened.slot;
  engine.file_state = opened.state;
  engine.cursor_state = CursorState();
  engine.landing = Landing();
  engine.index_name.clear();
  ChangesSlotSet(opened.state.handle, opened.slot);
}

}  // namespace

int16_t IsamInit(int16_t slot_count) {
  if (slot_count < 1) return kStatusNoRecord;
  EngineGlobals& engine = Engine();
  services::ServiceInit();
  if (engine.engine_state == kEngineStarted || engine.engine_state == kEngineStopped) {
    if (engine.engine_state == kEngineStarted) IsamCloseAll();
    // A slot whose close failed still holds its file: the restart forgets
    // the slot, so its handle goes too.
    for (const SlotTable& table : engine.slots) {
      if (!table.IsOpen()) continue;
      const int16_t handle = FileState::FromBytes(table.file_state).handle;
      ChangesDetach(handle);
      services::FileClose(handle);
    }
    FreeWorkBuffers();
  } else if (engine.file_tag.empty()) {
    engine.file_tag = kVersionBanner;
  }

  engine.max_files = slot_count;
  engine.slots.assign(static_cast<std::size_t>(slot_count) + 1, SlotTable());
  OpenFilesForget(engine);
  services::LockWaitReset();

  int16_t status = kStatusOk;
  int32_t size = kHeaderBytes;
  int16_t kind = services::kMemoryAny;
  engine.block_buffer = services::MemAlloc(size, kind);
  if (engine.block_buffer == 0) {
    status = services::LastError();
  } else {
    size = kHeaderBytes;
    kind = services::kMemoryConventional;
    engine.slot_map = services::MemAlloc(size, kind);
    if (engine.slot_map == 0) {
      status = services::LastError();
      FreeWorkBuffers();
    }
  }
  if (status == kStatusOk && engine.block_buffer == 0) status = services::kStatusBadArgument;
  engine.engine_state = status == kStatusOk ? kEngineStarted : kEngineNeverStarted;
  return status;
}

int16_t IsamAutoInit() {
  const EngineGlobals& engine = Engine();
  const bool ever_started = engine.engine_state != kEngineNeverStarted && engine.max_files > 0;
  return IsamInit(ever_started ? engine.max_files : kDefaultSlotCount);
}

int16_t IsamSetTag(const std::string& text) {
  EngineGlobals& engine = Engine();
  if (!engine.file_tag.empty()) return -1;
  engine.file_tag = TagOf(text);
  return kStatusOk;
}

std::string IsamVersionBanner() {
  return kVersionBanner;
}

namespace {

// How often an open tries again when the file it opened was put out of its
// name before the open held it (a compaction puts a new file in its place).
constexpr int kReopenAttempts = 64;

// The open of one file under its name, up to the claim of a slot: the file
// is opened, its presence mark and header lock taken, and the descriptor
// checked against the name (replaced: another file has the name now, and the
// caller opens it anew); then the header is read and checked. On any
// failure, and when replaced, the handle is closed again.
int16_t OpenOnce(const std::string& file_name, int16_t wanted_slot, bool journaled, bool read_only,
                 Opened& opened, bool& replaced) {
  EngineGlobals& engine = Engine();
  replaced = false;
  const int16_t sharing =
      services::LockModeGet() > 0 ? services::kShareDenyNone : services::kShareCompatibility;
  int16_t handle = 0;
  int16_t status = read_only ? services::FileOpenReadOnly(file_name, handle)
                             : services::FileOpen(file_name, sharing, handle);
  if (status == services::kStatusBadArgument) return kStatusCannotOpen;
  if (status != kStatusOk) return status;

  engine.current_slot = 0;
  engine.file_state = FileState();
  engine.file_state.handle = handle;
  ChangesAttach(handle, file_name, journaled);
  status = PresenceMarkTake(handle);
  if (status == kStatusLockWaitOver) status = kStatusLockFailed;
  if (status == kStatusOk) {
    // The name is checked while the file is held, before the first hold
    // looks for a journal beside it: a journal there may belong to the file
    // that took the name since.
    status = services::IsamLockRange(handle, 0, kHeaderBytes, kWaitForever);
    if (status != kStatusOk) status = kStatusLockFailed;
  }
  if (status == kStatusOk) {
    bool same = false;
    status = services::FileStillNamed(handle, file_name, same);
    replaced = status == kStatusOk && !same;
    if (status == kStatusOk && !replaced) {
      HeaderHold hold(kWaitForever, kHeaderBytes);
      status = HeaderHoldStatus(hold);
      if (status == kStatusOk) status = OpenLockedFile(wanted_slot, read_only, opened);
      status = hold.Finish(status);
    }
    services::IsamUnlockRange(handle, 0, kHeaderBytes);
  }
  if (status != kStatusOk || replaced) {
    ChangesDetach(handle);
    services::FileClose(handle);
  }
  return status;
}

// IsamOpen, with the file followed as the journal says (journaled false: a
// file that no other program can see yet), for reading and writing or for
// reading only.
int16_t OpenFile(const std::string& file_name, int16_t& slot, bool journaled, bool read_only) {
  EngineGlobals& engine = Engine();
  if (engine.engine_state == kEngineNeverStarted) {
    const int16_t status = IsamAutoInit();
    if (status != kStatusOk) return status;
  } else if (engine.engine_state == kEngineStopped) {
    const int16_t status = IsamInit(engine.max_files);
    if (status != kStatusOk) return status;
  }
  if (engine.open_count >= engine.max_files) return kStatusNoFreeSlot;
  if (slot > engine.max_files || (slot > 0 && SlotOf(slot)->IsOpen())) return kStatusBadSlot;
  if (file_name.empty()) return kStatusCannotOpen;

  // The working context belongs to the file being opened from here on; a
  // failed open gives it back to the slot that was current before.
  const int16_t previous_slot = engine.current_slot;
  const FileState previous_state = engine.file_state;
  const CursorState previous_cursor = engine.cursor_state;
  const int16_t wanted_slot = slot;

  Opened opened;
  int16_t status = kStatusOk;
  bool replaced = true;
  for (int attempt = 0; replaced && status == kStatusOk; ++attempt) {
    status = attempt < kReopenAttempts
                 ? OpenOnce(file_name, slot, journaled, read_only, opened, replaced)
                 : kStatusCannotOpen;
  }
  if (status != kStatusOk) {
    engine.file_state = previous_state;
    engine.cursor_state = previous_cursor;
    engine.current_slot = previous_slot;
    slot = wanted_slot;
    return status;
  }
  SlotClaim(file_name, opened);
  slot = opened.slot;
  FileSave();
  status = IsamSelectIndex(slot, "");
  if (status != kStatusOk) {
    // A file whose records cannot be walked is not left open half-way.
    const int16_t opened_slot = slot;
    IsamClose(opened_slot);
    slot = wanted_slot;
  }
  return status;
}

}  // namespace

int16_t IsamOpen(const std::string& file_name, int16_t& slot) {
  return OpenFile(file_name, slot, true, false);
}

int16_t IsamOpenReadOnly(const std::string& file_name, int16_t& slot) {
  return OpenFile(file_name, slot, true, true);
}

int16_t OpenUnpublished(const std::string& file_name, int16_t& slot) {
  return OpenFile(file_name, slot, false, false);
}

int16_t IsamClose(int16_t slot) {
  EngineGlobals& engine = Engine();
  int16_t status = FileSelect(slot, "", false, false);
  if (status != kStatusOk) return status;
  // A batch that was not committed ends with the file: it is rolled back.
  if (ChangeBatchOpen()) IsamBatchRollBack(slot);
  IsamSelectIndex(slot, "");
  IsamUnlockAll(slot);
  status = FileSelect(slot, "", false, false);
  if (status != kStatusOk) return status;

  // A program that only reads was never counted as an opener.
  if (!services::FileIsReadOnly(engine.file_state.handle)) {
    HeaderHold hold(kWaitForever, kHeaderBytes);
    status = HeaderHoldStatus(hold);
    if (status != kStatusOk) return status;
    int16_t open_count = 0;
    status = ReadWordAt(file_header::kOpenCount, open_count);
    if (status == kStatusOk) {
      status = WriteWordAt(file_header::kOpenCount, std::max<int32_t>(open_count - 1, 0));
    }
    status = hold.Finish(status);
  }
  if (status != kStatusOk) return status;
  ChangesDetach(engine.file_state.handle);
  services::FileClose(engine.file_state.handle);

  SlotTable& table = *SlotOf(slot);
  table = SlotTable();
  --engine.open_count;
  engine.current_slot = 0;
  engine.file_state = FileState();
  engine.cursor_state = CursorState();
  engine.index_name.clear();
  if (engine.open_count <= 0) EngineStop();
  return kStatusOk;
}

void IsamCloseAll() {
  EngineGlobals& engine = Engine();
  if (engine.engine_state != kEngineStarted) return;
  const int16_t slots = engine.max_files;
  for (int16_t slot = 1; slot <= slots && engine.open_count > 0; ++slot) {
    const SlotTable* table = SlotOf(slot);
    if (table != nullptr && table->IsOpen()) IsamClose(slot);
  }
}

int16_t IsamUnlockAll(int16_t slot) {
  const int16_t status = FileSelect(slot, "", false, false);
  if (status != kStatusOk) return status;
  // Soft locks change under block 0's range like everything else, so that
  // no change of another program is under way meanwhile.
  HeaderHold hold;
  if (hold.status() != kStatusOk) return hold.status();
  return hold.Finish(SoftUnlockAll());
}

}  // namespace cardora::isam
