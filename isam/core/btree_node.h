// The arrays of one B-tree node held in memory (the block buffer or an
// image of a TreeChange), by the current index's parameters: key slots,
// child pointers of a branch, record addresses and duplicate chains of a
// leaf; inserting and removing an entry.
#pragma once

#include <cstdint>

#include "isam/core/engine_state.h"

namespace cardora::isam::core {

bool NodeIsLeaf(const uint8_t* node);
int16_t NodeKeyCount(const uint8_t* node);
// LeafCapacity or BranchCapacity.
int32_t NodeCapacity(const uint8_t* node);
uint8_t* NodeKey(uint8_t* node, int32_t slot);  // slot from 0
const uint8_t* NodeKey(const uint8_t* node, int32_t slot);
// Branch: child slot; leaf: record address slot.
int32_t NodePointer(const uint8_t* node, int32_t slot);
void NodePointerSet(uint8_t* node, int32_t slot, int32_t value);
int32_t LeafDupChain(const uint8_t* node, int32_t slot);
void LeafDupChainSet(uint8_t* node, int32_t slot, int32_t value);
// The node's counts: KeyCount, and PointerCount = KeyCount (+ 1 in a branch).
void NodeCountsSet(uint8_t* node, int32_t key_count);
// The node's KeyCount fits its capacity and its PointerCount fits KeyCount.
bool NodeCountsSound(const uint8_t* node);

// Inserts key with pointer at position (branch 0..BranchCapacity: the key
// goes to slot max(position - 1, 0) and the pointer, the child right of the
// key, to slot position; leaf 1..LeafCapacity: key, record address and a 0
// duplicate chain to slot position - 1). -254 for a position out of range or
// a node that is already full (an entry would fall off its end).
int16_t NodeInsertAt(uint8_t* node, const uint8_t* key, int32_t pointer, int32_t position);

// Removes key position (1..KeyCount) with its pointer (branch: the child
// right of the key; leaf: its record address and duplicate chain); the slots
// freed at the end are cleared. removed_key (KeyLength bytes) may be null.
// -254 for a position out of range.
int16_t NodeRemoveAt(uint8_t* node, int32_t position, uint8_t* removed_key,
                     int32_t& removed_pointer);

}  // namespace cardora::isam::core
