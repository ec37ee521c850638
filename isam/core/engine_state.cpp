/*
 * File and cursor state are turned into byte records of fixed size and back, and the shared
 * Engine() state is reset and looked up here. ToBytes and FromBytes of a type use the same offsets
 * and must be changed together, or a field is lost or misread on the way. The engine refers to its
 * buffers by block number, and the accessors turn a number into an address at each call. Names are
 * compared in one common form, trimmed and in lower case.
 */
#include "isam/core/engine_state.h"

#include <algorithm>
#include <cstring>

#include "isam/core/file_layout.h"
#include "isam/services/memory_services.h"
#include "isam/services/services.h"

namespace cardora::isam::core {

std::vector<uint8_t> FileState::ToBytes() const {
  // The record starts out as zeros, so bytes that no field covers have a fixed value.
  std::vector<uint8_t> bytes(kSize, 0);
  uint8_t* b = bytes.data();
  WriteWord(b, kHandleOffset, handle);
  WriteLong(b, kBlockSizeOffset, block_size);
  WriteLong(b, kRecordLengthOffset, record_length);
  WriteWord(b, kVariableTailOffset, variable_tail);
  WriteLong(b, kReservedOffset, reserved);
  WriteLong(b, kCurrentRecordOffset, current_record);
  // The CRC is unsigned while WriteLong is given a signed long. The cast keeps the bits, and
  // FromBytes casts them back.
  WriteLong(b, kCurrentCrcOffset, static_cast<int32_t>(current_crc));
  WriteLong(b, kTailFirstOffset, tail_first);
  WriteLong(b, kTailSecondOffset, tail_second);
  WriteWord(b, kBeginningOffset, beginning_of_file);
  WriteWord(b, kEndOffset, end_of_file);
  WriteLong(b, kNodeCapacityOffset, node_capacity);
  // These bytes are carried along as they are, so reading a record and writing it again does not
  // lose them.
  std::copy(reserved40.begin(), reserved40.end(), bytes.begin() + kReserved40Offset);
  return bytes;
}

FileState FileState::FromBytes(const std::vector<uint8_t>& bytes) {
  FileState state;
  // A record that is too short gives a state with default values and no partly filled fields. The
  // caller gets no error, and bytes beyond kSize are ignored.
  if (bytes.size() < kSize) return state;
  const uint8_t* b = bytes.data();
  state.handle = ReadWord(b, kHandleOffset);
  state.block_size = ReadLong(b, kBlockSizeOffset);
  state.record_length = ReadLong(b, kRecordLengthOffset);
  state.variable_tail = ReadWord(b, kVariableTailOffset);
  state.reserved = ReadLong(b, kReservedOffset);
  state.current_record = ReadLong(b, kCurrentRecordOffset);
  state.current_crc = static_cast<uint32_t>(ReadLong(b, kCurrentCrcOffset));
  state.tail_first = ReadLong(b, kTailFirstOffset);
  state.tail_second = ReadLong(b, kTailSecondOffset);
  state.beginning_of_file = ReadWord(b, kBeginningOffset);
  state.end_of_file = ReadWord(b, kEndOffset);
  state.node_capacity = ReadLong(b, kNodeCapacityOffset);
  // The copy runs up to kSize, so this field has to stay the last one of the record and its array
  // must have room for all of that span.
  std::copy(bytes.begin() + kReserved40Offset, bytes.begin() + kSize, state.reserved40.begin());
  return state;
}

std::string CursorState::IndexName() const {
  return TrimTrailing(std::string(index_name.data(), index_name.size()));
}

// The field has a fixed width: a shorter name is padded with blanks and a longer one is cut
// without notice. Filling first removes what is left of a longer earlier name.
void CursorState::SetIndexName(const std::string& name) {
  index_name.fill(' ');
  std::copy_n(name.begin(), std::min(name.size(), index_name.size()), index_name.begin());
}

// Assigning a whole default state resets each field but the name, so a field added to CursorState
// later is cleared without a change here.
void CursorState::ClearPosition() {
  CursorState cleared;
  cleared.index_name = index_name;
  *this = cleared;
}

std::vector<uint8_t> CursorState::ToBytes() const {
  std::vector<uint8_t> bytes(kSize, 0);
  uint8_t* b = bytes.data();
  // The name is stored at its full width with its padding, and IndexName trims it only when it is
  // read.
  std::memcpy(b + kIndexNameOffset, index_name.data(), index_name.size());
  WriteLong(b, kChangeCounterSeenOffset, change_counter_seen);
  WriteWord(b, kLeafPositionOffset, leaf_position);
  WriteLong(b, kLeafBlockOffset, leaf_block);
  WriteWord(b, kIsBranchOffset, is_branch);
  WriteLong(b, kPrevLeafOffset, prev_leaf);
  WriteLong(b, kNextLeafOffset, next_leaf);
  WriteWord(b, kLeafKeyCountOffset, leaf_key_count);
  WriteLong(b, kDupGroupOffset, dup_group);
  WriteLong(b, kGroupDataStartOffset, group_data_start);
  WriteLong(b, kGroupDataPosOffset, group_data_pos);
  WriteLong(b, kGroupDataLengthOffset, group_data_length);
  WriteLong(b, kGroupBackOffset, group_back);
  WriteLong(b, kGroupNextOffset, group_next);
  WriteWord(b, kGroupChainPositionOffset, group_chain_position);
  return bytes;
}

CursorState CursorState::FromBytes(const std::vector<uint8_t>& bytes) {
  CursorState state;
  // As with FileState, a short record gives the default state, which here also means the default
  // index name.
  if (bytes.size() < kSize) return state;
  const uint8_t* b = bytes.data();
  std::memcpy(state.index_name.data(), b + kIndexNameOffset, state.index_name.size());
  state.change_counter_seen = ReadLong(b, kChangeCounterSeenOffset);
  state.leaf_position = ReadWord(b, kLeafPositionOffset);
  state.leaf_block = ReadLong(b, kLeafBlockOffset);
  state.is_branch = ReadWord(b, kIsBranchOffset);
  state.prev_leaf = ReadLong(b, kPrevLeafOffset);
  state.next_leaf = ReadLong(b, kNextLeafOffset);
  state.leaf_key_count = ReadWord(b, kLeafKeyCountOffset);
  state.dup_group = ReadLong(b, kDupGroupOffset);
  state.group_data_start = ReadLong(b, kGroupDataStartOffset);
  state.group_data_pos = ReadLong(b, kGroupDataPosOffset);
  state.group_data_length = ReadLong(b, kGroupDataLengthOffset);
  state.group_back = ReadLong(b, kGroupBackOffset);
  state.group_next = ReadLong(b, kGroupNextOffset);
  state.group_chain_position = ReadWord(b, kGroupChainPositionOffset);
  return state;
}

// Services and globals are reset together, so the globals do not keep block numbers from before
// the reset. Pointers handed out earlier by SlotOf or the buffer functions must not be used
// afterwards.
void EngineReset() {
  services::ServiceReset();
  Engine() = EngineGlobals();
}

SlotTable* SlotOf(int16_t slot) {
  EngineGlobals& engine = Engine();
  // Slots count from 1 and use their number as index, so with max_files 5 the table needs 6
  // entries. The size is tested on its own because max_files alone does not prove that the table
  // is that large.
  if (slot < 1 || slot > engine.max_files) return nullptr;
  if (static_cast<std::size_t>(slot) >= engine.slots.size()) return nullptr;
  return &engine.slots[static_cast<std::size_t>(slot)];
}

// The number 0 means that no buffer is held, and callers get a null pointer for it.
uint8_t* BlockBuffer() {
  const int16_t block = Engine().block_buffer;
  return block == 0 ? nullptr : services::MemAddress(block);
}

uint8_t* SlotMapBuffer() {
  const int16_t block = Engine().slot_map;
  return block == 0 ? nullptr : services::MemAddress(block);
}

std::string TrimTrailing(const std::string& text) {
  return services::TrimName(text);
}

std::string LowerAscii(const std::string& text) {
  std::string lowered = text;
  for (char& c : lowered) {
    // Only A to Z are changed, so the result does not depend on the locale and bytes outside ASCII
    // stay as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

bool NamesEqual(const std::string& a, const std::string& b) {
  // Both sides pass through the same steps, so ABC and abc are equal, while letters outside ASCII
  // must match exactly.
  return LowerAscii(TrimTrailing(a)) == LowerAscii(TrimTrailing(b));
}

}  // namespace cardora::isam::core
