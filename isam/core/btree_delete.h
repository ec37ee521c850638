// B-tree delete and rebalance, and emptying and removing an index.
#pragma once

#include <cstdint>
#include <string>

#include "isam/core/btree_change.h"
#include "isam/core/btree_search.h"

namespace cardora::isam::core {

// Removes the pair (key, current RecordAddress) from the current index under
// IndexEntryLock. A key with duplicates keeps its place: the address leaves
// the chain (the leaf's own record is replaced by the chain's first address).
// Otherwise the key leaves its leaf; a non-root leaf left with fewer than
// LeafCapacity / 2 keys borrows from a sibling (the left one first) or merges
// with it, and so on upward for branches that hold MinKeys keys or fewer; a
// root branch without keys gives way to its only child, and an empty root
// leaf empties the index. On success the ChangeCounter advances by one.
// -254 when the pair is not in the index.
int16_t TreeDelete(const uint8_t* key);

// The siblings of the node at `path` level `level` (level >= 1) in its
// parent: the children just before and after it (0 at the ends), and the
// node's child slot in the parent.
struct Siblings {
  int32_t left = 0;
  int32_t right = 0;
  int32_t slot = 0;
};
int16_t SiblingsFind(TreeChange& change, const SearchPath& path, int level, Siblings& siblings);

// Shares the keys of two neighbouring children of parent (separator key
// position `separator` in parent) so that left ends with (total + 1) / 2.
// Leaves: the separator becomes left's new largest key; branches: the
// separator comes down and the key at the new boundary goes up.
int16_t NodeRedistribute(TreeChange& change, int32_t separator, int32_t left, int32_t right,
                         int32_t parent);

// Merges right into left and removes the separator and right's pointer from
// parent; right is freed. When the merged node would be full (a branch counts
// the separator that comes down with the keys), the keys are redistributed
// instead, so that no node is ever full at rest. -36 when the nodes do not
// share the parent or their kind.
int16_t NodeMerge(TreeChange& change, int32_t separator, int32_t left, int32_t right,
                  int32_t parent, bool& merged);

// The record's key out of every index of the current file, in directory
// order (block 0's range held throughout), as one change: when an index
// refuses, the keys already taken out are put back.
int16_t IndexDeleteAll(const uint8_t* record, int32_t record_address);

// Frees every block of the named index and leaves it empty (Root, NodesFirst
// and NodesLast 0). -23 for no such index, -12 when a cursor has it selected.
int16_t IndexClear(const std::string& index_name);

// Removes the entry of an empty index from the directory. -23 no such index,
// -12 selected by a cursor, -254 when the index still has blocks.
int16_t IndexDrop(const std::string& index_name);

}  // namespace cardora::isam::core
