// One change of an index tree, carried out so that a failure at any step
// leaves the index sound.
//
// A tree insert or delete first takes every new block it needs (each one
// linked into the index's block list at once), then reads the nodes it
// changes into images in memory and makes all its changes there, and only
// then writes, in this order:
//   1. blocks that receive keys (new nodes, nodes filled from a sibling,
//      duplicate blocks), deepest first: new blocks are complete before
//      anything links them;
//   2. single fields of blocks that are not held as images (Parent of moved
//      children, a neighbour leaf's link, duplicate group links);
//   3. every other changed node, from the root down: a parent links a new
//      node, or takes the new separator, before the node that gives keys
//      away loses them;
//   4. the index entry's Root and then its ChangeCounter.
// So at no step is a key only in a node that nothing points to. Beyond that,
// the original of every block is kept before its first write; when a write
// fails, the blocks written so far are put back as they were and the new
// blocks are given back, so the index is exactly as before. Blocks the
// change empties are freed last, after everything else was written; a
// failure there only leaves a block that nothing points to.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace cardora::isam::core {

class TreeChange {
 public:
  TreeChange();
  ~TreeChange();
  TreeChange(const TreeChange&) = delete;
  TreeChange& operator=(const TreeChange&) = delete;

  // Takes a block for the index (type 6, 7 or 8) under block 0's range and
  // links it into the index's block list. On failure the block is given back.
  int16_t Allocate(int16_t type, int32_t& block);

  // The image of a block, read from the file on first use (nullptr and the
  // status in `status` when the read fails). Level orders the writes: 0 is
  // the root; duplicate blocks use kDuplicateLevel.
  uint8_t* Image(int32_t block, int level, int16_t& status);
  // Image of a node, also checked to have sound counts (kStatusNoRecord when
  // not).
  uint8_t* NodeImage(int32_t block, int level, int16_t& status);
  bool Has(int32_t block) const { return images_.count(block) != 0; }
  uint8_t* Held(int32_t block);
  // The image takes keys from elsewhere: it is written in step 1.
  void MarkReceiver(int32_t block);
  void MarkChanged(int32_t block);

  // A long inside another block: written into its image when it is held,
  // else in place in step 2.
  void SetLong(int32_t block, int32_t offset, int32_t value);

  // The index entry's Root, written in step 4.
  void SetRoot(int32_t root);
  // Step 4 also advances the entry's ChangeCounter (after 0x7FFFFFFF comes
  // 0x80000001) unless told not to.
  void SkipChangeCounter() { bump_counter_ = false; }

  // The block leaves the index after everything else was written.
  void FreeLater(int32_t block);
  bool Freed(int32_t block) const;

  // Writes everything in the order above, then frees. On a failed write the
  // change is undone (written blocks restored, new blocks given back) and the
  // write's status returned.
  int16_t Commit();
  // Gives back the blocks taken when the change is abandoned before Commit.
  void Abandon();

  static constexpr int kDuplicateLevel = 1000;

 private:
  struct Image_ {
    std::vector<uint8_t> bytes;
    int level = 0;
    bool changed = false;
    bool receiver = false;
  };
  struct Field {
    int32_t block;
    int32_t offset;
    int32_t value;
  };

  int16_t Keep(int32_t block);  // saves the original before the first write
  int16_t WriteImage(int32_t block);
  int16_t WriteField(const Field& field);
  // The kept original of a block (Keep first).
  const std::vector<uint8_t>& OriginalOf(int32_t block) const;
  void Undo();
  void GiveBack();

  std::map<int32_t, Image_> images_;
  std::vector<Field> fields_;
  std::vector<int32_t> allocated_;
  std::vector<int32_t> to_free_;
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> originals_;
  bool set_root_ = false;
  int32_t root_ = 0;
  bool bump_counter_ = true;
  bool done_ = false;
};

}  // namespace cardora::isam::core
