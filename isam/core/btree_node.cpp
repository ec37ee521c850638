/*
 * Treats a node as parallel arrays at fixed offsets in a raw block: keys, then child pointers in a
 * branch, or record addresses and duplicate chains in a leaf. Offsets, key length and capacities
 * come from WorkingIndexParams, so the node's own index must be the current one. The node's type
 * word picks the layout and has to be set before any other call. Inserting and removing shift the
 * arrays together and end in NodeCountsSet, so that slot i means the same entry in each array. The
 * changes are made in memory only.
 */
#include "isam/core/btree_node.h"

#include <cstring>

#include "isam/core/file_layout.h"
#include "isam/core/status_codes.h"

namespace cardora::isam::core {

namespace {

size_t KeyBytes() {
  return static_cast<size_t>(WorkingIndexParams().key_length);
}

// Any type but leaf gets the branch layout, so a block of unknown type has to be ruled out first,
// as NodeCountsSound does.
size_t PointersAt(const uint8_t* node) {
  return static_cast<size_t>(NodeIsLeaf(node) ? WorkingIndexParams().leaf_record_offset
                                              : WorkingIndexParams().branch_child_offset);
}

}  // namespace

bool NodeIsLeaf(const uint8_t* node) {
  return ReadWord(node, node::kType) == kBlockLeaf;
}

int16_t NodeKeyCount(const uint8_t* node) {
  return ReadWord(node, node::kKeyCount);
}

int32_t NodeCapacity(const uint8_t* node) {
  return NodeIsLeaf(node) ? WorkingIndexParams().leaf_capacity
                          : WorkingIndexParams().branch_capacity;
}

// The slot is not checked. Slots count from 0, while the positions of NodeInsertAt and
// NodeRemoveAt count from 1, so position p is slot p - 1.
uint8_t* NodeKey(uint8_t* node, int32_t slot) {
  return node + node::kKeys + KeyBytes() * static_cast<size_t>(slot);
}
const uint8_t* NodeKey(const uint8_t* node, int32_t slot) {
  return node + node::kKeys + KeyBytes() * static_cast<size_t>(slot);
}

int32_t NodePointer(const uint8_t* node, int32_t slot) {
  return ReadLong(node, PointersAt(node) + 4 * static_cast<size_t>(slot));
}
void NodePointerSet(uint8_t* node, int32_t slot, int32_t value) {
  WriteLong(node, PointersAt(node) + 4 * static_cast<size_t>(slot), value);
}

int32_t LeafDupChain(const uint8_t* node, int32_t slot) {
  return ReadLong(node, static_cast<size_t>(WorkingIndexParams().leaf_dup_offset) +
                            4 * static_cast<size_t>(slot));
}
void LeafDupChainSet(uint8_t* node, int32_t slot, int32_t value) {
  WriteLong(
      node,
      static_cast<size_t>(WorkingIndexParams().leaf_dup_offset) + 4 * static_cast<size_t>(slot),
      value);
}

// Needs the type word in place: 3 keys mean 3 pointers in a leaf but 4 in a branch. A branch with
// no key still counts one child.
void NodeCountsSet(uint8_t* node, int32_t key_count) {
  WriteWord(node, node::kKeyCount, key_count);
  WriteWord(node, node::kPointerCount, NodeIsLeaf(node) ? key_count : key_count + 1);
}

bool NodeCountsSound(const uint8_t* node) {
  const int16_t type = ReadWord(node, node::kType);
  // The type has to be settled first, since NodeCapacity would take any other block for a branch.
  if (type != kBlockLeaf && type != kBlockBranch) return false;
  const int32_t keys = NodeKeyCount(node);
  const int32_t pointers = ReadWord(node, node::kPointerCount);
  if (keys < 0 || keys > NodeCapacity(node)) return false;
  return pointers == (type == kBlockLeaf ? keys : keys + 1);
}

int16_t NodeInsertAt(uint8_t* node, const uint8_t* key, int32_t pointer, int32_t position) {
  const bool leaf = NodeIsLeaf(node);
  const int32_t capacity = NodeCapacity(node);
  const int32_t count = NodeKeyCount(node);
  if (leaf ? (position < 1 || position > capacity) : (position < 0 || position > capacity)) {
    return kStatusNoRecord;
  }
  // Position count + 1 appends; anything beyond would leave an unfilled slot in between. A full
  // node is refused because the shift would push its last key into the array behind the keys.
  if (count < 0 || count >= capacity || (leaf && position > count + 1) ||
      (!leaf && position > count + 1)) {
    return kStatusNoRecord;
  }
  const size_t k = KeyBytes();
  // In a branch, positions 0 and 1 both put the key into slot 0. They differ in the pointer: 0
  // makes it the leftmost child, 1 the child right of the new key.
  const int32_t key_slot = position > 0 ? position - 1 : 0;
  uint8_t* keys = node + node::kKeys;
  // The ranges overlap, hence memmove. With 5 keys and position 3, slots 2 to 4 move to 3 to 5 and
  // the key goes into slot 2.
  std::memmove(keys + k * static_cast<size_t>(key_slot + 1),
               keys + k * static_cast<size_t>(key_slot), k * static_cast<size_t>(count - key_slot));
  std::memcpy(keys + k * static_cast<size_t>(key_slot), key, k);
  const int32_t pointer_slot = leaf ? position - 1 : position;
  const int32_t pointers = leaf ? count : count + 1;
  uint8_t* p = node + PointersAt(node);
  std::memmove(p + 4 * static_cast<size_t>(pointer_slot + 1),
               p + 4 * static_cast<size_t>(pointer_slot),
               4 * static_cast<size_t>(pointers - pointer_slot));
  WriteLong(p, 4 * static_cast<size_t>(pointer_slot), pointer);
  // The chains have to move along with the addresses, or later keys would get their neighbours'
  // duplicates. The new entry starts without a chain.
  if (leaf) {
    uint8_t* d = node + WorkingIndexParams().leaf_dup_offset;
    std::memmove(d + 4 * static_cast<size_t>(pointer_slot + 1),
                 d + 4 * static_cast<size_t>(pointer_slot),
                 4 * static_cast<size_t>(count - pointer_slot));
    WriteLong(d, 4 * static_cast<size_t>(pointer_slot), 0);
  }
  NodeCountsSet(node, count + 1);
  return 0;
}

// A refused call leaves removed_pointer unset. A branch's leftmost child cannot be removed here,
// as position 1 already takes pointer slot 1. A leaf entry's duplicate chain is dropped without
// being returned, so a caller that needs it must read LeafDupChain first.
int16_t NodeRemoveAt(uint8_t* node, int32_t position, uint8_t* removed_key,
                     int32_t& removed_pointer) {
  const bool leaf = NodeIsLeaf(node);
  const int32_t count = NodeKeyCount(node);
  if (position < 1 || position > count || count > NodeCapacity(node)) return kStatusNoRecord;
  const size_t k = KeyBytes();
  uint8_t* keys = node + node::kKeys;
  if (removed_key != nullptr)
    std::memcpy(removed_key, keys + k * static_cast<size_t>(position - 1), k);
  std::memmove(keys + k * static_cast<size_t>(position - 1),
               keys + k * static_cast<size_t>(position), k * static_cast<size_t>(count - position));
  std::memset(keys + k * static_cast<size_t>(count - 1), 0, k);
  const int32_t pointer_slot = leaf ? position - 1 : position;
  const int32_t pointers = leaf ? count : count + 1;
  uint8_t* p = node + PointersAt(node);
  // Has to be read before the shift below overwrites the slot.
  removed_pointer = ReadLong(p, 4 * static_cast<size_t>(pointer_slot));
  std::memmove(p + 4 * static_cast<size_t>(pointer_slot),
               p + 4 * static_cast<size_t>(pointer_slot + 1),
               4 * static_cast<size_t>(pointers - pointer_slot - 1));
  WriteLong(p, 4 * static_cast<size_t>(pointers - 1), 0);
  if (leaf) {
    uint8_t* d = node + WorkingIndexParams().leaf_dup_offset;
    std::memmove(d + 4 * static_cast<size_t>(pointer_slot),
                 d + 4 * static_cast<size_t>(pointer_slot + 1),
                 4 * static_cast<size_t>(count - pointer_slot - 1));
    WriteLong(d, 4 * static_cast<size_t>(count - 1), 0);
  }
  NodeCountsSet(node, count - 1);
  return 0;
}

}  // namespace cardora::isam::core
