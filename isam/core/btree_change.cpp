/*
 * Collects one change of an index tree in memory and brings it to the file as a whole. Allocate
 * takes new blocks at once; nodes are then edited in images_, while single longs of blocks without
 * an image wait in fields_ until Commit turns both into writes. Before Commit first writes a
 * block, the block's bytes go into originals_, which Undo plays back when a step fails. The
 * positions used for the index entry come from Engine().index_params, so the same index must stay
 * current from the first call to the last.
 */
#include "isam/core/btree_change.h"

#include <algorithm>
#include <cstring>

#include "isam/core/btree_node.h"
#include "isam/core/btree_search.h"
#include "isam/core/engine_state.h"
#include "isam/core/file_context.h"
#include "isam/core/file_layout.h"
#include "isam/core/index_directory.h"
#include "isam/core/node_images.h"
#include "isam/core/status_codes.h"

namespace cardora::isam::core {

namespace {

// Computed on each call from the engine's current index, so the result follows whichever index is
// selected at that moment.
int64_t EntryPosition() {
  const int32_t address = Engine().index_params.entry_address;
  return BlockPosition(RecordAddressBlock(address)) + RecordAddressOffset(address);
}

// Gives a block of the index back: off the index's list, onto the free list.
// The caller holds block 0's range.
int16_t ReleaseBlock(int32_t block) {
  // The type is read from the block's first word, because callers know only the block number.
  // Unlinking comes first, and a block that could not be unlinked is not put on the free list.
  int16_t type = 0;
  int16_t status = ReadWordAt(BlockPosition(block), type);
  if (status == 0) status = NodeListLink(block, type, 0, kLockNone);
  if (status == 0) status = BlockFree(block);
  return status;
}

}  // namespace

TreeChange::TreeChange() = default;

TreeChange::~TreeChange() {
  // A caller that returns early on an error gets its new blocks given back here. Commit and
  // Abandon set done_ because they settle those blocks themselves.
  if (!done_) GiveBack();
}

int16_t TreeChange::Allocate(int16_t type, int32_t& block) {
  // On every failing path block is 0 at the end, so the caller never holds a number it does not
  // own.
  block = 0;
  if (LockBlock(0, kWaitForever) != 0) return kStatusLockFailed;
  // Everything the allocation may touch is kept first: block 0 (the free
  // list), the directory (the index's list ends), the free list's head (its
  // link is overwritten) and the first block of the index's list.
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> kept;
  // One block can play two of these roles, so a block already saved is not copied again.
  auto keep = [&](int32_t b) -> int16_t {
    for (const auto& k : kept) {
      if (k.first == b) return 0;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(BlockSize()));
    int16_t st = FileReadAt(BlockPosition(b), bytes.data(), BlockSize());
    if (st == 0) kept.emplace_back(b, std::move(bytes));
    return st;
  };
  int32_t free_head = 0;
  int32_t free_count = 0;
  int32_t nodes_first = 0;
  int32_t blocks_before = 0;
  int16_t status = keep(0);
  if (status == 0) status = keep(RecordAddressBlock(Engine().index_params.entry_address));
  if (status == 0) status = ReadLongAt(file_header::kFreeHead, free_head);
  if (status == 0) status = ReadLongAt(file_header::kFreeCount, free_count);
  if (status == 0) status = ReadLongAt(EntryPosition() + index_entry::kNodesFirst, nodes_first);
  // An empty free list has no head to save, and a number that is not a valid block is skipped
  // instead of read.
  if (status == 0 && free_count > 0 && BlockNumberValid(free_head)) status = keep(free_head);
  if (status == 0 && BlockNumberValid(nodes_first)) status = keep(nodes_first);
  if (status == 0) status = FileBlockCount(blocks_before);
  if (status != 0) {
    UnlockBlock(0);
    return status;
  }
  status = BlockAlloc(block);
  if (status == 0) status = NodeListLink(block, type, 1, kLockNone);
  if (status != 0) {
    // Put back what was kept; a block appended to the file goes onto the
    // free list, so that nothing is left that belongs to no structure.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
      FileWriteAt(BlockPosition(it->first), it->second.data(),
                  static_cast<int32_t>(it->second.size()));
    }
    int32_t blocks_after = 0;
    // With 10 blocks before the call, numbers 0 to 9 existed, so a block numbered 10 was appended
    // and the restored free list does not know it. A lower number came from the free list, which
    // the restore has already put back.
    if (block != 0 && block >= blocks_before && FileBlockCount(blocks_after) == 0 &&
        blocks_after > block) {
      BlockFree(block);
    }
    // The directory was just put back in the file; the engine's copy of the entry has to follow
    // it.
    IndexEntryReload();
    UnlockBlock(0);
    block = 0;
    return status;
  }
  UnlockBlock(0);
  // Recorded only after both steps succeeded, so GiveBack deals only with blocks that are linked
  // into the index's list.
  allocated_.push_back(block);
  // Linking the new block changed the list links of the block that was
  // first on the index's list; held images must not write them back stale.
  for (auto& [held, image] : images_) {
    // Two adjacent longs, the links to both neighbours. The image is not marked changed, since the
    // file already has these values.
    uint8_t links[8];
    if (FileReadAt(BlockPosition(held) + node::kNextInIndex, links, sizeof links) == 0) {
      std::memcpy(image.bytes.data() + node::kNextInIndex, links, sizeof links);
    }
  }
  return 0;
}

// The pointer returned stays valid while further images are added: the map does not move its
// elements and the byte vector keeps its size. Level counts only in the call that creates the
// image.
uint8_t* TreeChange::Image(int32_t block, int level, int16_t& status) {
  status = 0;
  auto found = images_.find(block);
  if (found != images_.end()) return found->second.bytes.data();
  if (!BlockNumberValid(block)) {
    status = kStatusBadBlock;
    return nullptr;
  }
  Image_ image;
  image.bytes.resize(static_cast<size_t>(BlockSize()));
  image.level = level;
  if (!NodeImageGet(block, image.bytes.data())) {
    status = FileReadAt(BlockPosition(block), image.bytes.data(), BlockSize());
    if (status != 0) return nullptr;
  }
  // Fields set before the image was taken go into it.
  for (auto it = fields_.begin(); it != fields_.end();) {
    // Left in fields_, the value would first be written in place and then be overwritten by the
    // image if that is written in step 3.
    if (it->block == block) {
      WriteLong(image.bytes.data(), static_cast<size_t>(it->offset), it->value);
      image.changed = true;
      it = fields_.erase(it);
    } else {
      ++it;
    }
  }
  return images_.emplace(block, std::move(image)).first->second.bytes.data();
}

uint8_t* TreeChange::NodeImage(int32_t block, int level, int16_t& status) {
  uint8_t* image = Image(block, level, status);
  if (image == nullptr) return nullptr;
  // A refused block stays in images_, so Held would still return it. Callers have to stop on
  // nullptr.
  if (!NodeCountsSound(image)) {
    status = kStatusNoRecord;
    return nullptr;
  }
  return image;
}

uint8_t* TreeChange::Held(int32_t block) {
  auto found = images_.find(block);
  return found == images_.end() ? nullptr : found->second.bytes.data();
}

void TreeChange::MarkReceiver(int32_t block) {
  auto found = images_.find(block);
  if (found == images_.end()) return;
  // Sets changed as well, because Commit skips images without it. MarkChanged leaves receiver
  // alone, so the two may be called in either order.
  found->second.receiver = true;
  found->second.changed = true;
}

void TreeChange::MarkChanged(int32_t block) {
  auto found = images_.find(block);
  if (found != images_.end()) found->second.changed = true;
}

void TreeChange::SetLong(int32_t block, int32_t offset, int32_t value) {
  auto found = images_.find(block);
  if (found != images_.end()) {
    WriteLong(found->second.bytes.data(), static_cast<size_t>(offset), value);
    found->second.changed = true;
    return;
  }
  // The last value wins: a child's Parent set to 12 and later to 15 leaves one entry holding 15,
  // and the place is written once.
  for (Field& f : fields_) {
    if (f.block == block && f.offset == offset) {
      f.value = value;
      return;
    }
  }
  fields_.push_back({block, offset, value});
}

void TreeChange::SetRoot(int32_t root) {
  // A flag of its own is needed because 0 is a real value for the root: it stands for an empty
  // tree.
  set_root_ = true;
  root_ = root;
}

void TreeChange::FreeLater(int32_t block) {
  // A block listed twice would be released twice. Commit also consults this list to leave out
  // images and fields of blocks about to go.
  if (!Freed(block)) to_free_.push_back(block);
}

bool TreeChange::Freed(int32_t block) const {
  return std::find(to_free_.begin(), to_free_.end(), block) != to_free_.end();
}

int16_t TreeChange::Keep(int32_t block) {
  // Only the first copy counts. By a second call the block may already be written, and saving it
  // again would make Undo restore the changed bytes.
  for (const auto& kept : originals_) {
    if (kept.first == block) return 0;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(BlockSize()));
  int16_t status = FileReadAt(BlockPosition(block), bytes.data(), BlockSize());
  if (status != 0) return status;
  originals_.emplace_back(block, std::move(bytes));
  return 0;
}

int16_t TreeChange::WriteImage(int32_t block) {
  int16_t status = Keep(block);
  if (status != 0) return status;
  const Image_& image = images_.at(block);
  // The image goes out through the engine's shared block buffer, so whatever that buffer held
  // before is lost.
  std::memcpy(BlockBuffer(), image.bytes.data(), image.bytes.size());
  return BlockIo(block, 0, kLockNone);
}

int16_t TreeChange::WriteField(const Field& field) {
  int16_t status = Keep(field.block);
  if (status != 0) return status;
  // Only links of the index's own nodes and duplicate groups are written
  // here: a damaged link naming a block of another structure is refused.
  const std::vector<uint8_t>& original = OriginalOf(field.block);
  // The sum is formed in 64 bits, so a huge offset cannot wrap round and pass. With blocks of 1536
  // bytes the last offset accepted is 1532.
  const int16_t type = ReadWord(original.data(), node::kType);
  if ((type != kBlockBranch && type != kBlockLeaf && type != kBlockDuplicates) ||
      field.offset < 0 || int64_t{field.offset} + 4 > BlockSize()) {
    return kStatusWrongBlockType;
  }
  return WriteLongAt(BlockPosition(field.block) + field.offset, field.value);
}

const std::vector<uint8_t>& TreeChange::OriginalOf(int32_t block) const {
  for (const auto& kept : originals_) {
    if (kept.first == block) return kept.second;
  }
  return originals_.back().second;
}

void TreeChange::Undo() {
  // Each block is in originals_ once, so the result does not depend on the order. With the list
  // emptied, a second call writes nothing.
  for (auto it = originals_.rbegin(); it != originals_.rend(); ++it) {
    FileWriteAt(BlockPosition(it->first), it->second.data(),
                static_cast<int32_t>(it->second.size()));
  }
  originals_.clear();
}

void TreeChange::GiveBack() {
  for (auto it = allocated_.rbegin(); it != allocated_.rend(); ++it)
    ReleaseBlock(*it);
  // Emptied so that a later call does not release the same blocks again.
  allocated_.clear();
}

void TreeChange::Abandon() {
  GiveBack();
  done_ = true;
}

int16_t TreeChange::Commit() {
  // Set before the first write: from here on Commit decides what happens to the new blocks, and
  // the destructor stays out of it.
  done_ = true;
  std::vector<int32_t> receivers;
  std::vector<int32_t> others;
  for (const auto& [block, image] : images_) {
    // Images that were only read need no write, and the content of a block about to be freed no
    // longer matters.
    if (!image.changed || Freed(block)) continue;
    (image.receiver ? receivers : others).push_back(block);
  }
  // With images at levels 0, 1, 2 and kDuplicateLevel, receivers go out as 1000, 2, 1, 0 and the
  // others in the opposite direction.
  std::stable_sort(receivers.begin(), receivers.end(),
                   [&](int32_t a, int32_t b) { return images_[a].level > images_[b].level; });
  std::stable_sort(others.begin(), others.end(),
                   [&](int32_t a, int32_t b) { return images_[a].level < images_[b].level; });
  int16_t status = 0;
  for (int32_t block : receivers) {
    if ((status = WriteImage(block)) != 0) break;
  }
  if (status == 0) {
    for (const Field& f : fields_) {
      if (Freed(f.block)) continue;
      if ((status = WriteField(f)) != 0) break;
    }
  }
  if (status == 0) {
    for (int32_t block : others) {
      if ((status = WriteImage(block)) != 0) break;
    }
  }
  const int32_t directory = RecordAddressBlock(Engine().index_params.entry_address);
  if (status == 0 && set_root_) {
    status = Keep(directory);
    if (status == 0) status = WriteLongAt(EntryPosition() + index_entry::kRoot, root_);
    // The engine's copy changes only after the file took the new root.
    if (status == 0) Engine().index_params.root = root_;
  }
  if (status == 0 && bump_counter_) {
    int32_t counter = 0;
    status = Keep(directory);
    // The counter is advanced from the value in the file, not from the engine's copy.
    if (status == 0) status = ReadLongAt(EntryPosition() + index_entry::kChangeCounter, counter);
    if (status == 0) {
      counter = ChangeCounterNext(counter);
      status = WriteLongAt(EntryPosition() + index_entry::kChangeCounter, counter);
    }
    if (status == 0) Engine().index_params.change_counter = counter;
    // The counter came round: its values could name old states again, so
    // the index takes a new serial number with it.
    if (status == 0 && counter == ChangeCounterNext(INT32_MAX)) {
      int32_t serial = 0;
      status = IndexSerialTake(serial);
      if (status == 0) status = WriteLongAt(EntryPosition() + index_entry::kSerial, serial);
      if (status == 0) Engine().index_params.serial = serial;
    }
  }
  if (status != 0) {
    // The originals were read after Allocate had linked the new blocks, so the restored lists
    // still name them. GiveBack therefore has to run after Undo; the other way round, Undo would
    // link released blocks again.
    Undo();
    if (set_root_) {
      int32_t root = 0;
      // The engine may already hold the new root, so it is read back from the restored entry.
      if (ReadLongAt(EntryPosition() + index_entry::kRoot, root) == 0) {
        Engine().index_params.root = root;
      }
    }
    GiveBack();
    return status;
  }
  allocated_.clear();
  if (to_free_.empty()) {
    originals_.clear();
    return 0;
  }
  // Freeing changes block 0, the directory and the neighbours on the index's
  // list: they are kept too, so a failure here still puts everything back.
  if (LockBlock(0, kWaitForever) != 0) {
    Undo();
    return kStatusLockFailed;
  }
  // The links are read from the file for each block in turn, because releasing one changes the
  // next one's. If 5 and 6 are neighbours and 5 goes first, 6 then names the block on the far side
  // of 5.
  for (int32_t block : to_free_) {
    uint8_t links[8];
    status = Keep(0);
    if (status == 0) status = Keep(directory);
    if (status == 0) status = Keep(block);
    if (status == 0)
      status = FileReadAt(BlockPosition(block) + node::kNextInIndex, links, sizeof links);
    for (size_t at = 0; status == 0 && at < sizeof links; at += 4) {
      const int32_t neighbour = ReadLong(links, at);
      if (BlockNumberValid(neighbour) && neighbour != block) status = Keep(neighbour);
    }
    if (status == 0) status = ReleaseBlock(block);
    if (status != 0) break;
  }
  if (status != 0) {
    Undo();
    // Root and counter in the engine belong to the change just undone, so they are fetched again.
    IndexEntryReload();
  }
  UnlockBlock(0);
  originals_.clear();
  return status;
}

}  // namespace cardora::isam::core
