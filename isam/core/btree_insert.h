// B-tree insert and split, and the index maintenance of record adds and
// updates.
#pragma once

#include <cstdint>
#include <vector>

#include "isam/core/btree_change.h"

namespace cardora::isam::core {

// Inserts key with the current RecordAddress (Engine().current_record_address)
// into the current index, under IndexEntryLock. A leaf that reaches its
// capacity is split, and splits move up as far as needed, a split root
// growing a new root. An equal key in a unique index: -33, nothing changed;
// in an index with duplicates the address joins the key's duplicate chain.
// On success the entry's ChangeCounter advances by one. -23 when the index
// has KeyLength 0, -254 for a RecordAddress of 0 or counts out of range.
int16_t TreeInsert(const uint8_t* key);

// Splits the full node `left` (an image of change) into itself and the new
// node `right`: a leaf keeps LeafCapacity / 2 keys and the separator is its
// largest key; a branch keeps MinKeys - 1 keys and gives up key MinKeys as
// the separator. Moves the leaf links, and the Parent of moved children.
// `separator` receives the separator (KeyLength bytes).
int16_t NodeSplit(TreeChange& change, int32_t left, int32_t right, std::vector<uint8_t>& separator);

// Writes `parent` into the Parent field of every child of the branch image
// `parent` (through the change).
void ChildrenReparent(TreeChange& change, int32_t parent);

// The record's key into every index of the current file, in directory order
// (block 0's range held throughout), as one change: when an index refuses,
// the keys already inserted into earlier indexes are taken out again. The
// working index and cursor are kept.
int16_t IndexInsertAll(const uint8_t* record, int32_t record_address);

// Re-keys every index whose key differs between the old and the new record:
// first a check that no difference lies in a PartialStop segment (-35,
// nothing changed), then for each such index the old key out and the new key
// in; when one index refuses, every index changed so far gets its old key
// back. Indexes whose key bytes did not change are not touched. The working cursor's
// ChangeCounterSeen becomes 0x80000000 when an index changed, so that the
// next move finds its place again.
int16_t IndexUpdateAll(const uint8_t* old_record, const uint8_t* new_record,
                       int32_t record_address);

}  // namespace cardora::isam::core
