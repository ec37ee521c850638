// Duplicate chains: the second and further records of a key in an index that
// allows equal keys, listed in DuplicateGroups inside duplicate blocks of the
// index. The changes are made in the images of a TreeChange and written when
// it is committed.
#pragma once

#include <cstdint>

#include "isam/core/btree_change.h"

namespace cardora::isam::core {

// The first header among the block's DupGroupsPerBlock headers whose first
// long is 0 (the block's bytes in memory), or -1 when all are in use.
int32_t DupGroupSlot(const uint8_t* block_bytes);

// Walks the current index's block list for the first duplicate block with at
// least `need` free bytes and an unused group header. found = false when
// none qualifies. -19 for a damaged list.
int16_t DupBlockFind(int32_t need, int32_t& block, int32_t& slot, bool& found);

// Takes a new duplicate block for the index (all headers unused, FreeBytes
// for an empty data area); its image is held by the change.
int16_t DupBlockNew(TreeChange& change, int32_t& block);

// Adds the current RecordAddress to the front of the first group of the chain
// whose block has 4 free bytes (a new chain, or a new group at the chain's
// end in a new block, when there is none). chain_start is 0 for a key without
// duplicates and receives the new chain start.
int16_t DupAdd(TreeChange& change, int32_t& chain_start);

// Finds the current RecordAddress in a chain: the group's address and the
// offset of the address inside the group's data. -16 for a 0 address in a
// group, -254 when the chain ends without it.
int16_t DupFind(TreeChange& change, int32_t chain_start, int32_t& group, int32_t& offset);

// Takes the current RecordAddress out of its chain; a group left empty is
// cleared and unlinked, and chain_start follows when it was the first.
int16_t DupRemove(TreeChange& change, int32_t& chain_start);

// The first address of the chain's first group (the one promoted into the
// leaf when the leaf's own record is deleted).
int16_t DupFirstAddress(TreeChange& change, int32_t chain_start, int32_t& address);

}  // namespace cardora::isam::core
