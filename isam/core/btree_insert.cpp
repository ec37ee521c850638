/*
 * Adds a key with its record address to a B-tree index and splits the nodes that fill up, from the
 * leaf towards the root. TreeInsert checks the index parameters and takes the entry lock;
 * TreeInsertLocked then searches, gathers its edits in one TreeChange and ends with Commit. The
 * address comes from the engine's current_record_address, which must be set before the call.
 * IndexInsertAll and IndexUpdateAll work a level higher, on the indexes of a whole record, and
 * hold the lock on block 0 throughout.
 */
#include "isam/core/btree_insert.h"

#include <cstring>
#include <string>

#include "isam/core/btree_delete.h"
#include "isam/core/btree_node.h"
#include "isam/core/btree_search.h"
#include "isam/core/duplicate_chains.h"
#include "isam/core/file_context.h"
#include "isam/core/file_layout.h"
#include "isam/core/index_directory.h"
#include "isam/core/index_keys.h"
#include "isam/core/status_codes.h"

namespace cardora::isam::core {

namespace {

// The caller must hold the index entry lock. The entry is reloaded under that lock before p is
// used, since another user may have changed the root in the meantime.
int16_t TreeInsertLocked(const uint8_t* key) {
  EngineGlobals& engine = Engine();
  const int32_t address = engine.current_record_address;
  if (address == 0) return kStatusNoRecord;
  int16_t status = IndexEntryReload();
  if (status != 0) return status;
  const IndexParams& p = WorkingIndexParams();
  const size_t k = static_cast<size_t>(p.key_length);
  TreeChange change;

  // An empty index has no path to search: one new leaf with a single key becomes the root.
  if (p.root == 0) {
    int32_t leaf = 0;
    status = change.Allocate(kBlockLeaf, leaf);
    if (status != 0) return status;
    uint8_t* n = change.Image(leaf, 0, status);
    if (n == nullptr) return status;
    WriteLong(n, node::kParent, 0);
    std::memcpy(NodeKey(n, 0), key, k);
    NodeCountsSet(n, 1);
    NodePointerSet(n, 0, address);
    change.MarkReceiver(leaf);
    change.SetRoot(leaf);
    return change.Commit();
  }

  TreeSearchResult found;
  status = TreeSearch(key, 0, found);
  if (status != 0) return status;
  const int depth = found.path.levels - 1;

  // The key exists already: a unique index refuses it, otherwise only the key's chain grows and no
  // node can split. found.position counts from 1, the leaf accessors from 0.
  if (found.key_count > 0 && found.compare == 0) {
    if (p.unique != 0) return kStatusDuplicateKey;
    uint8_t* leaf = change.NodeImage(found.leaf, depth, status);
    if (leaf == nullptr) return status;
    int32_t chain = LeafDupChain(leaf, found.position - 1);
    status = DupAdd(change, chain);
    if (status != 0) return status;
    leaf = change.Held(found.leaf);
    LeafDupChainSet(leaf, found.position - 1, chain);
    change.MarkChanged(found.leaf);
    return change.Commit();
  }

  // Also counted from 1. A smaller key takes the place of the one found, a larger key goes after
  // it: found at 3 with compare above 0 gives 4.
  const int32_t position =
      found.key_count == 0 ? 1 : (found.compare < 0 ? found.position : found.position + 1);

  // How many nodes split: the leaf when it reaches its capacity, then each
  // ancestor that reaches its own; a split root needs one more block.
  int splits = 0;
  // A dry run of the splits, with no node edited yet. With a capacity of 7, a leaf of 6 keys
  // reaches 7 and splits, and its parent gains a key and is tested the same way. A leaf that is
  // itself the root gives splits = 1 and new_root, so two blocks.
  bool new_root = false;
  {
    int32_t count = found.key_count + 1;
    int32_t capacity = p.leaf_capacity;
    for (int level = depth; count >= capacity; --level) {
      ++splits;
      if (level == 0) {
        new_root = true;
        break;
      }
      NodeHeader header;
      status = NodeRead(found.path.block[level - 1], header);
      if (status != 0) return status;
      count = header.key_count + 1;
      capacity = p.branch_capacity;
    }
  }
  // All blocks are allocated before the first node is edited, so a failing allocation ends the
  // insert early. The order matters to the loop below: right leaf first, then right branches going
  // up, the new root last.
  std::vector<int32_t> fresh;
  for (int i = 0; i < splits + (new_root ? 1 : 0); ++i) {
    int32_t block = 0;
    status = change.Allocate(i == 0 ? kBlockLeaf : kBlockBranch, block);
    if (status != 0) return status;
    fresh.push_back(block);
  }

  uint8_t* leaf = change.NodeImage(found.leaf, depth, status);
  if (leaf == nullptr) return status;
  status = NodeInsertAt(leaf, key, address, position);
  if (status != 0) return status;
  change.MarkChanged(found.leaf);

  size_t next_fresh = 0;
  int32_t node_block = found.leaf;
  std::vector<uint8_t> separator;
  for (int level = depth;; --level) {
    uint8_t* n = change.Held(node_block);
    if (NodeKeyCount(n) < NodeCapacity(n)) break;
    // Stops if the nodes need more splits than the dry run counted.
    if (next_fresh >= fresh.size()) return kStatusNoRecord;
    const int32_t right = fresh[next_fresh++];
    if (change.Image(right, level, status) == nullptr) return status;
    status = NodeSplit(change, node_block, right, separator);
    if (status != 0) return status;
    if (level == 0) {
      if (next_fresh >= fresh.size()) return kStatusNoRecord;
      // The old root keeps its block as the left half. The new root gets the separator as its only
      // key and the two halves as children, and both halves must then name it as parent.
      const int32_t root = fresh[next_fresh++];
      uint8_t* r = change.Image(root, -1, status);
      if (r == nullptr) return status;
      WriteLong(r, node::kParent, 0);
      std::memcpy(NodeKey(r, 0), separator.data(), k);
      NodeCountsSet(r, 1);
      NodePointerSet(r, 0, node_block);
      NodePointerSet(r, 1, right);
      change.MarkReceiver(root);
      change.SetLong(node_block, static_cast<int32_t>(node::kParent), root);
      change.SetLong(right, static_cast<int32_t>(node::kParent), root);
      change.SetRoot(root);
      break;
    }
    const int32_t parent = found.path.block[level - 1];
    uint8_t* pn = change.NodeImage(parent, level - 1, status);
    if (pn == nullptr) return status;
    const int16_t entry = found.path.entry[level - 1];
    // The entry's sign is dropped to get the child slot: 2 stays 2, and -3 also gives 2.
    const int32_t child = entry < 0 ? -entry - 1 : entry;
    status = NodeInsertAt(pn, separator.data(), right, child + 1);
    if (status != 0) return status;
    change.MarkChanged(parent);
    // If this parent splits in the next turn, ChildrenReparent corrects the field for the children
    // that move.
    change.SetLong(right, static_cast<int32_t>(node::kParent), parent);
    node_block = parent;
  }
  return change.Commit();
}

}  // namespace

// Moves the upper part of left into right and returns the key for the parent in separator. Both
// blocks must already be held by change. A node below its capacity is left alone, with status 0
// and a separator of zeros. Linking right into the parent is left to the caller.
int16_t NodeSplit(TreeChange& change, int32_t left, int32_t right,
                  std::vector<uint8_t>& separator) {
  const IndexParams& p = WorkingIndexParams();
  uint8_t* l = change.Held(left);
  uint8_t* r = change.Held(right);
  if (l == nullptr || r == nullptr || !NodeCountsSound(l)) return kStatusNoRecord;
  const int32_t count = NodeKeyCount(l);
  const size_t k = static_cast<size_t>(p.key_length);
  separator.assign(k, 0);
  if (count < NodeCapacity(l)) return 0;
  const bool leaf = NodeIsLeaf(l);
  // A leaf of 7 keeps 3 keys and gives 4. A branch keeps only keep - 1 keys, as one goes up: 7
  // keys with keep 4 become 3, the separator and 3.
  int32_t keep = leaf ? p.leaf_capacity / 2 : p.min_keys;
  // A damaged MinKeys must not leave either half empty.
  if (keep < 2 || keep > count - 1) keep = count / 2;
  WriteWord(r, node::kType, leaf ? kBlockLeaf : kBlockBranch);
  WriteLong(r, node::kParent, ReadLong(l, node::kParent));
  // A leaf keeps this key as its largest; a branch gives it up, and the clearing loop below
  // removes it.
  std::memcpy(separator.data(), NodeKey(l, keep - 1), k);
  if (leaf) {
    for (int32_t i = keep; i < count; ++i) {
      std::memcpy(NodeKey(r, i - keep), NodeKey(l, i), k);
      NodePointerSet(r, i - keep, NodePointer(l, i));
      LeafDupChainSet(r, i - keep, LeafDupChain(l, i));
      std::memset(NodeKey(l, i), 0, k);
      NodePointerSet(l, i, 0);
      LeafDupChainSet(l, i, 0);
    }
    NodeCountsSet(l, keep);
    NodeCountsSet(r, count - keep);
    // Right goes between left and its old neighbour, so that neighbour's back link changes too.
    const int32_t next = ReadLong(l, node::kNextLeaf);
    WriteLong(r, node::kPrevLeaf, left);
    WriteLong(r, node::kNextLeaf, next);
    WriteLong(l, node::kNextLeaf, right);
    if (next != 0) change.SetLong(next, static_cast<int32_t>(node::kPrevLeaf), right);
  } else {
    for (int32_t i = keep; i < count; ++i)
      std::memcpy(NodeKey(r, i - keep), NodeKey(l, i), k);
    // A branch has one pointer more than keys, hence c <= count. Left keeps pointers 0 to keep -
    // 1, one more than its keys.
    for (int32_t c = keep; c <= count; ++c) {
      NodePointerSet(r, c - keep, NodePointer(l, c));
      NodePointerSet(l, c, 0);
    }
    for (int32_t i = keep - 1; i < count; ++i)
      std::memset(NodeKey(l, i), 0, k);
    NodeCountsSet(l, keep - 1);
    NodeCountsSet(r, count - keep);
    // Must follow NodeCountsSet, because the number of children is taken from right's key count.
    ChildrenReparent(change, right);
  }
  change.MarkReceiver(right);
  change.MarkChanged(left);
  return 0;
}

// Makes each child of a branch name it as parent; a leaf is left alone, as its pointers are record
// addresses and not blocks.
void ChildrenReparent(TreeChange& change, int32_t parent) {
  const uint8_t* n = change.Held(parent);
  if (n == nullptr || NodeIsLeaf(n)) return;
  const int32_t children = NodeKeyCount(n) + 1;
  for (int32_t c = 0; c < children; ++c) {
    const int32_t child = NodePointer(change.Held(parent), c);
    if (BlockNumberValid(child)) change.SetLong(child, static_cast<int32_t>(node::kParent), parent);
  }
}

int16_t TreeInsert(const uint8_t* key) {
  const IndexParams& p = WorkingIndexParams();
  if (p.key_length <= 0) return kStatusNoSuchIndex;
  // A branch needs room for 3 keys, as a split sends one up and each half must keep at least one.
  if (p.leaf_capacity < kMinimumLeafCapacity || p.branch_capacity < 3) return kStatusNoRecord;
  int16_t status = IndexEntryLock();
  if (status != 0) return status;
  // The work is in a function of its own so that its many early returns all pass the unlock below.
  status = TreeInsertLocked(key);
  IndexEntryUnlock();
  return status;
}

int16_t IndexInsertAll(const uint8_t* record, int32_t record_address) {
  if (LockBlock(0, kWaitForever) != 0) return kStatusLockFailed;
  int16_t status = IndexNamesLoad();
  if (status == 0) status = IndexKeysInsert(record, record_address);
  UnlockBlock(0);
  return status;
}

int16_t IndexUpdateAll(const uint8_t* old_record, const uint8_t* new_record,
                       int32_t record_address) {
  if (LockBlock(0, kWaitForever) != 0) return kStatusLockFailed;
  int16_t status = IndexNamesLoad();
  bool changed = false;
  if (status == 0) status = IndexKeysUpdate(old_record, new_record, record_address, changed);
  // Tested apart from status, so the remembered counter is also reset when the update fails after
  // changing something.
  if (changed) Engine().cursor_state.change_counter_seen = kChangeCounterStart;
  UnlockBlock(0);
  return status;
}

}  // namespace cardora::isam::core
