// The engine's whole state, in one place: the engine globals, the per-slot
// tables of open files and the file context (the working copy of the current
// file's state that the storage code works on).
//
// The storage code always works on one file, the current one: FileSelect
// copies a slot's FileState and CursorState into the working copies here,
// FileSave copies them back (file_context.h). Slot strings are kept as bytes,
// 48 and 78 long, exactly as the public operations store and compare them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "isam/core/durability.h"

#include "isam/core/field_def.h"

namespace cardora::isam::core {

// The engine's version banner: the default tag text written into new files
// and compared when a file is opened.
inline constexpr char kVersionBanner[] = "Cardora ISAM shared-file database engine 0.1.0";
inline constexpr std::size_t kFileTagMaximum = 64;

// Slots an engine gets when it starts itself.
inline constexpr int16_t kDefaultSlotCount = 4;
// Entries of a slot's soft-lock table (numbered 0..100).
inline constexpr std::size_t kSoftLockEntries = 101;
// Index and field names: at most 30 characters.
inline constexpr std::size_t kNameLength = 30;

// EngineState values.
inline constexpr int16_t kEngineNeverStarted = 0;
inline constexpr int16_t kEngineStarted = 1;
inline constexpr int16_t kEngineStopped = -1;

// Booleans of the engine are 16-bit: -1 true, 0 false.
inline constexpr int16_t kTrue = -1;
inline constexpr int16_t kFalse = 0;

// Per-slot file state: 48 bytes in the slot table.
struct FileState {
  static constexpr std::size_t kSize = 48;
  // Byte offsets in the 48-byte string.
  static constexpr std::size_t kHandleOffset = 0;          // word
  static constexpr std::size_t kBlockSizeOffset = 2;       // long: header offset 6
  static constexpr std::size_t kRecordLengthOffset = 6;    // long: header offset 84
  static constexpr std::size_t kVariableTailOffset = 10;   // word: header offset 90
  static constexpr std::size_t kReservedOffset = 12;       // long
  static constexpr std::size_t kCurrentRecordOffset = 16;  // long: RecordAddress, 0 none
  static constexpr std::size_t kCurrentCrcOffset = 20;     // long: CRC-32 kept for it
  static constexpr std::size_t kTailFirstOffset = 24;      // long: variable-tail scratch
  static constexpr std::size_t kTailSecondOffset = 28;     // long: variable-tail scratch
  static constexpr std::size_t kBeginningOffset = 32;      // word: beginning-of-file flag
  static constexpr std::size_t kEndOffset = 34;            // word: end-of-file flag
  static constexpr std::size_t kNodeCapacityOffset = 36;   // long: header offset 146
  static constexpr std::size_t kReserved40Offset = 40;     // 8 bytes

  int16_t handle = 0;  // the file's handle of the file services
  int32_t block_size = 0;
  int32_t record_length = 0;  // 0 while the file has no field definitions
  int16_t variable_tail = 0;  // -1 when the last field has type 0
  int32_t reserved = 0;
  int32_t current_record = 0;
  uint32_t current_crc = 0;
  int32_t tail_first = 0;  // the "cursor words", cleared by every move
  int32_t tail_second = 0;
  int16_t beginning_of_file = 0;
  int16_t end_of_file = 0;
  int32_t node_capacity = 0;  // DupGroupsPerBlock of the header
  std::array<uint8_t, 8> reserved40{};

  std::vector<uint8_t> ToBytes() const;
  // From a string of at least kSize bytes (shorter strings give the defaults).
  static FileState FromBytes(const std::vector<uint8_t>& bytes);
};

// Per-slot cursor position in its current index: 78 bytes in the slot
// table. An empty string, or a blank name, means no index is current.
struct CursorState {
  static constexpr std::size_t kSize = 78;
  static constexpr std::size_t kIndexNameOffset = 0;            // 30 characters, blank-padded
  static constexpr std::size_t kChangeCounterSeenOffset = 30;   // long
  static constexpr std::size_t kLeafPositionOffset = 34;        // word, 1-based
  static constexpr std::size_t kLeafBlockOffset = 36;           // long
  static constexpr std::size_t kIsBranchOffset = 40;            // word
  static constexpr std::size_t kPrevLeafOffset = 42;            // long
  static constexpr std::size_t kNextLeafOffset = 46;            // long
  static constexpr std::size_t kLeafKeyCountOffset = 50;        // word
  static constexpr std::size_t kDupGroupOffset = 52;            // long
  static constexpr std::size_t kGroupDataStartOffset = 56;      // long
  static constexpr std::size_t kGroupDataPosOffset = 60;        // long
  static constexpr std::size_t kGroupDataLengthOffset = 64;     // long
  static constexpr std::size_t kGroupBackOffset = 68;           // long
  static constexpr std::size_t kGroupNextOffset = 72;           // long
  static constexpr std::size_t kGroupChainPositionOffset = 76;  // word

  std::array<char, kNameLength> index_name;  // blank-padded; all blanks: physical order
  int32_t change_counter_seen = 0;
  int16_t leaf_position = 0;
  int32_t leaf_block = 0;
  int16_t is_branch = 0;
  int32_t prev_leaf = 0;
  int32_t next_leaf = 0;
  int16_t leaf_key_count = 0;
  int32_t dup_group = 0;
  int32_t group_data_start = 0;
  int32_t group_data_pos = 0;
  int32_t group_data_length = 0;
  int32_t group_back = 0;
  int32_t group_next = 0;
  int16_t group_chain_position = 0;

  CursorState() { index_name.fill(' '); }
  // The name with trailing blanks and zero bytes removed ("" for none).
  std::string IndexName() const;
  // Blank-padded (cut at 30 characters); the rest of the state is kept.
  void SetIndexName(const std::string& name);
  // Everything but the index name back to 0 (the tree position).
  void ClearPosition();

  std::vector<uint8_t> ToBytes() const;
  // From a string of at least kSize bytes; shorter ones give "no index".
  static CursorState FromBytes(const std::vector<uint8_t>& bytes);
};

// One part of an index key.
struct KeySegmentDef {
  int32_t offset = 0;  // in the record
  int32_t length = 0;
  int16_t type = 0;  // field type used to compare
  int16_t descending = 0;
  int16_t partial_stop = 0;
};

// The parameters of the current index of the current file, loaded by
// IndexLookup (index_directory.h) and valid until another index or file is
// made current.
struct IndexParams {
  std::string index_name;     // name asked for, blank-padded to 30
  int32_t entry_address = 0;  // directory block (high word), entry offset (low word)
  int32_t root = 0;
  int16_t unique = 0;  // -1 when the entry's DupsAllowed is 0
  int16_t segment_count = 0;
  int32_t key_length = 0;
  int16_t min_keys = 0;
  int32_t branch_capacity = 0;
  int32_t leaf_capacity = 0;
  int32_t keys_offset = 0;
  int32_t branch_child_offset = 0;
  int32_t leaf_record_offset = 0;
  int32_t leaf_dup_offset = 0;
  int32_t nodes_first = 0;
  int32_t nodes_last = 0;
  int16_t users = 0;
  int32_t change_counter = 0;
  int32_t serial = 0;  // the entry's serial number (0: none given)
  std::vector<KeySegmentDef> segments;
};

// One field of the current file's field table.
struct FieldTableEntry {
  FieldDef field;                   // name trimmed of trailing blanks and zero bytes
  int64_t descriptor_position = 0;  // file position of its FieldDescriptor
  int32_t auto_number = 0;          // type 3: the last value handed out, as last read
};

// What the cursor landed on when a move made a record current, so that an
// operation on "the current record" acts only on that record
// (cursor_landing.h): through an index, the key of the entry it landed on;
// in physical order, the CRC-32 the record's slot held then.
struct Landing {
  int32_t record = 0;        // the record it is about; 0 = nothing remembered
  std::vector<uint8_t> key;  // through an index: the entry's key
  // ... and the index's key segments then, by which a record's key is
  // built to compare with it (without selecting the index again).
  std::vector<KeySegmentDef> segments;
  bool physical = false;  // in physical order: crc holds the slot's CRC-32
  uint32_t crc = 0;
};

// The tables of one file slot.
struct SlotTable {
  std::vector<uint8_t> file_state;  // 48 bytes; empty = slot free
  std::string file_name;
  std::vector<uint8_t> cursor_state;                   // 78 bytes; empty = no index current
  std::array<int32_t, kSoftLockEntries> soft_locks{};  // record addresses, 0 = free
  int16_t soft_lock_count = 0;
  Landing landing;

  bool IsOpen() const { return file_state.size() >= FileState::kSize; }
};

// 512 bytes of a database file as a change has made them, and the part of
// them the change wrote ([first, end); empty while only read).
struct ChangedPage {
  std::array<uint8_t, 512> bytes{};
  uint16_t first = 512;
  uint16_t end = 0;
};

// How one open database file's changes are followed (file_change.h): what
// the engine writes while it holds block 0's range is kept as changed pages
// and reaches the file only when the outermost hold ends, through the
// rollback journal.
struct FileChanges {
  std::string path;           // the database's name, its directory resolved
  bool journaled = true;      // false: a file no other program can see yet
  int16_t slot = 0;           // the slot it is open in (0 while being opened)
  int32_t holds = 0;          // holds of block 0's range, nested
  bool batch = false;         // a batch keeps the outermost hold
  SlotTable batch_slot;       // the slot as its batch began
  bool journal_left = false;  // this program's own journal could not be removed

  int32_t header_length = 0;  // the bytes at 0 the outermost hold locked
  // Pages from 0 that a change's first read of the header takes with it
  // (ChangeReadAhead): the index directory that follows the header.
  uint32_t header_read_ahead = 0;
  // Bytes from 0 that the header lock takes in one call when nobody holds a
  // part of them (ChangeLockAhead): the index directory's first bytes and
  // entries, which the operation locks next.
  int32_t header_lock_ahead = 0;

  // The change under way (from the first hold to the end of the last).
  bool open = false;
  bool abandoned = false;                 // to be rolled back when the hold ends
  bool length_known = false;              // the lengths below are known (asked when first needed)
  uint32_t start_length = 0;              // the file's length when the change began
  uint32_t disk_length = 0;               // its length on disk now
  uint32_t length = 0;                    // its length as the change sees it
  std::map<uint32_t, ChangedPage> pages;  // by page number
  // Pages as the file holds them, read during the change: nobody else
  // writes the file while this program holds block 0's range, so each is
  // read once. In runs: the first page of each and its pages' bytes.
  std::map<uint32_t, std::vector<uint8_t>> clean;
  std::size_t clean_bytes = 0;
  std::vector<std::vector<uint8_t>> spare_runs;  // memory of runs gone, for the next ones
  std::vector<uint8_t> blocks_read;              // blocks read together (BlocksReadTogether)
  int16_t failed = 0;                 // a write of the change failed: it can only roll back
  bool journal_made = false;          // the journal file holds this change's header
  int16_t journal_handle = 0;         // open while journal_made
  bool journal_entry_forced = false;  // the journal's directory entry is on disk
  uint32_t journal_end = 0;           // bytes of the journal written
  int32_t nonce = 0;
  std::vector<bool> in_journal;  // pages whose original is in the journal
  std::array<int32_t, kSoftLockEntries> start_soft_locks{};
  int16_t start_soft_lock_count = 0;

  // Node images kept between operations (node_images.h): a block of an index
  // as the file held it when the index, named by its serial number, was at
  // the state its ChangeCounter names.
  struct NodeImage {
    int32_t serial = 0;
    int32_t counter = 0;
    std::vector<uint8_t> bytes;
  };
  std::unordered_map<int32_t, NodeImage> node_images;  // by block
  std::size_t node_image_bytes = 0;
  // The indexes this change read from the directory: serial -> ChangeCounter.
  std::unordered_map<int32_t, int32_t> indexes_read;

  // The operation under way inside a batch: the pages as they were before
  // it first changed them, so that a failed operation leaves the batch as
  // it was.
  bool step_open = false;
  std::map<uint32_t, ChangedPage> step_pages;
  uint32_t step_length = 0;
  std::array<int32_t, kSoftLockEntries> step_soft_locks{};
  int16_t step_soft_lock_count = 0;
};

struct EngineGlobals {
  int16_t engine_state = kEngineNeverStarted;
  int16_t max_files = 0;   // slots 1..max_files
  int16_t open_count = 0;  // slots in use
  std::string file_tag;    // at most 64 characters; empty until set or first start
  // Memory blocks of the services: the block (header) buffer and the second
  // work buffer, which serves as the free-slot bit map and as the record
  // buffer. 0 = none.
  int16_t block_buffer = 0;
  int16_t slot_map = 0;
  // Index 0 unused; 1..max_files.
  std::vector<SlotTable> slots;

  // The file context.
  int16_t current_slot = 0;  // 0 = none
  FileState file_state;
  CursorState cursor_state;
  std::string index_name;  // working index name: blank-padded to 30, or empty
  IndexParams index_params;
  std::vector<FieldTableEntry> fields;
  std::vector<std::string> index_names;  // trimmed, in directory order
  // The record address that a tree insert or delete works with.
  int32_t current_record_address = 0;
  // The directory block whose first bytes a successful IndexLookup left
  // locked (0 = none).
  int32_t lookup_directory_block = 0;
  // What the cursor of the current slot landed on (working copy).
  Landing landing;

  // Changes of the open files, by their handle of the file services.
  std::map<int16_t, FileChanges> file_changes;
  // The durability level; nullopt until chosen (from CARDORA_SYNC, else
  // full) or set.
  std::optional<int16_t> durability;
  // Bytes of changed pages a change keeps before it writes them early.
  int64_t change_spill_bytes = int64_t{32} << 20;
};

// The one instance.
inline EngineGlobals& Engine() {
  static EngineGlobals engine;
  return engine;
}

// The current file's BlockSize and RecordLength, and the working index's
// parameters.
inline int32_t BlockSize() {
  return Engine().file_state.block_size;
}
inline int32_t RecordLength() {
  return Engine().file_state.record_length;
}
inline const IndexParams& WorkingIndexParams() {
  return Engine().index_params;
}

// Back to "never started": forgets every slot, the tag and the context, and
// resets the file, memory and lock services as well (closing their files and
// freeing their memory). For tests; the program never needs it.
void EngineReset();

// The slot's table when slot lies in 1..max_files, else nullptr.
SlotTable* SlotOf(int16_t slot);

// Address of the block buffer and of the slot map (nullptr while absent).
uint8_t* BlockBuffer();
uint8_t* SlotMapBuffer();

// Text with trailing blanks and zero bytes removed.
std::string TrimTrailing(const std::string& text);
// ASCII letters A..Z to a..z.
std::string LowerAscii(const std::string& text);
// Names compare without regard to ASCII case after trimming.
bool NamesEqual(const std::string& a, const std::string& b);

}  // namespace cardora::isam::core
