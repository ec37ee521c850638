// The free-slot bit map of the data block in the block buffer: bit i of byte
// i / 8 (bit 0 the lowest) is set when slot i is free. It lives in the
// engine's second work buffer (SlotMapBuffer(), at least 512 bytes: 4096
// slots, more than any block size allows).
#pragma once

#include <cstdint>

namespace cardora::isam::core {

// Builds the map from the free chain of the data block in the block buffer
// (from FirstFreeSlot to -1) for the current file's record length. Gives the
// slots per block, the free slots found and the spare bytes after the last
// slot. A chain that leaves the slots, or comes back to a slot it visited,
// is followed no further (the slots not reached count as used). Returns -1.
int16_t SlotMapBuild(int32_t& slots_per_block, int32_t& free_count, int32_t& spare);

// -1 when the slot at that offset is free in the map, else 0 (also for an
// offset that is no slot of the block).
int16_t SlotIsFree(int32_t slot_offset);

}  // namespace cardora::isam::core
