// Index selection and the moves to the first and last record.

#include <string>
#include <vector>

#include "isam/core/btree_search.h"
#include "isam/core/engine_state.h"
#include "isam/core/file_change.h"
#include "isam/core/file_context.h"
#include "isam/core/file_layout.h"
#include "isam/core/index_directory.h"
#include "isam/core/slot_map.h"
#include "isam/core/status_codes.h"
#include "isam/cursor_landing.h"
#include "isam/isam.h"

namespace cardora::isam {

using namespace core;
namespace {

constexpr int32_t kLongestWalk = 65536;

// Adds delta to the Users counter of the index IndexLookup just found (its
// directory block's range is held by the lookup).
int16_t ChangeUsers(int32_t delta) {
  const IndexParams& params = Engine().index_params;
  const int64_t users = BlockPosition(RecordAddressBlock(params.entry_address)) +
                        RecordAddressOffset(params.entry_address) + index_entry::kUsers;
  int16_t count = 0;
  int16_t status = ReadWordAt(users, count);
  if (status != kStatusOk) return status;
  const int32_t changed = count + delta;
  return WriteWordAt(users, changed < 0 ? 0 : (changed > 32767 ? 32767 : changed));
}

// Looks the named index up and changes its Users counter.
int16_t LookUpAndCount(const std::string& name, int32_t delta) {
  EngineGlobals& engine = Engine();
  // A longer name would be cut to another index's name.
  if (name.size() > static_cast<std::size_t>(kNameLength)) return kStatusNoSuchIndex;
  engine.index_name = name.substr(0, kNameLength);
  engine.index_name.resize(kNameLength, ' ');
  int16_t status = IndexLookup();
  if (status == 1) return kStatusNoSuchIndex;
  if (status != kStatusOk) return status;
  // A program that only reads writes nothing, its count of users neither.
  status = delta != 0 && !CurrentFileReadOnly() ? ChangeUsers(delta) : kStatusOk;
  IndexLookupRelease();
  return status;
}

// The lowest (last = false) or highest used slot of the data block in the
// block buffer, or 0 when all its slots are free.
int32_t UsedSlotAtEnd(bool last) {
  int32_t slots = 0;
  int32_t free_count = 0;
  int32_t spare = 0;
  SlotMapBuild(slots, free_count, spare);
  if (free_count >= slots) return 0;
  const int32_t record_length = Engine().file_state.record_length;
  for (int32_t i = 0; i < slots; ++i) {
    const int32_t offset = SlotOffset(last ? slots - 1 - i : i, record_length);
    if (SlotIsFree(offset) == 0) return offset;
  }
  return 0;
}

// Physical order: from DataTail along Newer (first) or from DataHead along
// Older (last); a block without records is stepped over.
int16_t PhysicalEnd(bool last, int32_t& address) {
  address = 0;
  int32_t block = 0;
  int16_t status = ReadLongAt(last ? file_header::kDataHead : file_header::kDataTail, block);
  if (status != kStatusOk) return status;
  for (int32_t step = 0; block != 0; ++step) {
    if (!BlockNumberValid(block) || step >= kLongestWalk) return kStatusDamagedList;
    status = BlockIo(block, 1, kLockNone);
    if (status != kStatusOk) return status;
    const uint8_t* buffer = BlockBuffer();
    if (ReadWord(buffer, data_block::kType) != kBlockData) return kStatusWrongBlockType;
    const int32_t slot = UsedSlotAtEnd(last);
    if (slot != 0) {
      address = MakeRecordAddress(block, slot);
      return kStatusOk;
    }
    const int32_t next = ReadLong(buffer, last ? data_block::kOlder : data_block::kNewer);
    if (next == block) return kStatusDamagedList;
    block = next;
  }
  return kStatusOk;
}

int16_t FirstOrLast(int16_t slot, bool last) {
  EngineGlobals& engine = Engine();
  SlotTable* table = SlotOf(slot);
  const std::string current =
      table != nullptr ? CursorState::FromBytes(table->cursor_state).IndexName() : std::string();
  int16_t status = FileSelect(slot, "", false, false);
  if (status != kStatusOk) return status;
  HeaderHold hold;
  if (hold.status() != kStatusOk) return hold.status();
  status = FileSelect(slot, current, false, false);
  if (status != kStatusOk) return hold.Finish(status);

  int32_t address = 0;
  // Key order is walked by the tree; physical order by the data block list.
  status = current.empty() ? PhysicalEnd(last, address) : TreeFirstLast(last, address);
  if (status == kStatusOk) {
    FileState& state = engine.file_state;
    state.current_record = address;
    state.current_crc = 0;
    state.tail_first = 0;
    state.tail_second = 0;
    state.beginning_of_file = address == 0 ? kTrue : kFalse;
    state.end_of_file = address == 0 ? kTrue : kFalse;
    if (current.empty()) {
      LandingClear();
      if (address != 0) {
        LandingSetPhysical(address,
                           static_cast<uint32_t>(ReadLong(
                               BlockBuffer(), RecordAddressOffset(address) + record_slot::kCrc)));
      }
    } else {
      LandingFromCursor();
    }
    FileSave();
  }
  return hold.Finish(status);
}

}  // namespace

int16_t IsamSelectIndex(int16_t slot, const std::string& index_name) {
  EngineGlobals& engine = Engine();
  int16_t status = FileSelect(slot, "", false, false);
  if (status != kStatusOk) return status;
  SlotTable& table = *SlotOf(slot);

  const std::string current = CursorState::FromBytes(table.cursor_state).IndexName();
  const std::string wanted = TrimTrailing(index_name);
  const bool same = NamesEqual(current, wanted);
  {
    HeaderHold hold;
    if (hold.status() != kStatusOk) return hold.status();
    if (!same && !current.empty()) LookUpAndCount(current, -1);
    if (!wanted.empty()) {
      // Selecting the index that is already current does not count its user
      // again.
      status = LookUpAndCount(wanted, same ? 0 : +1);
    }
    // The old index has one user less whether or not the new one is found.
    const int16_t committed = hold.Finish(kStatusOk);
    if (status == kStatusOk) status = committed;
  }
  engine.index_name.clear();

  if (status != kStatusOk) {
    table.cursor_state.clear();
    engine.cursor_state = CursorState();
    return status;
  }
  CursorState cursor;
  cursor.SetIndexName(wanted);
  table.cursor_state = cursor.ToBytes();
  engine.cursor_state = cursor;
  return IsamFirst(slot);
}

int16_t IsamFirst(int16_t slot) {
  return FirstOrLast(slot, false);
}

int16_t IsamLast(int16_t slot) {
  return FirstOrLast(slot, true);
}

}  // namespace cardora::isam
