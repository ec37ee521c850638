/*
 * Removes one record address under a key from the current index's tree and evens out nodes that
 * become too empty. TreeDelete holds the index entry's lock while TreeDeleteLocked finds the key,
 * edits its leaf or duplicate chain and climbs the search path. On the way up SiblingsFind loads
 * the neighbours of a node, and NodeRedistribute or NodeMerge moves keys between them. The node
 * edits are made on images held by one TreeChange and reach the file only in its Commit. The
 * address to remove comes from the engine's current_record_address.
 */
#include "isam/core/btree_delete.h"

#include <cstring>
#include <vector>

#include "isam/core/btree_insert.h"
#include "isam/core/btree_node.h"
#include "isam/core/duplicate_chains.h"
#include "isam/core/file_context.h"
#include "isam/core/file_layout.h"
#include "isam/core/index_directory.h"
#include "isam/core/status_codes.h"

namespace cardora::isam::core {

namespace {

// Both nodes are held, of one kind, and the children of parent on both sides
// of key `separator`.
bool Neighbours(TreeChange& change, int32_t separator, int32_t left, int32_t right,
                int32_t parent) {
  const uint8_t* l = change.Held(left);
  const uint8_t* r = change.Held(right);
  const uint8_t* p = change.Held(parent);
  // A damaged parent may name one block twice: a node is never merged with
  // itself or with its parent.
  if (l == nullptr || r == nullptr || p == nullptr) return false;
  if (left == right || left == parent || right == parent) return false;
  if (NodeIsLeaf(l) != NodeIsLeaf(r) || NodeIsLeaf(p)) return false;
  if (separator < 1 || separator > NodeKeyCount(p)) return false;
  // Keys count from 1 here and children from 0: with separator 2, left must be child 1 and right
  // child 2, and the key between them is at index 1.
  return NodePointer(p, separator - 1) == left && NodePointer(p, separator) == right;
}

// The entries of a leaf or branch pair in one sequence, for moving them
// across the boundary.
struct Entries {
  std::vector<uint8_t> keys;  // count x KeyLength
  // Branches have one child more than keys: nodes of 3 and 2 keys give 6 keys with the separator,
  // and 7 pointers.
  std::vector<int32_t> pointers;
  std::vector<int32_t> chains;  // leaves only
};

int16_t TreeDeleteLocked(const uint8_t* key) {
  EngineGlobals& engine = Engine();
  // Remembered because the engine's field is changed for a while below and has to be put back.
  const int32_t address = engine.current_record_address;
  // Read again under the lock, since the root may have changed before the lock was obtained.
  int16_t status = IndexEntryReload();
  if (status != 0) return status;
  const IndexParams& p = WorkingIndexParams();
  if (p.root == 0 || address == 0) return kStatusNoRecord;
  TreeSearchResult found;
  status = TreeSearch(key, 0, found);
  if (status != 0) return status;
  if (found.key_count == 0 || found.compare != 0) return kStatusNoRecord;
  // 0 means that the root itself is the leaf.
  const int depth = found.path.levels - 1;
  TreeChange change;
  uint8_t* leaf = change.NodeImage(found.leaf, depth, status);
  if (leaf == nullptr) return status;
  const int32_t slot = found.position - 1;
  int32_t chain = LeafDupChain(leaf, slot);
  const int32_t leaf_address = NodePointer(leaf, slot);

  // The leaf holds one address of the key and the chain holds the others. With A in the leaf and
  // B, C in the chain, deleting A moves B into the leaf and takes B out of the chain; deleting C
  // changes the chain alone.
  if (chain != 0) {
    int32_t promoted = 0;
    if (leaf_address == address) {
      status = DupFirstAddress(change, chain, promoted);
      if (status != 0) return status;
      engine.current_record_address = promoted;
    }
    status = DupRemove(change, chain);
    // Restored before the status is looked at, so the caller finds its address unchanged after a
    // failure too.
    engine.current_record_address = address;
    if (status != 0) return status;
    leaf = change.Held(found.leaf);
    if (promoted != 0) NodePointerSet(leaf, slot, promoted);
    // The chain is stored again because the removal may have changed where it starts. The key
    // itself stays, so no balancing follows.
    LeafDupChainSet(leaf, slot, chain);
    change.MarkChanged(found.leaf);
    return change.Commit();
  }
  // The key exists but belongs to another record, so nothing is deleted.
  if (leaf_address != address) return kStatusNoRecord;

  int32_t removed = 0;
  status = NodeRemoveAt(leaf, found.position, nullptr, removed);
  if (status != 0) return status;
  change.MarkChanged(found.leaf);

  // A leaf that is the root has no minimum. Once its last key is gone the tree is empty: the root
  // becomes 0 and the block is freed.
  if (depth == 0) {
    if (NodeKeyCount(leaf) == 0) {
      change.SetRoot(0);
      change.FreeLater(found.leaf);
    }
    return change.Commit();
  }
  // With a leaf capacity of 7 the minimum is 3: going from 4 keys to 3 ends here, going from 3 to
  // 2 leads to the siblings.
  if (NodeKeyCount(leaf) >= p.leaf_capacity / 2) return change.Commit();

  int32_t node = found.leaf;
  int32_t min = p.leaf_capacity / 2;
  for (int level = depth; level >= 1; --level) {
    Siblings s;
    status = SiblingsFind(change, found.path, level, s);
    if (status != 0) return status;
    const int32_t parent = found.path.block[level - 1];
    bool merged = false;
    const uint8_t* left = s.left != 0 ? change.Held(s.left) : nullptr;
    const uint8_t* right = s.right != 0 ? change.Held(s.right) : nullptr;
    // A sibling gives keys only if it has more than the minimum. With a minimum of 3, a node of 2
    // beside a left leaf of 4 ends as 3 and 3; beside a left leaf of 3 and no richer right one, it
    // is merged into a leaf of 5.
    if (left != nullptr && NodeKeyCount(left) > min) {
      status = NodeRedistribute(change, s.slot, s.left, node, parent);
    } else if (right != nullptr && NodeKeyCount(right) > min) {
      status = NodeRedistribute(change, s.slot + 1, node, s.right, parent);
    } else if (left != nullptr) {
      status = NodeMerge(change, s.slot, s.left, node, parent, merged);
    } else if (right != nullptr) {
      status = NodeMerge(change, s.slot + 1, node, s.right, parent, merged);
    } else {
      status = kStatusNoRecord;  // a parent without keys below the root
    }
    if (status != 0) return status;
    // Leaves have their own minimum; from the second round on the nodes are branches.
    min = p.min_keys;
    const uint8_t* pn = change.Held(parent);
    const int32_t keys = NodeKeyCount(pn);
    if (level - 1 == 0) {
      // The root may go down to a single key, whatever min_keys says.
      if (keys >= 1) break;
      // The root branch has no key left: its only child becomes the root.
      const int32_t child = NodePointer(pn, 0);
      // The child may be the node just merged, which is held; SetLong then changes its image,
      // otherwise the long is written in place.
      change.SetLong(child, static_cast<int32_t>(node::kParent), 0);
      change.SetRoot(child);
      change.FreeLater(parent);
      break;
    }
    // A parent with exactly min_keys keys is still taken through another round.
    if (keys > p.min_keys) break;
    node = parent;
  }
  return change.Commit();
}

}  // namespace

int16_t SiblingsFind(TreeChange& change, const SearchPath& path, int level, Siblings& siblings) {
  // A sibling that does not exist stays 0, which the caller tests for.
  siblings = Siblings{};
  if (level < 1 || level >= path.levels) return kStatusNoRecord;
  int16_t status = 0;
  const int32_t parent = path.block[level - 1];
  uint8_t* pn = change.NodeImage(parent, level - 1, status);
  if (pn == nullptr) return status;
  if (NodeIsLeaf(pn)) return kStatusWrongNode;
  const int16_t entry = path.entry[level - 1];
  // Negative entries encode the child as -entry - 1: -1 is child 0 and -3 is child 2. Other
  // entries are the child number itself.
  const int32_t slot = entry < 0 ? -entry - 1 : entry;
  const int32_t keys = NodeKeyCount(pn);
  // The parent must still name the node the search went through; otherwise the slot says nothing
  // about its neighbours.
  if (slot < 0 || slot > keys || NodePointer(pn, slot) != path.block[level]) return kStatusNoRecord;
  siblings.slot = slot;
  if (slot > 0) siblings.left = NodePointer(pn, slot - 1);
  if (slot < keys) siblings.right = NodePointer(pn, slot + 1);
  // The node at this level must already be held. In a delete this is the leaf loaded at the start,
  // or the parent loaded in the round before.
  const bool leaf = NodeIsLeaf(change.Held(path.block[level]));
  for (int32_t* sibling : {&siblings.left, &siblings.right}) {
    if (*sibling == 0) continue;
    uint8_t* n = change.NodeImage(*sibling, level, status);
    if (n == nullptr) return status;
    if (NodeIsLeaf(n) != leaf) return kStatusWrongNode;
  }
  return 0;
}

int16_t NodeRedistribute(TreeChange& change, int32_t separator, int32_t left, int32_t right,
                         int32_t parent) {
  if (!Neighbours(change, separator, left, right, parent)) return kStatusNoRecord;
  const IndexParams& p = WorkingIndexParams();
  const size_t k = static_cast<size_t>(p.key_length);
  uint8_t* l = change.Held(left);
  uint8_t* r = change.Held(right);
  uint8_t* pn = change.Held(parent);
  const bool leaf = NodeIsLeaf(l);
  const int32_t lc = NodeKeyCount(l);
  const int32_t rc = NodeKeyCount(r);
  const int32_t total = lc + rc;
  // The left node gets the larger half: 7 keys are split into 4 and 3.
  const int32_t want = (total + 1) / 2;
  // Two branches need two keys besides the separator, so that neither side ends up without one.
  if (leaf ? want < p.leaf_capacity / 2 : total < 2) return kStatusNoRecord;
  if (want == lc) return 0;

  // Everything of both nodes (and, for branches, the separator between them)
  // in one sequence.
  Entries all;
  auto take = [&](const uint8_t* n, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      all.keys.insert(all.keys.end(), NodeKey(n, i), NodeKey(n, i) + k);
      all.pointers.push_back(NodePointer(n, i));
      if (leaf) all.chains.push_back(LeafDupChain(n, i));
    }
    if (!leaf) all.pointers.push_back(NodePointer(n, count));
  };
  // Between branches the separator is a key of its own and joins the sequence. Between leaves it
  // only repeats a key of the left leaf, so adding it would make an entry without an address.
  take(l, lc);
  if (!leaf)
    all.keys.insert(all.keys.end(), NodeKey(pn, separator - 1), NodeKey(pn, separator - 1) + k);
  take(r, rc);

  // Clear both nodes' arrays and fill them again.
  auto clear = [&](uint8_t* n) {
    // Everything has been copied into the sequence before this runs. Clearing the full capacity
    // leaves no old keys or pointers behind the new counts.
    const int32_t capacity = NodeCapacity(n);
    std::memset(NodeKey(n, 0), 0, k * static_cast<size_t>(capacity));
    for (int32_t i = 0; i < (leaf ? capacity : capacity + 1); ++i)
      NodePointerSet(n, i, 0);
    if (leaf) {
      for (int32_t i = 0; i < capacity; ++i)
        LeafDupChainSet(n, i, 0);
    }
  };
  clear(l);
  clear(r);
  const int32_t right_count = total - want;
  for (int32_t i = 0; i < want; ++i) {
    std::memcpy(NodeKey(l, i), all.keys.data() + k * static_cast<size_t>(i), k);
    NodePointerSet(l, i, all.pointers[static_cast<size_t>(i)]);
    if (leaf) LeafDupChainSet(l, i, all.chains[static_cast<size_t>(i)]);
  }
  if (leaf) {
    for (int32_t i = 0; i < right_count; ++i) {
      const size_t from = static_cast<size_t>(want + i);
      std::memcpy(NodeKey(r, i), all.keys.data() + k * from, k);
      NodePointerSet(r, i, all.pointers[from]);
      LeafDupChainSet(r, i, all.chains[from]);
    }
    // The separator above two leaves is the highest key of the left one.
    std::memcpy(NodeKey(pn, separator - 1), NodeKey(l, want - 1), k);
  } else {
    // Example with 5 and 2 keys: the sequence has keys 0 to 7 and children 0 to 8, and want is 4.
    // The left branch takes keys 0 to 3 and children 0 to 4, key 4 goes up to the parent, and the
    // right branch takes keys 5 to 7 and children 5 to 8.
    NodePointerSet(l, want, all.pointers[static_cast<size_t>(want)]);
    std::memcpy(NodeKey(pn, separator - 1), all.keys.data() + k * static_cast<size_t>(want), k);
    for (int32_t i = 0; i < right_count; ++i) {
      std::memcpy(NodeKey(r, i), all.keys.data() + k * static_cast<size_t>(want + 1 + i), k);
    }
    for (int32_t c = 0; c <= right_count; ++c) {
      NodePointerSet(r, c, all.pointers[static_cast<size_t>(want + 1 + c)]);
    }
  }
  NodeCountsSet(l, want);
  NodeCountsSet(r, right_count);
  if (!leaf) {
    // Children that changed sides name their new parent: they form one run
    // next to the boundary.
    if (want > lc) {
      // The left branch already had children 0 to lc. If it grows from 2 keys to 4, children 3 and
      // 4 are new to it.
      for (int32_t c = lc + 1; c <= want; ++c) {
        change.SetLong(NodePointer(l, c), static_cast<int32_t>(node::kParent), left);
      }
    } else {
      for (int32_t c = 0; c < lc - want; ++c) {
        change.SetLong(NodePointer(r, c), static_cast<int32_t>(node::kParent), right);
      }
    }
  }
  // The node that gained keys is written before the one that gave them.
  change.MarkReceiver(want > lc ? left : right);
  change.MarkChanged(want > lc ? right : left);
  change.MarkChanged(parent);
  return 0;
}

int16_t NodeMerge(TreeChange& change, int32_t separator, int32_t left, int32_t right,
                  int32_t parent, bool& merged) {
  merged = false;
  if (!Neighbours(change, separator, left, right, parent)) return kStatusWrongNode;
  const IndexParams& p = WorkingIndexParams();
  const size_t k = static_cast<size_t>(p.key_length);
  uint8_t* l = change.Held(left);
  uint8_t* r = change.Held(right);
  uint8_t* pn = change.Held(parent);
  const bool leaf = NodeIsLeaf(l);
  const int32_t lc = NodeKeyCount(l);
  const int32_t rc = NodeKeyCount(r);
  // A branch takes the separator too: count it, so the merged node is never
  // full.
  const int32_t merged_count = leaf ? lc + rc : lc + rc + 1;
  // With a capacity of 7, branches of 3 and 2 keys merge into 6, while 3 and 3 would make 7 and
  // are redistributed instead. In that case merged stays false and both nodes remain.
  if (merged_count >= NodeCapacity(l))
    return NodeRedistribute(change, separator, left, right, parent);
  if (leaf) {
    for (int32_t i = 0; i < rc; ++i) {
      std::memcpy(NodeKey(l, lc + i), NodeKey(r, i), k);
      NodePointerSet(l, lc + i, NodePointer(r, i));
      LeafDupChainSet(l, lc + i, LeafDupChain(r, i));
    }
    // The right leaf drops out of the leaf chain: the left one takes over its successor, and that
    // successor has to point back to the left one. 0 means there is no further leaf.
    const int32_t next = ReadLong(r, node::kNextLeaf);
    WriteLong(l, node::kNextLeaf, next);
    if (next != 0) change.SetLong(next, static_cast<int32_t>(node::kPrevLeaf), left);
  } else {
    // The separator comes down because the right node's first child needs a key between it and the
    // left node's last child.
    std::memcpy(NodeKey(l, lc), NodeKey(pn, separator - 1), k);
    for (int32_t i = 0; i < rc; ++i)
      std::memcpy(NodeKey(l, lc + 1 + i), NodeKey(r, i), k);
    for (int32_t c = 0; c <= rc; ++c)
      NodePointerSet(l, lc + 1 + c, NodePointer(r, c));
  }
  NodeCountsSet(l, merged_count);
  if (!leaf) {
    // All children of the right branch have moved, so each one names the left branch as its
    // parent.
    for (int32_t c = 0; c <= rc; ++c) {
      change.SetLong(NodePointer(r, c), static_cast<int32_t>(node::kParent), left);
    }
  }
  int32_t removed = 0;
  // The parent loses the key between the two nodes, which may leave it short itself; the loop in
  // TreeDeleteLocked checks that next.
  int16_t status = NodeRemoveAt(pn, separator, nullptr, removed);
  if (status != 0) return status;
  change.MarkReceiver(left);
  change.MarkChanged(parent);
  // The right node is no longer written, only released once the rest of the change is in the file.
  change.FreeLater(right);
  merged = true;
  return 0;
}

int16_t TreeDelete(const uint8_t* key) {
  const IndexParams& p = WorkingIndexParams();
  if (p.key_length <= 0) return kStatusNoSuchIndex;
  // With smaller capacities the splitting and merging arithmetic has no room to work, so such an
  // index is refused before the lock is taken.
  if (p.leaf_capacity < kMinimumLeafCapacity || p.branch_capacity < 3) return kStatusNoRecord;
  int16_t status = IndexEntryLock();
  if (status != 0) return status;
  // The TreeChange lives inside this call, so blocks its destructor gives back are released while
  // the entry is still locked.
  status = TreeDeleteLocked(key);
  IndexEntryUnlock();
  return status;
}

}  // namespace cardora::isam::core
