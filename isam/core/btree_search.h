// B-tree search and key comparison: finding an index by name, building and
// comparing keys, searching a node and descending to a leaf, placing the
// cursor on the first or last key, and the per-index lock.
//
// Everything works on the current file and its current index (the file
// context of engine_state.h) and returns 0 or a status code.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "isam/core/engine_state.h"
#include "isam/core/index_directory.h"

namespace cardora::isam::core {

// Levels a SearchPath has room for (PATH_LEVELS).
inline constexpr int kPathLevels = 51;

// The way down of one TreeSearch. Entry d of a branch level is -p when the
// descent went to child p - 1 (the key is at most key p) and +p when it went
// to child p (beyond every key); the leaf level's entry is the leaf position.
// block[d] is the node read at level d (0 = the root).
struct SearchPath {
  int16_t levels = 0;
  std::array<int16_t, kPathLevels> entry{};
  std::array<int32_t, kPathLevels> block{};
};

struct TreeSearchResult {
  int32_t leaf = 0;       // block number of the leaf (also in the block buffer)
  int16_t position = 0;   // 1-based leaf position
  int16_t compare = 0;    // KeyCompare(search key, key at position); 0 = present
  int16_t key_count = 0;  // the leaf's KeyCount
  SearchPath path;
};

// The header of a node read straight from the file.
struct NodeHeader {
  int16_t type = 0;
  int32_t parent = 0;
  int16_t key_count = 0;
  int16_t pointer_count = 0;
  int32_t prev_leaf = 0;  // leaves only; 0 for a branch
  int32_t next_leaf = 0;
};

// IndexLookup, IndexLookupRelease, IndexSelectCore, IndexEntryLock and
// IndexEntryUnlock are in index_directory.h.

// Copies each segment's bytes of record, in key order, into key (KeyLength
// bytes), by the current index's segments.
void KeyBuild(const uint8_t* record, uint8_t* key);
// The same by given segments, for a key of key_length bytes from a record
// of record_length: bytes a damaged segment names outside the record are 0,
// and nothing is written past the key.
void KeyBuildWithin(const std::vector<KeySegmentDef>& segments, int32_t key_length,
                    const uint8_t* record, int32_t record_length, uint8_t* key);
// The same by given segments.
void KeyBuildSegments(const std::vector<KeySegmentDef>& segments, const uint8_t* record,
                      uint8_t* key);

// Compares two keys segment by segment with the field types' comparison: the
// first differing segment decides (negated when Descending); a difference in a
// PartialStop segment i (from 0) is reported as +-(10 x (i + 1) + 1).
int16_t KeyCompare(const uint8_t* a, const uint8_t* b);
int16_t KeyCompareSegments(const std::vector<KeySegmentDef>& segments, const uint8_t* a,
                           const uint8_t* b);

// Searches the node in the block buffer. position: the first key not less
// than key (mode 2: the first key greater than it), or the last key when none
// is; compare: KeyCompare(key, that key). -16 when the buffer holds no node,
// -254 when its KeyCount does not fit the capacity.
int16_t NodeSearch(const uint8_t* key, int16_t mode, int16_t& position, int16_t& compare);
// The same in the node at node: a binary search, whose result is the one a
// walk from the first key gives for keys in the order the index keeps.
int16_t NodeSearchIn(const uint8_t* node, const uint8_t* key, int16_t mode, int16_t& position,
                     int16_t& compare);

// Descends from the root to the leaf for key (mode 0: first key not less;
// mode 2: first key greater). Leaves the leaf in the block buffer. -23 when
// KeyLength is 0, -254 for an empty index, -11 for a block on the way that is
// no node, -36 for a tree deeper than kPathLevels. Takes no lock.
int16_t TreeSearch(const uint8_t* key, int16_t mode, TreeSearchResult& result);

// Places the cursor on the first (last = false) or last key of the current
// index and gives its record address (0 for an empty index, which sets the
// beginning or end flag). The cursor state is stored back into the slot.
int16_t TreeFirstLast(bool last, int32_t& record_address);

// Reads a node's header straight from the file: -11 when the block is no
// branch or leaf.
int16_t NodeRead(int32_t block, NodeHeader& header);

// Reads the current index's Root, MinKeys, NodesFirst, NodesLast and
// ChangeCounter again from its entry (another program may have changed the
// tree since the index was selected). Callers hold IndexEntryLock.
int16_t IndexEntryReload();

// Sets MinKeys of an empty index: value in BranchCapacity / 2 ..
// BranchCapacity - 1 and Root 0, else -254; -23 for no such index.
int16_t IndexSetMinKeys(const std::string& index_name, int16_t value);

}  // namespace cardora::isam::core
