/*
 * Builds keys from records, compares them segment by segment, and finds them within a node or down
 * the tree. TreeSearch goes from the root to a leaf through the shared block buffer, noting its
 * path, and takes no lock of its own. TreeFirstLast goes down one edge of the tree under
 * IndexEntryLock and places the cursor. Both work from Engine().index_params, so an index must be
 * selected first. IndexEntryReload brings the changeable part of those parameters up to date from
 * the file.
 */
#include "isam/core/btree_search.h"

#include <cstring>

#include "isam/core/file_context.h"
#include "isam/core/file_layout.h"
#include "isam/core/node_images.h"
#include "isam/core/status_codes.h"
#include "isam/services/typed_compare.h"

namespace cardora::isam::core {

namespace {

// Entry offset inside its directory block.
int32_t EntryOffset() {
  // The entry's address packs block and offset in the same way as a record address, so the same
  // two functions take it apart.
  return RecordAddressOffset(Engine().index_params.entry_address);
}
int32_t EntryBlock() {
  return RecordAddressBlock(Engine().index_params.entry_address);
}

}  // namespace

// Puts the segments one after another without gaps, in segment order. Nothing is checked against
// the record or key size, so the segments must be known to fit; KeyBuildWithin is the bounded
// form.
void KeyBuildSegments(const std::vector<KeySegmentDef>& segments, const uint8_t* record,
                      uint8_t* key) {
  size_t at = 0;
  for (const KeySegmentDef& s : segments) {
    if (s.length <= 0) continue;
    std::memcpy(key + at, record + s.offset, static_cast<size_t>(s.length));
    at += static_cast<size_t>(s.length);
  }
}

void KeyBuildWithin(const std::vector<KeySegmentDef>& segments, int32_t key_length,
                    const uint8_t* record, int32_t record_length, uint8_t* key) {
  // A damaged entry must not make the copy leave the record or the key.
  int64_t at = 0;
  for (const KeySegmentDef& s : segments) {
    for (int32_t i = 0; i < s.length && at < key_length; ++i, ++at) {
      // Added in 64 bits, so that a large offset cannot overflow before it is checked.
      const int64_t from = int64_t{s.offset} + i;
      // A byte outside the record becomes 0 but still takes its place in the key, so later
      // segments do not shift. With a record of 10 bytes, a segment at offset 8 of length 4 gives
      // bytes 8 and 9 and two zeros.
      key[at] = from >= 0 && from < record_length ? record[from] : 0;
    }
  }
  for (; at < key_length; ++at)
    key[at] = 0;
}

// Takes the segments from the current index and the record length from the current file, so both
// must belong to this record. The key buffer needs KeyLength bytes.
void KeyBuild(const uint8_t* record, uint8_t* key) {
  const EngineGlobals& engine = Engine();
  const IndexParams& p = engine.index_params;
  KeyBuildWithin(p.segments, p.key_length, record, engine.file_state.record_length, key);
}

// The first segment that differs decides the sign. The loop still goes on, because a later
// PartialStop segment that differs also changes the result: -1 from segment 1 without the flag and
// a difference in segment 2 with it give -21.
int16_t KeyCompareSegments(const std::vector<KeySegmentDef>& segments, const uint8_t* a,
                           const uint8_t* b) {
  int16_t result = 0;
  size_t at = 0;
  for (size_t i = 0; i < segments.size(); ++i) {
    const KeySegmentDef& s = segments[i];
    int16_t v = services::TypedCompare(a + at, b + at, s.length, s.type);
    // Advances before the equality test, so that the next segment starts at the right byte in
    // either case. A segment without length takes no bytes, just as in KeyBuildSegments.
    at += static_cast<size_t>(s.length > 0 ? s.length : 0);
    if (v == 0) continue;
    if (s.descending != 0) v = static_cast<int16_t>(-v);
    if (result == 0) result = v;
    // Scaling happens once, as the loop ends here. The number, 10 * segment + 1 counted from 1,
    // names the first PartialStop segment that differs, while the sign stays that of the first
    // difference.
    if ((result == 1 || result == -1) && s.partial_stop != 0) {
      result = static_cast<int16_t>(result * (10 * (static_cast<int>(i) + 1) + 1));
      break;
    }
  }
  return result;
}

int16_t KeyCompare(const uint8_t* a, const uint8_t* b) {
  return KeyCompareSegments(Engine().index_params.segments, a, b);
}

// position counts from 1, and compare tells how the search key stands to the key there: negative
// when that key is above it, 0 when equal, positive only when the search key is above every key in
// the node.
int16_t NodeSearchIn(const uint8_t* node, const uint8_t* key, int16_t mode, int16_t& position,
                     int16_t& compare) {
  const IndexParams& p = Engine().index_params;
  const int16_t type = ReadWord(node, node::kType);
  if (type != kBlockBranch && type != kBlockLeaf) return kStatusBadBlock;
  const int32_t capacity = type == kBlockLeaf ? p.leaf_capacity : p.branch_capacity;
  const int16_t count = ReadWord(node, node::kKeyCount);
  // Keeps the comparisons below within the node's key slots when the count is damaged.
  if (count < 0 || count > capacity) return kStatusNoRecord;
  // With this answer a descent through a branch without keys takes child 0, the only one it has.
  if (count == 0) {
    position = 1;
    compare = -1;
    return 0;
  }
  // The first key the search stops at: one above the search key, or (but in
  // mode 2) equal to it. Keys are in ascending order, so the stops form the
  // end of the node and halving finds where they begin.
  auto compare_at = [&](int32_t at) {
    return KeyCompare(key, node + NodeKeyOffset(at - 1, p.key_length));
  };
  int32_t low = 1;
  // count + 1 stands for "no key stops the search". With four equal keys, mode 2 tries 3 and 4 and
  // ends at 5, which becomes position 4 with comparison 0; mode 0 tries 3, 2 and 1 and ends at
  // position 1.
  int32_t high = count + 1;
  int16_t c_low = 0;  // the comparison with key high, once known
  bool known = false;
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    const int16_t c = compare_at(middle);
    if (c < 0 || (c == 0 && mode != 2)) {
      high = middle;
      // high only moves to a key just compared, so when low meets it this value belongs to the
      // final position and needs no second comparison.
      c_low = c;
      known = true;
    } else {
      low = middle + 1;
    }
  }
  if (low > count) {
    // No key stops it: the last key, as a walk past the end leaves it.
    position = count;
    compare = compare_at(count);
  } else {
    position = static_cast<int16_t>(low);
    compare = known ? c_low : compare_at(low);
  }
  return 0;
}

int16_t NodeSearch(const uint8_t* key, int16_t mode, int16_t& position, int16_t& compare) {
  return NodeSearchIn(BlockBuffer(), key, mode, position, compare);
}

// Starts from the root held in memory, so a caller that needs the present tree must have reloaded
// the entry. On success the leaf is still in the block buffer. An empty tree gives
// kStatusNoRecord.
int16_t TreeSearch(const uint8_t* key, int16_t mode, TreeSearchResult& result) {
  const IndexParams& p = Engine().index_params;
  if (p.key_length <= 0) return kStatusNoSuchIndex;
  result = TreeSearchResult{};
  int32_t block = p.root;
  if (block == 0) return kStatusNoRecord;
  // The limit keeps the path arrays within bounds and ends a descent that damaged child pointers
  // would lead in a circle.
  for (int level = 0; level < kPathLevels; ++level) {
    int16_t status = IndexBlockRead(block, BlockBuffer());
    if (status != 0) return status;
    int16_t position = 0;
    int16_t c = 0;
    status = NodeSearch(key, mode, position, c);
    if (status == kStatusBadBlock) return kStatusWrongBlockType;
    if (status != 0) return status;
    const uint8_t* n = BlockBuffer();
    result.path.block[level] = block;
    result.path.levels = static_cast<int16_t>(level + 1);
    if (ReadWord(n, node::kType) == kBlockLeaf) {
      result.path.entry[level] = position;
      result.leaf = block;
      result.position = position;
      result.compare = c;
      result.key_count = ReadWord(n, node::kKeyCount);
      return 0;
    }
    int32_t child = 0;
    // A positive comparison means every key was passed, so the last child is taken; otherwise it
    // is the child left of the key that stopped the search. With three keys, passing all gives
    // entry 3 and child 3, and stopping at key 2 gives entry -2 and child 1. The sign thus records
    // the side taken.
    if (c > 0) {
      result.path.entry[level] = position;
      child = position;
    } else {
      result.path.entry[level] = static_cast<int16_t>(-position);
      child = position - 1;
    }
    block = ReadLong(n, p.branch_child_offset + 4 * child);
    // Checked before the next read, so that a damaged pointer is never used as a block number.
    if (!BlockNumberValid(block)) return kStatusBadBlock;
  }
  return kStatusWrongNode;
}

namespace {

// The header of the node whose bytes are given: -11 when it is no node.
int16_t NodeHeaderOf(const uint8_t* bytes, NodeHeader& header) {
  header = NodeHeader{};
  header.type = ReadWord(bytes, node::kType);
  if (header.type != kBlockBranch && header.type != kBlockLeaf) return kStatusWrongBlockType;
  header.parent = ReadLong(bytes, node::kParent);
  header.key_count = ReadWord(bytes, node::kKeyCount);
  header.pointer_count = ReadWord(bytes, node::kPointerCount);
  // Only leaves are linked to their neighbours; for a branch both links keep the values of a fresh
  // NodeHeader.
  if (header.type == kBlockLeaf) {
    header.prev_leaf = ReadLong(bytes, node::kPrevLeaf);
    header.next_leaf = ReadLong(bytes, node::kNextLeaf);
  }
  return 0;
}

}  // namespace

// Reads into an image of its own instead of the shared block buffer.
int16_t NodeRead(int32_t block, NodeHeader& header) {
  std::vector<uint8_t> image(static_cast<std::size_t>(BlockSize()));
  const int16_t status = IndexBlockRead(block, image.data());
  return status != 0 ? status : NodeHeaderOf(image.data(), header);
}

// The cursor is cleared first, so a failure leaves no old position behind. Once the lock is taken,
// each way out releases it by hand, and a new return must do the same.
int16_t TreeFirstLast(bool last, int32_t& record_address) {
  EngineGlobals& engine = Engine();
  CursorState& cursor = engine.cursor_state;
  const IndexParams& p = engine.index_params;
  record_address = 0;
  cursor.ClearPosition();
  int16_t status = IndexEntryLock();
  if (status != 0) return status;
  // The root as it is now, not as it was when the index was selected.
  const int64_t entry = BlockPosition(EntryBlock()) + EntryOffset();
  int32_t root = 0;
  int32_t counter = 0;
  // Root and counter are both read under the lock, so the counter stored in the cursor belongs to
  // the tree that is walked.
  status = ReadLongAt(entry + index_entry::kRoot, root);
  if (status == 0) status = ReadLongAt(entry + index_entry::kChangeCounter, counter);
  if (status != 0) {
    IndexEntryUnlock();
    return status;
  }
  engine.index_params.root = root;
  // An empty index is a success with address 0; the flag set depends on the end that was asked
  // for.
  if (root == 0) {
    if (last) {
      engine.file_state.end_of_file = kTrue;
    } else {
      engine.file_state.beginning_of_file = kTrue;
    }
    FileSave();
    IndexEntryUnlock();
    return 0;
  }
  int32_t block = root;
  NodeHeader header;
  std::vector<uint8_t> node(static_cast<std::size_t>(BlockSize()));
  for (int level = 0;; ++level) {
    if (level >= kPathLevels) {
      IndexEntryUnlock();
      return kStatusWrongNode;
    }
    status = IndexBlockRead(block, node.data());
    if (status == 0) status = NodeHeaderOf(node.data(), header);
    if (status != 0) {
      IndexEntryUnlock();
      return status;
    }
    // A leaf without keys is refused because the slot of its last key, count - 1, would not exist.
    // A branch without keys passes, as it still has child 0.
    const int32_t capacity = header.type == kBlockLeaf ? p.leaf_capacity : p.branch_capacity;
    if (header.key_count < 0 || header.key_count > capacity ||
        (header.type == kBlockLeaf && header.key_count == 0)) {
      IndexEntryUnlock();
      return kStatusNoRecord;
    }
    if (header.type == kBlockLeaf) break;
    // A branch has one child more than keys, so with 3 keys the last child is in slot 3.
    const int32_t child = last ? header.key_count : 0;
    block = ReadLong(node.data(), static_cast<std::size_t>(p.branch_child_offset) + 4 * child);
    if (!BlockNumberValid(block)) status = kStatusBadBlock;
    if (status != 0) {
      IndexEntryUnlock();
      return status;
    }
  }
  cursor.leaf_block = block;
  cursor.prev_leaf = header.prev_leaf;
  cursor.next_leaf = header.next_leaf;
  cursor.leaf_key_count = header.key_count;
  cursor.change_counter_seen = counter;
  const uint8_t* leaf = node.data();
  const auto last_slot = static_cast<std::size_t>(header.key_count - 1);
  // The first record of a key is in the leaf itself even when the key has duplicates, so the
  // cursor needs no group here.
  if (!last) {
    cursor.leaf_position = 1;
    record_address = ReadLong(leaf, static_cast<std::size_t>(p.leaf_record_offset));
  } else {
    cursor.leaf_position = header.key_count;
    const int32_t chain =
        ReadLong(leaf, static_cast<std::size_t>(p.leaf_dup_offset) + 4 * last_slot);
    if (chain == 0) {
      record_address =
          ReadLong(leaf, static_cast<std::size_t>(p.leaf_record_offset) + 4 * last_slot);
    } else {
      // Follow the chain to its last group; bounded by the groups a file holds.
      int32_t group = chain;
      uint8_t g[duplicate_group::kSize];
      int32_t blocks = 0;
      status = FileBlockCount(blocks);
      // No sound chain can have more groups than the file has room for, so a longer walk means
      // that the links run in a circle. If the block count could not be read, the loop below does
      // not start.
      const int64_t limit = int64_t{blocks} * DupGroupsPerBlock(BlockSize()) + 1;
      for (int64_t step = 0; status == 0; ++step) {
        if (step > limit || !BlockNumberValid(RecordAddressBlock(group))) {
          status = kStatusBadBlock;
          break;
        }
        status = FileReadAt(BlockPosition(RecordAddressBlock(group)) + RecordAddressOffset(group),
                            g, static_cast<int32_t>(sizeof g));
        if (status != 0) break;
        const int32_t next = ReadLong(g, duplicate_group::kNext);
        if (next == 0) break;
        group = next;
      }
      if (status == 0) {
        const int32_t start = ReadLong(g, duplicate_group::kDataStart);
        const int32_t length = ReadLong(g, duplicate_group::kDataLength);
        // A group must hold at least one 4-byte address and lie inside its block; the sum is taken
        // in 64 bits so that damaged values cannot overflow it.
        if (length < 4 || start < 0 || int64_t{start} + length > BlockSize()) {
          status = kStatusBadBlock;
        } else {
          cursor.dup_group = group;
          cursor.group_data_start = start;
          cursor.group_data_length = length;
          cursor.group_back = ReadLong(g, duplicate_group::kBack);
          cursor.group_next = 0;
          cursor.group_chain_position = ReadWord(g, duplicate_group::kChainPosition);
          // The position is a byte offset within the group's data: with two addresses, 8 bytes,
          // the last one is at 4.
          cursor.group_data_pos = length - 4;
          status = ReadLongAt(BlockPosition(RecordAddressBlock(group)) + start + length - 4,
                              record_address);
        }
      }
    }
  }
  if (status != 0) {
    cursor.ClearPosition();
    record_address = 0;
  } else if (record_address == 0) {
    // Address 0 with status 0 is the answer for an empty index, so an entry that yields 0 has to
    // be reported as damage.
    status = kStatusBadBlock;
    cursor.ClearPosition();
  }
  FileSave();
  IndexEntryUnlock();
  return status;
}

// Refreshes only what inserts, deletes and other users can change; segments, key length and array
// offsets stay as selected. It takes no lock, so the caller must hold one if the values are to
// stay true. When the read fails the parameters are unchanged.
int16_t IndexEntryReload() {
  IndexParams& p = Engine().index_params;
  uint8_t entry[index_entry::kFixedSize];
  int16_t status = FileReadAt(BlockPosition(EntryBlock()) + EntryOffset(), entry,
                              static_cast<int32_t>(sizeof entry));
  if (status != 0) return status;
  p.root = ReadLong(entry, index_entry::kRoot);
  p.min_keys = ReadWord(entry, index_entry::kMinKeys);
  p.nodes_first = ReadLong(entry, index_entry::kNodesFirst);
  p.nodes_last = ReadLong(entry, index_entry::kNodesLast);
  p.users = ReadWord(entry, index_entry::kUsers);
  p.change_counter = ReadLong(entry, index_entry::kChangeCounter);
  p.serial = ReadLong(entry, index_entry::kSerial);
  return 0;
}

// Makes the named index current for the length of the call. The caller's index name and parameters
// are put back at the end, whatever the outcome.
int16_t IndexSetMinKeys(const std::string& index_name, int16_t value) {
  EngineGlobals& engine = Engine();
  std::string saved = engine.index_name;
  IndexParams saved_params = engine.index_params;
  engine.index_name = index_name;
  // Brings the name to its fixed length: shorter names are filled with blanks, longer ones cut.
  engine.index_name.resize(kNameLength, ' ');
  int16_t status = IndexLookup();
  if (status == 1) status = kStatusNoSuchIndex;
  if (status == 0) {
    const IndexParams& p = engine.index_params;
    // Branch splits divide by MinKeys, so it may change only while there is no tree. With a branch
    // capacity of 7 the allowed values are 3 to 6.
    if (p.root != 0 || value < p.branch_capacity / 2 || value > p.branch_capacity - 1) {
      status = kStatusNoRecord;
    } else {
      status =
          WriteWordAt(BlockPosition(EntryBlock()) + EntryOffset() + index_entry::kMinKeys, value);
    }
    // Only a lookup that succeeded is released.
    IndexLookupRelease();
  }
  engine.index_name = saved;
  engine.index_params = saved_params;
  return status;
}

}  // namespace cardora::isam::core
