/*
 * Turns the linked chain of free slots in the buffered data block into a bit map, so a slot can be
 * tested without walking the chain. SlotIsFree reads only the stored bits, so SlotMapBuild must
 * run first, and again once the block or its chain changes.
 */
#include "isam/core/slot_map.h"

#include <cstring>

#include "isam/core/engine_state.h"
#include "isam/core/file_layout.h"

namespace cardora::isam::core {
namespace {

constexpr int32_t kSlotMapBytes = 512;

bool SlotIndexOf(int32_t slot_offset, int32_t& index) {
  const EngineGlobals& engine = Engine();
  const int32_t record_length = engine.file_state.record_length;
  const int32_t slots = SlotsPerBlock(engine.file_state.block_size, record_length);
  const int32_t relative = slot_offset - static_cast<int32_t>(data_block::kSlots);
  // With a slot size of 100, kSlots + 200 gives index 2, while kSlots + 250 falls inside that slot
  // and is refused.
  if (relative < 0 || relative % SlotSize(record_length) != 0) return false;
  index = relative / SlotSize(record_length);
  // The second bound keeps index / 8 within the map's 512 bytes.
  return index < slots && index < kSlotMapBytes * 8;
}

}  // namespace

int16_t SlotMapBuild(int32_t& slots_per_block, int32_t& free_count, int32_t& spare) {
  const EngineGlobals& engine = Engine();
  uint8_t* map = SlotMapBuffer();
  const uint8_t* block = BlockBuffer();
  const int32_t block_size = engine.file_state.block_size;
  const int32_t record_length = engine.file_state.record_length;
  slots_per_block = record_length < 0 ? 0 : SlotsPerBlock(block_size, record_length);
  spare = record_length < 0
              ? 0
              : (block_size - static_cast<int32_t>(data_block::kSlots)) % SlotSize(record_length);
  free_count = 0;
  if (map == nullptr) return -1;
  // Cleared before the block is checked, so without a block every slot reads as used.
  std::memset(map, 0, kSlotMapBytes);
  if (block == nullptr || record_length < 0) return -1;

  int32_t offset = ReadLong(block, data_block::kFirstFreeSlot);
  while (offset != kNoFreeSlot) {
    int32_t index = 0;
    // Each link is checked before it is followed.
    if (!SlotIndexOf(offset, index)) break;
    uint8_t& bits = map[index / 8];
    // Slot 10 gives byte 1, mask 4.
    const uint8_t bit = static_cast<uint8_t>(1u << (index % 8));
    if ((bits & bit) != 0) break;  // a chain that runs in a circle
    bits |= bit;
    ++free_count;
    offset = ReadLong(block, static_cast<std::size_t>(offset) + record_slot::kNextFree);
  }
  return -1;
}

int16_t SlotIsFree(int32_t slot_offset) {
  const uint8_t* map = SlotMapBuffer();
  int32_t index = 0;
  if (map == nullptr || !SlotIndexOf(slot_offset, index)) return 0;
  return (map[index / 8] & (1u << (index % 8))) != 0 ? -1 : 0;
}

}  // namespace cardora::isam::core
