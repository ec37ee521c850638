// Next and previous, key search and positioning on a record: through the
// current index (leaves, their chain and the duplicate groups of equal keys)
// or in physical order (data blocks and their slots).

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "isam/core/btree_search.h"
#include "isam/core/engine_state.h"
#include "isam/core/file_change.h"
#include "isam/core/file_context.h"
#include "isam/core/file_layout.h"
#include "isam/core/index_directory.h"
#include "isam/core/node_images.h"
#include "isam/core/record_slots.h"
#include "isam/core/slot_map.h"
#include "isam/core/status_codes.h"
#include "isam/cursor_landing.h"
#include "isam/isam.h"
#include "isam/record_reading.h"
#include "isam/services/crc32.h"

namespace cardora::isam {

using namespace core;
namespace {

constexpr int32_t kLongestWalk = 65536;
// Remembered after a step that found nothing, so that the next step
// searches again.
constexpr int32_t kSearchAgain = 0x08000000;
constexpr int16_t kStepNext = 5;
constexpr int16_t kStepPrevious = 6;

// ---------------------------------------------------------------------------
// A leaf and a duplicate group as read from the file.

struct Leaf {
  int32_t block = 0;
  std::vector<uint8_t> bytes;
  int16_t key_count = 0;
  int32_t prev = 0;
  int32_t next = 0;

  const uint8_t* Key(int16_t position) const {
    return bytes.data() + NodeKeyOffset(position - 1, WorkingIndexParams().key_length);
  }
  int32_t Record(int16_t position) const {
    return ReadLong(bytes.data(), WorkingIndexParams().leaf_record_offset + 4 * (position - 1));
  }
  int32_t Chain(int16_t position) const {
    return ReadLong(bytes.data(), WorkingIndexParams().leaf_dup_offset + 4 * (position - 1));
  }
};

int16_t LeafLoad(int32_t block, Leaf& leaf) {
  if (!BlockNumberValid(block)) return kStatusBadBlock;
  leaf.block = block;
  leaf.bytes.assign(static_cast<std::size_t>(BlockSize()), 0);
  const int16_t status = IndexBlockRead(block, leaf.bytes.data());
  if (status != kStatusOk) return status;
  const uint8_t* b = leaf.bytes.data();
  if (ReadWord(b, node::kType) != kBlockLeaf) return kStatusWrongBlockType;
  leaf.key_count = ReadWord(b, node::kKeyCount);
  if (leaf.key_count < 0 || leaf.key_count > WorkingIndexParams().leaf_capacity)
    return kStatusNoRecord;
  leaf.prev = ReadLong(b, node::kPrevLeaf);
  leaf.next = ReadLong(b, node::kNextLeaf);
  return kStatusOk;
}

struct Group {
  int32_t address = 0;
  int32_t back = 0;
  int32_t next = 0;
  int32_t data_start = 0;
  int32_t data_length = 0;
  int16_t chain_position = 0;
};

int16_t GroupLoad(int32_t address, Group& group) {
  const int32_t block = RecordAddressBlock(address);
  const int32_t offset = RecordAddressOffset(address);
  if (!BlockNumberValid(block) || offset < DupGroupHeaderOffset(0) ||
      offset + static_cast<int32_t>(duplicate_group::kSize) > DupDataAreaOffset(BlockSize())) {
    return kStatusBadBlock;
  }
  int16_t type = 0;
  int16_t status = ReadWordAt(BlockPosition(block) + duplicate_block::kType, type);
  if (status != kStatusOk) return status;
  if (type != kBlockDuplicates) return kStatusWrongBlockType;
  uint8_t header[duplicate_group::kSize];
  status = FileReadAt(BlockPosition(block) + offset, header, sizeof header);
  if (status != kStatusOk) return status;
  group.address = address;
  group.back = ReadLong(header, duplicate_group::kBack);
  group.next = ReadLong(header, duplicate_group::kNext);
  group.data_start = ReadLong(header, duplicate_group::kDataStart);
  group.data_length = ReadLong(header, duplicate_group::kDataLength);
  group.chain_position = ReadWord(header, duplicate_group::kChainPosition);
  if (group.data_length <= 0 || group.data_length % 4 != 0 ||
      group.data_start < DupDataAreaOffset(BlockSize()) ||
      static_cast<int64_t>(group.data_start) + group.data_length > BlockSize()) {
    return kStatusBadBlock;
  }
  return kStatusOk;
}

int16_t GroupRecord(const Group& group, int32_t position, int32_t& record) {
  return ReadLongAt(BlockPosition(RecordAddressBlock(group.address)) + group.data_start + position,
                    record);
}

// ---------------------------------------------------------------------------
// A place in key order: a key of a leaf, and, for the second and further
// records of the key, a duplicate group and the offset in its data.

struct Place {
  Leaf leaf;
  int16_t position = 0;  // 1-based
  bool in_group = false;
  Group group;
  int32_t group_offset = 0;
  int32_t record = 0;
};

// Outcome of a step: a record, or past the end of the index.
enum class Step { kFound, kEnd };

int16_t EnterGroupAt(Place& place, int32_t address, bool at_end) {
  int16_t status = GroupLoad(address, place.group);
  if (status != kStatusOk) return status;
  place.in_group = true;
  place.group_offset = at_end ? place.group.data_length - 4 : 0;
  return GroupRecord(place.group, place.group_offset, place.record);
}

// The key at position: its first record, or with last_record its last one
// (the end of its duplicate chain).
int16_t EnterKey(Place& place, int16_t position, bool last_record) {
  place.position = position;
  place.in_group = false;
  place.group = Group();
  place.group_offset = 0;
  place.record = place.leaf.Record(position);
  const int32_t chain = place.leaf.Chain(position);
  if (!last_record || chain == 0) return kStatusOk;
  int32_t group = chain;
  std::set<int32_t> visited;
  for (;;) {
    if (!visited.insert(group).second) return kStatusDamagedList;  // a chain in a circle
    Group loaded;
    const int16_t status = GroupLoad(group, loaded);
    if (status != kStatusOk) return status;
    if (loaded.next == 0) return EnterGroupAt(place, group, true);
    group = loaded.next;
  }
}

// The next (or previous) key, across leaves; a leaf without keys is passed.
int16_t NextKey(Place& place, bool forward, bool last_record, Step& step) {
  step = Step::kFound;
  if (forward && place.position < place.leaf.key_count) {
    return EnterKey(place, static_cast<int16_t>(place.position + 1), last_record);
  }
  if (!forward && place.position > 1) {
    return EnterKey(place, static_cast<int16_t>(place.position - 1), last_record);
  }
  for (int32_t walked = 0; walked < kLongestWalk; ++walked) {
    const int32_t neighbour = forward ? place.leaf.next : place.leaf.prev;
    if (neighbour == 0) {
      step = Step::kEnd;
      return kStatusOk;
    }
    if (neighbour == place.leaf.block) return kStatusDamagedList;
    const int16_t status = LeafLoad(neighbour, place.leaf);
    if (status != kStatusOk) return status;
    if (place.leaf.key_count > 0) {
      return EnterKey(place, forward ? int16_t{1} : place.leaf.key_count, last_record);
    }
  }
  return kStatusDamagedList;
}

// The next (or previous) record in key order, through equal keys.
int16_t NextRecord(Place& place, bool forward, Step& step) {
  step = Step::kFound;
  if (forward) {
    if (!place.in_group) {
      const int32_t chain = place.leaf.Chain(place.position);
      if (chain != 0) return EnterGroupAt(place, chain, false);
    } else if (place.group_offset + 4 < place.group.data_length) {
      place.group_offset += 4;
      return GroupRecord(place.group, place.group_offset, place.record);
    } else if (place.group.next != 0) {
      return EnterGroupAt(place, place.group.next, false);
    }
    return NextKey(place, true, false, step);
  }
  if (place.in_group) {
    if (place.group_offset >= 4) {
      place.group_offset -= 4;
      return GroupRecord(place.group, place.group_offset, place.record);
    }
    if (place.group.back != WorkingIndexParams().entry_address) {
      return EnterGroupAt(place, place.group.back, true);
    }
    // Before the first group: the leaf's own record of the key.
    place.in_group = false;
    place.group = Group();
    place.group_offset = 0;
    place.record = place.leaf.Record(place.position);
    return kStatusOk;
  }
  return NextKey(place, false, true, step);
}

// The place of the pair (key, record_address): -38 when the index does not
// hold it.
int16_t Locate(const uint8_t* key, int32_t record_address, Place& place) {
  TreeSearchResult result;
  int16_t status = TreeSearch(key, 0, result);
  if (status == kStatusNoRecord) return kStatusKeyVanished;  // empty index
  if (status != kStatusOk) return status;
  if (result.compare != 0) return kStatusKeyVanished;
  status = LeafLoad(result.leaf, place.leaf);
  if (status != kStatusOk) return status;
  if (result.position < 1 || result.position > place.leaf.key_count) return kStatusNoRecord;
  status = EnterKey(place, result.position, false);
  if (status != kStatusOk) return status;
  const int16_t position = place.position;
  const int32_t leaf = place.leaf.block;
  std::set<int32_t> groups;
  for (;;) {
    if (place.record == record_address) return kStatusOk;
    Step step;
    status = NextRecord(place, true, step);
    if (status != kStatusOk) return status;
    if (step == Step::kEnd || place.position != position || place.leaf.block != leaf) {
      return kStatusKeyVanished;
    }
    // Each group of the key's chain once: a chain in a circle is damage.
    if (place.in_group && place.group_offset == 0 && !groups.insert(place.group.address).second) {
      return kStatusDamagedList;
    }
  }
}

// The cursor's remembered place, when it is still sound.
int16_t FromCursor(Place& place) {
  const CursorState& cursor = Engine().cursor_state;
  int16_t status = LeafLoad(cursor.leaf_block, place.leaf);
  if (status != kStatusOk) return status;
  if (cursor.leaf_position < 1 || cursor.leaf_position > place.leaf.key_count) {
    return kStatusNoRecord;
  }
  status = EnterKey(place, cursor.leaf_position, false);
  if (status != kStatusOk || cursor.dup_group == 0) return status;
  status = GroupLoad(cursor.dup_group, place.group);
  if (status != kStatusOk) return status;
  if (cursor.group_data_pos < 0 || cursor.group_data_pos % 4 != 0 ||
      cursor.group_data_pos >= place.group.data_length) {
    return kStatusNoRecord;
  }
  place.in_group = true;
  place.group_offset = cursor.group_data_pos;
  return GroupRecord(place.group, place.group_offset, place.record);
}

int16_t EntryChangeCounter(int32_t& counter) {
  const IndexParams& params = WorkingIndexParams();
  return ReadLongAt(BlockPosition(RecordAddressBlock(params.entry_address)) +
                        RecordAddressOffset(params.entry_address) + index_entry::kChangeCounter,
                    counter);
}

// ---------------------------------------------------------------------------
// The slot's cursor after a move.

// The cursor on record (0: on none), with nothing of a read record kept
// and the ends as given.
void PlaceCurrent(FileState& state, int32_t record, bool beginning, bool end) {
  state.current_record = record;
  state.current_crc = 0;
  state.tail_first = 0;
  state.tail_second = 0;
  state.beginning_of_file = beginning ? kTrue : kFalse;
  state.end_of_file = end ? kTrue : kFalse;
}

// Where a step left the cursor on a record, without the leaf's bytes.
struct Landed {
  int32_t record = 0;
  int16_t position = 0;
  int32_t leaf_block = 0;
  int32_t prev_leaf = 0;
  int32_t next_leaf = 0;
  int16_t key_count = 0;
  bool in_group = false;
  Group group;
  int32_t group_offset = 0;
};

Landed LandedAt(const Place& place) {
  return {place.record,    place.position,  place.leaf.block,
          place.leaf.prev, place.leaf.next, place.leaf.key_count,
          place.in_group,  place.group,     place.group_offset};
}

// key: the key of the leaf entry.
void SetLanded(const Landed& landed, const uint8_t* key, int32_t counter) {
  EngineGlobals& engine = Engine();
  FileState& state = engine.file_state;
  PlaceCurrent(state, landed.record, false, false);
  CursorState& cursor = engine.cursor_state;
  cursor.ClearPosition();
  cursor.change_counter_seen = counter;
  cursor.leaf_position = landed.position;
  cursor.leaf_block = landed.leaf_block;
  cursor.prev_leaf = landed.prev_leaf;
  cursor.next_leaf = landed.next_leaf;
  cursor.leaf_key_count = landed.key_count;
  if (landed.in_group) {
    cursor.dup_group = landed.group.address;
    cursor.group_data_start = landed.group.data_start;
    cursor.group_data_pos = landed.group_offset;
    cursor.group_data_length = landed.group.data_length;
    cursor.group_back = landed.group.back;
    cursor.group_next = landed.group.next;
    cursor.group_chain_position = landed.group.chain_position;
  }
  LandingSet(landed.record, key);
}

void SetFound(const Place& place, int32_t counter) {
  SetLanded(LandedAt(place), place.leaf.Key(place.position), counter);
}

// Nothing found: no current record; the flags as the move says.
void SetNothing(bool beginning, bool end) {
  EngineGlobals& engine = Engine();
  FileState& state = engine.file_state;
  PlaceCurrent(state, 0, beginning, end);
  engine.cursor_state.ClearPosition();
  engine.cursor_state.change_counter_seen = kSearchAgain;
  LandingClear();
}

// The key the current record is found under in the current index: the key
// the cursor landed on when it remembers one (so that a record that took
// the slot since is not taken for it: its pair is not in the index, -38),
// else the record's own key.
int16_t CurrentKey(std::vector<uint8_t>& key) {
  const int32_t length = WorkingIndexParams().key_length;
  if (const uint8_t* landed = LandingKey()) {
    key.assign(landed, landed + length);
    return kStatusOk;
  }
  const EngineGlobals& engine = Engine();
  std::vector<uint8_t> record(static_cast<std::size_t>(engine.file_state.record_length));
  int16_t status = RecordRead(engine.file_state.current_record, record.data(), 1);
  // A current record whose slot is free now is gone.
  if (status == kStatusNoRecord) status = kStatusKeyVanished;
  if (status != kStatusOk) return status;
  key.assign(static_cast<std::size_t>(length), 0);
  KeyBuild(record.data(), key.data());
  return kStatusOk;
}

// Steps through the current index from the current record, as IsamNext and
// IsamPrev make them, under the index entry's lock (held while it lives).
// Start finds the record's place: the remembered one while the index is
// unchanged, else the pair of the key the cursor landed on and the record
// (-38 when the index no longer holds it); empty(): the index has no key.
class IndexSteps {
 public:
  IndexSteps() = default;
  ~IndexSteps() {
    if (locked_) IndexEntryUnlock();
  }
  IndexSteps(const IndexSteps&) = delete;
  IndexSteps& operator=(const IndexSteps&) = delete;

  int16_t Start();
  int16_t Next(bool forward, Step& step) { return NextRecord(place_, forward, step); }
  bool empty() const { return empty_; }
  const Place& place() const { return place_; }
  int32_t counter() const { return counter_; }

 private:
  Place place_;
  int32_t counter_ = 0;
  bool empty_ = false;
  bool locked_ = false;
};

int16_t IndexSteps::Start() {
  EngineGlobals& engine = Engine();
  // The record's key for re-placing the cursor is read before the index
  // entry is locked: the record read takes block 0's range and the block's.
  std::vector<uint8_t> own_key;
  int16_t status = EntryChangeCounter(counter_);
  if (status != kStatusOk) return status;
  const CursorState& cursor = engine.cursor_state;
  const bool remembered = cursor.leaf_block != 0 && cursor.change_counter_seen == counter_;
  if (!remembered) {
    status = CurrentKey(own_key);
    if (status != kStatusOk) return status;
  }
  status = IndexEntryLock();
  if (status != kStatusOk) return status;
  locked_ = true;
  // The root and counter as they are now.
  const int64_t entry = BlockPosition(RecordAddressBlock(WorkingIndexParams().entry_address)) +
                        RecordAddressOffset(WorkingIndexParams().entry_address);
  status = ReadLongAt(entry + index_entry::kRoot, engine.index_params.root);
  if (status == kStatusOk) status = ReadLongAt(entry + index_entry::kChangeCounter, counter_);
  if (status != kStatusOk) return status;
  if (engine.index_params.root == 0) {
    if (!remembered) return kStatusKeyVanished;
    empty_ = true;
    return kStatusOk;
  }
  const int32_t current = engine.file_state.current_record;
  status = remembered ? FromCursor(place_) : Locate(own_key.data(), current, place_);
  if (remembered && (status != kStatusOk || place_.record != current)) {
    // A remembered place that does not hold the record: found again from
    // its key.
    status = CurrentKey(own_key);
    if (status != kStatusOk) return status;
    place_ = Place();
    status = Locate(own_key.data(), current, place_);
  }
  return status;
}

// A step through the index (IsamNext, IsamPrev), with the slot selected
// with its index and block 0's range held.
int16_t KeyStep(bool forward) {
  if (Engine().file_state.current_record == 0) return kStatusNoRecord;
  IndexSteps steps;
  int16_t status = steps.Start();
  if (status != kStatusOk) return status;
  Step step = Step::kEnd;
  if (!steps.empty()) {
    status = steps.Next(forward, step);
    if (status != kStatusOk) return status;
  }
  if (step == Step::kEnd) {
    SetNothing(!forward, forward);
  } else {
    SetFound(steps.place(), steps.counter());
  }
  return kStatusOk;
}

// The key search behind IsamFind (modes 0-4) and the steps through an index
// (5 next, 6 previous), with the slot selected with its index and block 0's
// range held.
int16_t KeySearch(const uint8_t* key, int16_t mode) {
  EngineGlobals& engine = Engine();
  if (mode < 0 || mode > kStepPrevious) return kStatusNoRecord;
  if (mode == kStepNext || mode == kStepPrevious) return KeyStep(mode == kStepNext);

  int32_t counter = 0;
  int16_t status = IndexEntryLock();
  if (status != kStatusOk) return status;
  struct Unlock {
    ~Unlock() { IndexEntryUnlock(); }
  } unlock;
  // The root and counter as they are now.
  const int64_t entry = BlockPosition(RecordAddressBlock(WorkingIndexParams().entry_address)) +
                        RecordAddressOffset(WorkingIndexParams().entry_address);
  status = ReadLongAt(entry + index_entry::kRoot, engine.index_params.root);
  if (status == kStatusOk) status = ReadLongAt(entry + index_entry::kChangeCounter, counter);
  if (status != kStatusOk) return status;
  if (engine.index_params.root == 0) {
    SetNothing(true, true);
    return kStatusOk;
  }

  Place place;
  Step step = Step::kFound;
  TreeSearchResult result;
  status = TreeSearch(key, mode == kFindAbove ? 2 : 0, result);
  if (status != kStatusOk) return status;
  status = LeafLoad(result.leaf, place.leaf);
  if (status != kStatusOk) return status;
  if (result.position < 1 || result.position > place.leaf.key_count) return kStatusNoRecord;
  place.position = result.position;
  const int16_t c = result.compare;
  bool found = true;
  switch (mode) {
    case kFindEqual:
      found = c == 0;
      if (found) status = EnterKey(place, place.position, false);
      break;
    case kFindNotBelow:
    case kFindAbove:
      // Landing on a key below the search key (or equal to it, for "above")
      // means every key of the leaf is: the next leaf holds the answer.
      if (c > 0 || (mode == kFindAbove && c == 0)) {
        status = NextKey(place, true, false, step);
        found = step == Step::kFound;
      } else {
        status = EnterKey(place, place.position, false);
      }
      break;
    default:  // kFindNotAbove, kFindBelow
      if (c < 0 || (mode == kFindBelow && c == 0)) {
        status = NextKey(place, false, false, step);
        found = step == Step::kFound;
      } else {
        status = EnterKey(place, place.position, false);
      }
      break;
  }
  if (status != kStatusOk) return status;
  if (found) {
    SetFound(place, counter);
  } else {
    SetNothing(true, true);
  }
  return kStatusOk;
}

// ---------------------------------------------------------------------------
// Physical order.

// The next (previous) used slot after (before) offset in the data block in
// the buffer, or 0.
int32_t UsedSlotBeyond(int32_t offset, bool forward) {
  int32_t slots = 0;
  int32_t free_count = 0;
  int32_t spare = 0;
  SlotMapBuild(slots, free_count, spare);
  const int32_t record_length = Engine().file_state.record_length;
  for (int32_t i = 0; i < slots; ++i) {
    const int32_t index = forward ? i : slots - 1 - i;
    const int32_t at = SlotOffset(index, record_length);
    if ((forward ? at <= offset : at >= offset)) continue;
    if (SlotIsFree(at) == 0) return at;
  }
  return 0;
}

int16_t PhysicalStep(bool forward) {
  EngineGlobals& engine = Engine();
  FileState& state = engine.file_state;
  int32_t block = RecordAddressBlock(state.current_record);
  int32_t offset = RecordAddressOffset(state.current_record);
  for (int32_t step = 0; step < kLongestWalk; ++step) {
    if (!BlockNumberValid(block)) return kStatusDamagedList;
    int16_t status = BlockIo(block, 1, kLockNone);
    if (status != kStatusOk) return status;
    const uint8_t* buffer = BlockBuffer();
    if (ReadWord(buffer, data_block::kType) != kBlockData) return kStatusNotDataBlock;
    const int32_t found = UsedSlotBeyond(offset, forward);
    if (found != 0) {
      PlaceCurrent(state, MakeRecordAddress(block, found), false, false);
      LandingSetPhysical(state.current_record,
                         static_cast<uint32_t>(ReadLong(buffer, found + record_slot::kCrc)));
      return kStatusOk;
    }
    const int32_t next = ReadLong(buffer, forward ? data_block::kNewer : data_block::kOlder);
    if (next == block) return kStatusDamagedList;
    if (next == 0) {
      PlaceCurrent(state, 0, !forward, forward);
      LandingClear();
      return kStatusOk;
    }
    block = next;
    offset = forward ? 0 : BlockSize();
  }
  return kStatusDamagedList;
}

std::string CurrentIndexOf(int16_t slot) {
  const SlotTable* table = SlotOf(slot);
  return table != nullptr ? CursorState::FromBytes(table->cursor_state).IndexName() : std::string();
}

int16_t Move(int16_t slot, bool forward) {
  const std::string index = CurrentIndexOf(slot);
  int16_t status = FileSelect(slot, "", false, false);
  if (status != kStatusOk) return status;
  EngineGlobals& engine = Engine();
  if (engine.file_state.current_record == 0) return kStatusNoRecord;
  HeaderHold hold;
  if (hold.status() != kStatusOk) return hold.status();
  status = FileSelect(slot, index, false, false);
  if (status != kStatusOk) return hold.Finish(status);
  if (index.empty()) {
    status = PhysicalStep(forward);
  } else {
    status = KeySearch(nullptr, forward ? kStepNext : kStepPrevious);
  }
  if (status == kStatusOk) FileSave();
  return hold.Finish(status);
}

}  // namespace

int16_t IsamNext(int16_t slot) {
  return Move(slot, true);
}

int16_t IsamPrev(int16_t slot) {
  return Move(slot, false);
}

int16_t IsamFind(int16_t slot, const void* key, int16_t mode) {
  const std::string index = CurrentIndexOf(slot);
  int16_t status = FileSelect(slot, "", false, false);
  if (status != kStatusOk) return status;
  if (index.empty() || key == nullptr || mode < kFindEqual || mode > kFindBelow) {
    return kStatusNoRecord;
  }
  HeaderHold hold;
  if (hold.status() != kStatusOk) return hold.status();
  status = FileSelect(slot, index, false, false);
  if (status != kStatusOk) return hold.Finish(status);
  std::vector<uint8_t> copy(static_cast<const uint8_t*>(key),
                            static_cast<const uint8_t*>(key) + WorkingIndexParams().key_length);
  status = KeySearch(copy.data(), mode);
  if (status == kStatusOk) FileSave();
  return hold.Finish(status);
}

namespace {

// IsamGoto's walk to the record among the records of its key, with the
// index selected and block 0's range held.
int16_t GotoThroughIndex(int32_t record_address) {
  EngineGlobals& engine = Engine();
  int16_t status = kStatusOk;
  // The record's own key, then its place among the records of that key; on
  // any failure the cursor stays where it was.
  std::vector<uint8_t> record(
      static_cast<std::size_t>(std::max(engine.file_state.record_length, 1)));
  status = RecordRead(record_address, record.data(), 1);
  if (status != kStatusOk) return status;
  std::vector<uint8_t> key(static_cast<std::size_t>(std::max(WorkingIndexParams().key_length, 1)));
  KeyBuild(record.data(), key.data());
  int32_t counter = 0;
  status = IndexEntryLock();
  if (status == kStatusOk) {
    const int64_t entry = BlockPosition(RecordAddressBlock(WorkingIndexParams().entry_address)) +
                          RecordAddressOffset(WorkingIndexParams().entry_address);
    status = ReadLongAt(entry + index_entry::kRoot, engine.index_params.root);
    if (status == kStatusOk) status = ReadLongAt(entry + index_entry::kChangeCounter, counter);
    Place place;
    if (status == kStatusOk) status = Locate(key.data(), record_address, place);
    if (status == kStatusOk) {
      SetFound(place, counter);
      FileSave();
    }
    IndexEntryUnlock();
  }
  return status;
}

}  // namespace

int16_t IsamGoto(int16_t slot, int32_t record_address) {
  const std::string index = CurrentIndexOf(slot);
  int16_t status = FileSelect(slot, "", false, false);
  if (status != kStatusOk) return status;
  EngineGlobals& engine = Engine();
  if (record_address == engine.file_state.current_record) return kStatusOk;
  if (index.empty()) {
    PlaceCurrent(engine.file_state, record_address, false, false);
    LandingClear();
    FileSave();
    return kStatusOk;
  }
  HeaderHold hold;
  if (hold.status() != kStatusOk) return hold.status();
  status = FileSelect(slot, index, false, false);
  if (status != kStatusOk) return hold.Finish(status);
  return hold.Finish(GotoThroughIndex(record_address));
}

namespace {

// The records a run reads after the current one, and where the cursor then
// stands: the places the steps from the current record reached, in either
// order. Put(r) makes item r (0 the current record) current.
class Run {
 public:
  explicit Run(bool through_index) : through_index_(through_index) {}

  // Makes up to count steps on from the current record; the first failure
  // is kept for the moment the single steps would have met it.
  void Walk(int32_t count) {
    EngineGlobals& engine = Engine();
    if (through_index_) {
      IndexSteps steps;
      step_status_ = steps.Start();
      end_ = step_status_ == kStatusOk && steps.empty();
      for (int32_t i = 0; step_status_ == kStatusOk && !end_ && i < count; ++i) {
        Step step = Step::kFound;
        step_status_ = steps.Next(true, step);
        if (step_status_ != kStatusOk) break;
        end_ = step == Step::kEnd;
        if (!end_) {
          const Place& place = steps.place();
          landed_.push_back(LandedAt(place));
          const uint8_t* key = place.leaf.Key(place.position);
          keys_.insert(keys_.end(), key, key + WorkingIndexParams().key_length);
          addresses_.push_back(place.record);
        }
      }
      counter_ = steps.counter();
      return;
    }
    const FileState start = engine.file_state;
    const Landing start_landing = engine.landing;
    for (int32_t i = 0; i < count; ++i) {
      step_status_ = PhysicalStep(true);
      if (step_status_ != kStatusOk) break;
      end_ = engine.file_state.current_record == 0;
      if (end_) break;
      addresses_.push_back(engine.file_state.current_record);
      landings_.push_back(engine.landing);
    }
    engine.file_state = start;
    engine.landing = start_landing;
  }

  // The records the run reads (count at most): the current one, and those
  // its steps reached but the last.
  std::vector<int32_t> Records(int32_t count) const {
    std::vector<int32_t> records{Engine().file_state.current_record};
    for (std::size_t i = 0; i < addresses_.size() && static_cast<int32_t>(i) + 1 < count; ++i) {
      records.push_back(addresses_[i]);
    }
    return records;
  }

  // Whether the step after item r reached a record.
  bool Reached(int32_t r) const { return static_cast<std::size_t>(r) < addresses_.size(); }
  // The cursor on the record the step after item r reached (Reached(r)).
  void PutAfter(int32_t r) {
    EngineGlobals& engine = Engine();
    if (through_index_) {
      const auto at = static_cast<std::size_t>(r);
      SetLanded(landed_[at], keys_.data() + at * WorkingIndexParams().key_length, counter_);
      return;
    }
    FileState& state = engine.file_state;
    PlaceCurrent(state, addresses_[static_cast<std::size_t>(r)], false, false);
    engine.landing = landings_[static_cast<std::size_t>(r)];
  }
  // The step after the last record reached failed, or found nothing.
  int16_t step_status() const { return step_status_; }
  bool end() const { return end_; }

 private:
  bool through_index_;
  std::vector<int32_t> addresses_;
  std::vector<Landed> landed_;     // through an index
  std::vector<uint8_t> keys_;      // ... and the keys of the entries, one after the other
  std::vector<Landing> landings_;  // in physical order
  int32_t counter_ = 0;
  int16_t step_status_ = kStatusOk;
  bool end_ = false;
};

// The records of a run read from their data blocks, read together, before
// the cursor reaches them: for each, whether it was, and how (lock modes
// that neither take nor release soft locks only; the others read each on
// its turn).
struct ReadAhead {
  bool done = false;
  int16_t status = kStatusOk;
  uint32_t crc = 0;
};

std::vector<ReadAhead> RecordsReadTogether(const std::vector<int32_t>& records, uint8_t* buffer) {
  std::vector<ReadAhead> ahead(records.size());
  std::vector<std::pair<int32_t, std::size_t>> by_block;  // block, item
  for (std::size_t i = 0; i < records.size(); ++i) {
    by_block.emplace_back(RecordAddressBlock(records[i]), i);
  }
  std::sort(by_block.begin(), by_block.end());
  std::vector<int32_t> blocks;
  for (const auto& [block, item] : by_block) {
    if (blocks.empty() || blocks.back() != block) blocks.push_back(block);
  }
  const auto length = static_cast<std::size_t>(RecordLength());
  auto first = by_block.begin();
  BlocksReadTogether(blocks, [&](int32_t block, const uint8_t* bytes) {
    first = std::lower_bound(first, by_block.end(), std::make_pair(block, std::size_t{0}));
    for (auto it = first; it != by_block.end() && it->first == block; ++it) {
      ReadAhead& item = ahead[it->second];
      item.done = true;
      item.status =
          RecordFromBlock(bytes, records[it->second], buffer + length * it->second, item.crc);
    }
  });
  return ahead;
}

// IsamReadMany with block 0's range held and the slot selected with its
// index. wait.retry: the first record is soft-locked by another program.
int16_t ReadManyHeld(bool through_index, uint8_t* buffer, int32_t count, int16_t lock_mode,
                     int32_t& read, int32_t* addresses, bool& step_failed, SoftLockWait& wait) {
  Run run(through_index);
  run.Walk(count);
  const std::vector<int32_t> records = run.Records(count);
  const bool read_together = lock_mode == 0 || lock_mode == 1 || lock_mode == 3;
  const std::vector<ReadAhead> ahead =
      read_together ? RecordsReadTogether(records, buffer) : std::vector<ReadAhead>();
  const auto length = static_cast<std::size_t>(RecordLength());
  // Where the run stops, nothing of the records after it is left.
  auto stop = [&](int16_t status) {
    if (!ahead.empty()) {
      std::memset(buffer + length * read, 0, length * (records.size() - read));
    }
    return status;
  };
  for (int32_t r = 0; r < static_cast<int32_t>(records.size()); ++r) {
    uint8_t* record = buffer + length * r;
    const auto at = static_cast<std::size_t>(r);
    // Only the run's first record waits for another program's soft lock.
    wait.may_wait = r == 0;
    const int16_t status = read_together && ahead[at].done
                               ? CurrentRecordTake(ahead[at].status, record, ahead[at].crc)
                               : CurrentRecordRead(record, lock_mode, wait);
    if (status != kStatusOk) return stop(status);
    if (wait.retry) {
      // Read later, when its lock has gone: the run ends before it.
      if (r > 0) wait.retry = false;
      return stop(kStatusOk);
    }
    if (addresses != nullptr) addresses[r] = records[at];
    read = r + 1;
    if (run.Reached(r)) {
      run.PutAfter(r);
      continue;
    }
    if (run.step_status() != kStatusOk) {
      step_failed = true;
      return stop(run.step_status());
    }
    if (run.end()) {
      if (through_index) {
        SetNothing(false, true);
      } else {
        FileState& state = Engine().file_state;
        PlaceCurrent(state, 0, false, true);
        LandingClear();
      }
    }
    break;
  }
  return kStatusOk;
}

}  // namespace

int16_t IsamReadMany(int16_t slot, void* buffer, int32_t count, int16_t lock_mode, int32_t& read,
                     int32_t* addresses, bool* step_failed) {
  read = 0;
  bool stepped = false;
  if (step_failed == nullptr) step_failed = &stepped;
  *step_failed = false;
  const std::string index = CurrentIndexOf(slot);
  int16_t status = FileSelect(slot, "", false, false);
  if (status != kStatusOk) return status;
  if (Engine().file_state.current_record == 0 || buffer == nullptr || count < 1 ||
      RecordLength() <= 0 || lock_mode < 0 || lock_mode > 5) {
    return kStatusNoRecord;
  }
  if (TakesSoftLock(lock_mode) && CurrentFileReadOnly()) return kStatusReadOnly;
  SoftLockWait wait;
  return WithSoftLockRetries(slot, wait, [&] {
    const int16_t selected = FileSelect(slot, index, false, false);
    if (selected != kStatusOk) return selected;
    const int16_t result = ReadManyHeld(!index.empty(), static_cast<uint8_t*>(buffer), count,
                                        lock_mode, read, addresses, *step_failed, wait);
    FileSave();
    return result;
  });
}

int16_t IsamEof(int16_t slot) {
  const SlotTable* table = SlotOf(slot);
  if (table == nullptr || !table->IsOpen()) return kTrue;
  return FileState::FromBytes(table->file_state).end_of_file;
}

int16_t IsamBof(int16_t slot) {
  const SlotTable* table = SlotOf(slot);
  if (table == nullptr || !table->IsOpen()) return kTrue;
  return FileState::FromBytes(table->file_state).beginning_of_file;
}

int32_t IsamRecordCount(int16_t slot) {
  if (FileSelect(slot, "", false, false) != kStatusOk) return 0;
  HeaderHold hold;
  if (hold.status() != kStatusOk) return 0;
  int32_t count = 0;
  if (ReadLongAt(file_header::kRecordCount, count) != kStatusOk) count = 0;
  hold.Finish(kStatusOk);
  return count;
}

// ---------------------------------------------------------------------------

void LandingSet(int32_t record_address, const uint8_t* key) {
  // Field by field: the vectors keep their memory from one move to the next.
  Landing& landing = Engine().landing;
  landing.record = record_address;
  landing.physical = false;
  landing.crc = 0;
  const int32_t length = WorkingIndexParams().key_length;
  if (key != nullptr && length > 0) {
    landing.key.assign(key, key + length);
    landing.segments = WorkingIndexParams().segments;
  } else {
    landing.key.clear();
    landing.segments.clear();
  }
}

void LandingSetPhysical(int32_t record_address, uint32_t crc) {
  Landing& landing = Engine().landing;
  landing.record = record_address;
  landing.physical = true;
  landing.crc = crc;
  landing.key.clear();
  landing.segments.clear();
}

void LandingClear() {
  LandingSetPhysical(0, 0);
  Engine().landing.physical = false;
}

bool LandingHeld() {
  const Landing& landing = Engine().landing;
  return landing.record != 0 && landing.record == Engine().file_state.current_record;
}

const uint8_t* LandingKey() {
  const Landing& landing = Engine().landing;
  return LandingHeld() && !landing.physical && !landing.key.empty() ? landing.key.data() : nullptr;
}

void LandingFromCursor() {
  LandingClear();
  const EngineGlobals& engine = Engine();
  const CursorState& cursor = engine.cursor_state;
  if (engine.file_state.current_record == 0 || cursor.leaf_block == 0) return;
  Leaf leaf;
  if (LeafLoad(cursor.leaf_block, leaf) != kStatusOk || cursor.leaf_position < 1 ||
      cursor.leaf_position > leaf.key_count) {
    return;
  }
  LandingSet(engine.file_state.current_record, leaf.Key(cursor.leaf_position));
}

int16_t LandingCheck(const uint8_t* record, uint32_t crc, bool changed_allowed) {
  if (!LandingHeld()) return kStatusOk;
  const Landing& landing = Engine().landing;
  if (landing.physical) {
    return changed_allowed || crc == landing.crc ? kStatusOk : kStatusKeyVanished;
  }
  if (landing.key.empty()) return kStatusOk;
  // Keys are short: built on the stack unless this one is not.
  constexpr std::size_t kShortKey = 256;
  uint8_t short_key[kShortKey];
  std::vector<uint8_t> long_key(landing.key.size() > kShortKey ? landing.key.size() : 0);
  uint8_t* key = long_key.empty() ? short_key : long_key.data();
  KeyBuildWithin(landing.segments, static_cast<int32_t>(landing.key.size()), record, RecordLength(),
                 key);
  return KeyCompareSegments(landing.segments, key, landing.key.data()) == 0 ? kStatusOk
                                                                            : kStatusKeyVanished;
}

}  // namespace cardora::isam
