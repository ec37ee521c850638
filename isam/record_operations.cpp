// Adding, updating, reading and deleting records, and releasing one soft
// lock.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "isam/core/engine_state.h"
#include "isam/core/file_change.h"
#include "isam/core/file_context.h"
#include "isam/core/file_layout.h"
#include "isam/core/index_keys.h"
#include "isam/core/record_slots.h"
#include "isam/core/record_soft_locks.h"
#include "isam/core/status_codes.h"
#include "isam/cursor_landing.h"
#include "isam/isam.h"
#include "isam/record_reading.h"
#include "isam/services/crc32.h"
#include "isam/services/lock_wait.h"
#include "isam/services/services.h"
#include "isam/services/typed_compare.h"

namespace cardora::isam {

using namespace core;
namespace {

uint32_t CrcOf(const uint8_t* data) {
  uint32_t crc = 0;
  services::Crc32Update(data, RecordLength(), crc);
  return crc;
}

std::string CurrentIndexOf(int16_t slot) {
  const SlotTable* table = SlotOf(slot);
  return table != nullptr ? CursorState::FromBytes(table->cursor_state).IndexName() : std::string();
}

// The working state after the record at address became current by a write
// or a read by address: no key position is remembered for it.
void MakeCurrent(int32_t address, uint32_t crc) {
  FileState& state = Engine().file_state;
  state.current_record = address;
  state.current_crc = crc;
  state.tail_first = 0;
  state.tail_second = 0;
  state.beginning_of_file = kFalse;
  state.end_of_file = kFalse;
  Engine().cursor_state.ClearPosition();
  LandingClear();
}

// Takes or releases a soft lock as the lock mode says, under the record's
// block range.
int16_t SoftLockAfter(int32_t address, int16_t lock_mode) {
  if (lock_mode != 2 && lock_mode != 4 && lock_mode != 5) return kStatusOk;
  const int32_t block = RecordAddressBlock(address);
  int16_t status = LockBlock(block, lock_mode == 2 ? kWaitForever : services::IsamGetLockWait());
  if (status != kStatusOk) return status;
  status = lock_mode == 5 ? SoftUnlock(address) : SoftLock(address);
  UnlockBlock(block);
  return status;
}

int16_t CheckWriteLock() {
  int16_t write_lock = 0;
  const int16_t status = ReadWordAt(file_header::kWriteLock, write_lock);
  if (status != kStatusOk) return status;
  return write_lock != 0 ? kStatusBusy : kStatusOk;
}

// Whether another program's soft locks refuse an update in this lock mode.
bool UpdateRefused(int16_t lock_count, int16_t lock_mode) {
  if (lock_mode == 0 || lock_mode == 5) return lock_count > 1;
  return lock_count != 0;
}

// A current record whose slot holds no record any more, or whose block is no
// data block any more while the cursor remembers landing on it, is not the
// record the cursor found: another program deleted it.
int16_t GoneIsStale(int16_t status) {
  if (status == kStatusNoRecord) return kStatusKeyVanished;
  if (status == kStatusNotDataBlock && LandingHeld()) return kStatusKeyVanished;
  return status;
}

}  // namespace

int16_t CurrentRecordRead(uint8_t* destination, int16_t lock_mode, SoftLockWait& wait) {
  // A record reached through an index entry must carry that entry's key:
  // checked on a copy, so the caller never sees another record's data.
  std::vector<uint8_t> record(static_cast<std::size_t>(RecordLength()));
  uint32_t crc = 0;
  int16_t status =
      RecordReadOnce(Engine().file_state.current_record, record.data(), lock_mode, wait, &crc);
  if (wait.retry) return status;
  status = CurrentRecordTake(status, record.data(), crc);
  if (status == kStatusOk) std::memcpy(destination, record.data(), record.size());
  return status;
}

int16_t CurrentRecordTake(int16_t status, const uint8_t* record, uint32_t crc) {
  status = GoneIsStale(status);
  if (status == kStatusOk) status = LandingCheck(record, crc, true);
  if (status == kStatusOk) Engine().file_state.current_crc = crc;
  return status;
}

namespace {

// The slot's states, to put back when a change that moved them failed.
struct SlotStates {
  std::vector<uint8_t> file_state;
  std::vector<uint8_t> cursor_state;
  Landing landing;

  static SlotStates Of(const SlotTable& table) {
    return {table.file_state, table.cursor_state, table.landing};
  }
  void Into(int16_t slot) const {
    SlotTable& table = *SlotOf(slot);
    table.file_state = file_state;
    table.cursor_state = cursor_state;
    table.landing = landing;
  }
};

// Auto-number fields that an add numbered.
struct Numbered {
  std::string name;
  int32_t offset;
  int32_t value;
};

void GiveNumbersBack(const std::vector<Numbered>& numbered, uint8_t* record) {
  for (auto it = numbered.rbegin(); it != numbered.rend(); ++it) {
    AutoNumberSet(it->name, it->value == 0 ? INT32_MAX : it->value - 1);
    WriteLong(record, static_cast<std::size_t>(it->offset), 0);
  }
}

// Takes the record's slot back after its keys could not all be inserted
// (under block 0's range).
void SlotGiveBack(int32_t address) {
  // No index names the record: the delete finds no keys to remove.
  std::vector<std::string> names;
  names.swap(Engine().index_names);
  RecordDeleteCore(address);
  names.swap(Engine().index_names);
}

int16_t AddLocked(int16_t slot, uint8_t* record, int16_t lock_mode) {
  EngineGlobals& engine = Engine();
  int16_t status = CheckWriteLock();
  if (status != kStatusOk) return status;

  std::vector<Numbered> numbered;
  for (const FieldTableEntry& entry : engine.fields) {
    if (entry.field.field_type != kFieldTypeAutoNumber) continue;
    if (entry.field.offset < 0 || entry.field.offset + 4 > RecordLength()) continue;
    const auto at = static_cast<std::size_t>(entry.field.offset);
    if (ReadLong(record, at) != 0) continue;
    int32_t value = 0;
    status = AutoNumberNext(entry.field.name, value);
    if (status != kStatusOk) {
      GiveNumbersBack(numbered, record);
      return status;
    }
    WriteLong(record, at, value);
    numbered.push_back({entry.field.name, entry.field.offset, value});
  }

  int32_t block = 0;
  int32_t slot_offset = 0;
  status = SlotTake(block, slot_offset);
  uint32_t crc = 0;
  if (status == kStatusOk) status = RecordStore(block, slot_offset, record, crc);
  if (status != kStatusOk) {
    GiveNumbersBack(numbered, record);
    return status;
  }
  const int32_t address = MakeRecordAddress(block, slot_offset);
  status = IndexKeysInsert(record, address);
  if (status != kStatusOk) {
    SlotGiveBack(address);
    GiveNumbersBack(numbered, record);
    return status;
  }
  // The key inserts used the working index; the slot's state comes back.
  FileSelect(slot, "", false, false);
  MakeCurrent(address, crc);
  FileSave();
  // Mode 5 has nothing to release on a record made just now: its unlock
  // would report 225 for an add that succeeded.
  return lock_mode == 5 ? kStatusOk : SoftLockAfter(address, lock_mode);
}

}  // namespace

int16_t IsamAdd(int16_t slot, void* buffer, int16_t lock_mode) {
  int16_t status = FileSelect(slot, "", false, false);
  if (status != kStatusOk) return status;
  if (CurrentFileReadOnly()) return kStatusReadOnly;
  HeaderHold hold;
  if (hold.status() != kStatusOk) return hold.status();
  status = FileSelect(slot, "", true, true);
  if (status != kStatusOk) return hold.Finish(status);
  if (RecordLength() <= 0 || buffer == nullptr || lock_mode < 0 || lock_mode > 5) {
    return hold.Finish(kStatusNoRecord);
  }
  auto* record = static_cast<uint8_t*>(buffer);
  const std::vector<uint8_t> given(record, record + RecordLength());
  const SlotStates before = SlotStates::Of(*SlotOf(slot));
  status = hold.Finish(AddLocked(slot, record, lock_mode));
  if (status != kStatusOk) {
    // Nothing was added: the caller's record and the cursor are as before
    // (auto-numbers given back).
    std::copy(given.begin(), given.end(), record);
    before.Into(slot);
    FileSelect(slot, "", false, false);
  }
  return status;
}

namespace {

// One attempt of IsamUpdate, with block 0's range held and the slot selected
// with its index. retry: another program's soft lock refused it, and the
// caller waits and tries again.
int16_t UpdateHeld(const uint8_t* fresh, int16_t lock_mode, services::LockWaitClock& wait,
                   bool& retry) {
  retry = false;
  EngineGlobals& engine = Engine();
  const int32_t address = engine.file_state.current_record;
  const int32_t block = RecordAddressBlock(address);
  const auto at = static_cast<std::size_t>(RecordAddressOffset(address));
  const uint32_t fresh_crc = CrcOf(fresh);
  {
    int16_t status = CheckWriteLock();
    if (status != kStatusOk) return status;
    // RecordBlockHold gives block 0's range back on a failure: it is taken
    // once more for it, the operation's hold stays.
    status = LockBlock(0, kWaitForever);
    if (status != kStatusOk) return status;
    // The soft-lock counter decides: as the file holds it now.
    FileForget(RecordSlotPosition(address, BlockSize()), 8);
    status = RecordBlockHold(address, lock_mode <= 2 ? kLockWaitAndKeep : kLockBoundedAndKeep);
    if (status != kStatusOk) return GoneIsStale(status);
    auto finish = [&](int16_t result) {
      UnlockBlock(block);
      UnlockBlock(0);
      return result;
    };
    const uint8_t* stored_bytes = BlockBuffer() + at + record_slot::kData;
    const int16_t lock_count = ReadWord(BlockBuffer(), at + record_slot::kLockCount);
    if (UpdateRefused(lock_count, lock_mode)) {
      if (lock_mode == 3 || lock_mode == 4) return finish(kStatusBusy);
      if (wait.GiveUp()) return finish(kStatusBusy);
      retry = true;
      return finish(kStatusOk);
    }
    const auto stored_crc = static_cast<uint32_t>(ReadLong(BlockBuffer(), at + record_slot::kCrc));
    if (engine.file_state.current_crc != 0 && stored_crc != engine.file_state.current_crc) {
      return finish(kStatusRecordChanged);
    }
    std::vector<uint8_t> old(stored_bytes, stored_bytes + RecordLength());
    if (CrcOf(old.data()) != stored_crc) return finish(kStatusBadCrc);
    status = LandingCheck(old.data(), stored_crc, false);
    if (status != kStatusOk) return finish(status);

    if (std::memcmp(old.data(), fresh, static_cast<std::size_t>(RecordLength())) != 0) {
      bool keys_changed = false;
      status = IndexKeysUpdate(old.data(), fresh, address, keys_changed);
      if (status != kStatusOk) return finish(status);
      status = BlockIo(block, 1, kLockNone);
      if (status == kStatusOk) status = RecordSlotCheck(address);
      if (status == kStatusOk) {
        uint8_t* slot_bytes = BlockBuffer() + at;
        std::memcpy(slot_bytes + record_slot::kData, fresh,
                    static_cast<std::size_t>(RecordLength()));
        WriteLong(slot_bytes, record_slot::kCrc, static_cast<int32_t>(fresh_crc));
        status = BlockIo(block, 0, kLockNone);
      }
      if (status != kStatusOk) {
        // The record stays as it was: so do its keys.
        bool undone = false;
        if (keys_changed) IndexKeysUpdate(fresh, old.data(), address, undone);
        return finish(status);
      }
      if (keys_changed) {
        // The index moved under the cursor: the next step finds its place
        // again from the record's new key.
        engine.cursor_state.ClearPosition();
      }
      LandingClear();
    }
    engine.file_state.current_crc = fresh_crc;
    FileSave();
    status = SoftLockAfter(address, lock_mode);
    return finish(status);
  }
}

}  // namespace

int16_t IsamUpdate(int16_t slot, const void* buffer, int16_t lock_mode) {
  const std::string index = CurrentIndexOf(slot);
  int16_t status = FileSelect(slot, "", false, false);
  if (status != kStatusOk) return status;
  if (CurrentFileReadOnly()) return kStatusReadOnly;
  if (RecordLength() <= 0 || buffer == nullptr || lock_mode < 0 || lock_mode > 5) {
    return kStatusNoRecord;
  }
  if (Engine().file_state.current_record == 0) return kStatusNoRecord;
  const SlotStates before = SlotStates::Of(*SlotOf(slot));
  // A record another program holds a soft lock on is waited for until the
  // user gives up (modes 0-2, 5).
  services::LockWaitClock wait(kWaitForever);
  for (;;) {
    bool retry = false;
    {
      HeaderHold hold;
      if (hold.status() != kStatusOk) return hold.status();
      status = FileSelect(slot, index, true, false);
      if (status == kStatusOk) {
        status = UpdateHeld(static_cast<const uint8_t*>(buffer), lock_mode, wait, retry);
      }
      status = hold.Finish(status);
    }
    if (status != kStatusOk) {
      // The record stays as it was, and so does what this program knows of it.
      before.Into(slot);
      FileSelect(slot, "", false, false);
      return status;
    }
    if (!retry) return kStatusOk;
    SoftLockPause();
  }
}

namespace {

// IsamRead with block 0's range held. wait.retry: another program's soft
// lock refused the read, and the caller pauses and tries again.
int16_t ReadHeld(void* buffer, int16_t lock_mode, int32_t* tail_length, SoftLockWait& wait) {
  EngineGlobals& engine = Engine();
  const int32_t address = engine.file_state.current_record;
  if (RecordLength() > 0) {
    const int16_t status = CurrentRecordRead(static_cast<uint8_t*>(buffer), lock_mode, wait);
    if (status != kStatusOk || wait.retry) return status;
  }
  FileSave();

  if (tail_length != nullptr && engine.file_state.variable_tail != 0) {
    const int32_t block = RecordAddressBlock(address);
    if (LockBlock(block, kWaitForever) == kStatusOk) {
      int32_t link = 0;
      int32_t length = 0;
      const int64_t slot_position = RecordSlotPosition(address, engine.file_state.block_size);
      if (ReadLongAt(slot_position, link) == kStatusOk && link != 0 &&
          BlockNumberValid(RecordAddressBlock(link)) &&
          ReadLongAt(RecordSlotPosition(link, engine.file_state.block_size) + 22, length) ==
              kStatusOk) {
        *tail_length = length;
      }
      UnlockBlock(block);
    }
  }
  return kStatusOk;
}

// The current record is the one the cursor found: its slot still holds a
// record, it carries the key the cursor landed on (or, in physical order,
// the CRC its slot held then), and, when this program read it, it is as
// read. -38 or -37 otherwise. The slot is selected with its index.
int16_t CurrentRecordFound() {
  const FileState& state = Engine().file_state;
  std::vector<uint8_t> record(static_cast<std::size_t>(std::max(RecordLength(), 1)));
  int16_t status = GoneIsStale(RecordRead(state.current_record, record.data(), 1));
  if (status != kStatusOk) return status;
  const uint32_t crc = CrcOf(record.data());
  status = LandingCheck(record.data(), crc, false);
  if (status != kStatusOk) return status;
  if (state.current_crc != 0 && crc != state.current_crc) return kStatusRecordChanged;
  return kStatusOk;
}

// IsamDelete with block 0's range held: the place after the record is
// found, then the record goes. The slot points at the record again after.
int16_t DeleteHeld(int16_t slot, int16_t& move_status, SlotStates& after) {
  const SlotStates before = SlotStates::Of(*SlotOf(slot));
  move_status = IsamNext(slot);
  after = SlotStates::Of(*SlotOf(slot));
  before.Into(slot);
  int16_t status = FileSelect(slot, CurrentIndexOf(slot), true, true);
  if (status == kStatusOk && RecordLength() > 0) status = CurrentRecordFound();
  if (status == kStatusOk) status = RecordDeleteCore(Engine().file_state.current_record);
  return status;
}

}  // namespace

int16_t IsamRead(int16_t slot, void* buffer, int16_t lock_mode, int32_t* tail_length) {
  if (tail_length != nullptr) *tail_length = 0;
  int16_t status = FileSelect(slot, "", false, false);
  if (status != kStatusOk) return status;
  if (Engine().file_state.current_record == 0 || buffer == nullptr) return kStatusNoRecord;
  if (TakesSoftLock(lock_mode) && CurrentFileReadOnly()) return kStatusReadOnly;
  SoftLockWait wait;
  return WithSoftLockRetries(slot, wait,
                             [&] { return ReadHeld(buffer, lock_mode, tail_length, wait); });
}

int16_t IsamReadAt(int16_t slot, int32_t record_address, void* buffer, int16_t lock_mode) {
  int16_t status = FileSelect(slot, "", false, false);
  if (status != kStatusOk) return status;
  if (buffer == nullptr) return kStatusNoRecord;
  if (TakesSoftLock(lock_mode) && CurrentFileReadOnly()) return kStatusReadOnly;
  SoftLockWait wait;
  return WithSoftLockRetries(slot, wait, [&] {
    uint32_t crc = 0;
    const int16_t read =
        RecordReadOnce(record_address, static_cast<uint8_t*>(buffer), lock_mode, wait, &crc);
    if (read == kStatusOk && !wait.retry) {
      // The kept CRC is that of the record now current, so that an update
      // of it is checked against what was read here.
      MakeCurrent(record_address, crc);
      FileSave();
    }
    return read;
  });
}

int16_t IsamDelete(int16_t slot) {
  int16_t status = FileSelect(slot, "", false, false);
  if (status != kStatusOk) return status;
  if (CurrentFileReadOnly()) return kStatusReadOnly;
  if (Engine().file_state.current_record == 0) return kStatusNoRecord;

  int16_t move_status = kStatusOk;
  SlotStates after;
  {
    HeaderHold hold;
    if (hold.status() != kStatusOk) return hold.status();
    status = hold.Finish(DeleteHeld(slot, move_status, after));
  }
  EngineGlobals& engine = Engine();
  if (status != kStatusOk || move_status != kStatusOk) {
    if (FileSelect(slot, "", false, false) == kStatusOk) {
      FileState& state = engine.file_state;
      state.current_record = 0;
      state.current_crc = 0;
      state.tail_first = 0;
      state.tail_second = 0;
      state.beginning_of_file = kTrue;
      state.end_of_file = kTrue;
      engine.cursor_state.ClearPosition();
      LandingClear();
      FileSave();
    }
    return status;
  }
  after.Into(slot);
  return FileSelect(slot, "", false, false);
}

int16_t IsamCompare(const std::string& a, const std::string& b) {
  const std::size_t shorter = std::min(a.size(), b.size());
  const int16_t c =
      services::TypedCompare(a.data(), b.data(), static_cast<int32_t>(shorter), kFieldTypeText);
  if (c != 0) return c < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int16_t IsamUnlockRecord(int16_t slot) {
  const int16_t status = FileSelect(slot, "", false, false);
  if (status != kStatusOk) return status;
  const int32_t address = Engine().file_state.current_record;
  if (address == 0) return kStatusNoRecord;
  // Soft locks change under block 0's range like everything else.
  HeaderHold hold;
  if (hold.status() != kStatusOk) return hold.status();
  return hold.Finish(SoftLockAfter(address, 5));
}

}  // namespace cardora::isam
