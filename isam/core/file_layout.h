// The byte layout of a database file: every block kind, the record slots, the
// index directory and its entries, B-tree nodes and duplicate groups.
//
// This is the one place that knows where a field lies inside a block. The
// rest of the engine reads and writes blocks through these named offsets and
// the little-endian accessors below, never through bare numbers.
//
// General rules of the format:
//   - All integers are little-endian; "word" = 16-bit signed, "long" = 32-bit
//     signed. Text is 8-bit characters, 0-padded unless said otherwise.
//   - The file is an array of equal blocks; block n lies at n x BlockSize.
//     Block 0 is the file header; every other block number is 1..65535 and 0
//     in a link field means "none".
//   - Every block but block 0 starts with a word BlockType and a long link at
//     offset 2 (what the link means depends on the block kind).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace cardora::isam::core {

// ---------------------------------------------------------------------------
// Little-endian access to a byte buffer (no alignment needed).

inline int16_t ReadWord(const uint8_t* base, std::size_t offset) {
  return static_cast<int16_t>(static_cast<uint16_t>(base[offset]) |
                              (static_cast<uint16_t>(base[offset + 1]) << 8));
}
inline uint16_t ReadUnsignedWord(const uint8_t* base, std::size_t offset) {
  return static_cast<uint16_t>(ReadWord(base, offset));
}
inline int32_t ReadLong(const uint8_t* base, std::size_t offset) {
  return static_cast<int32_t>(static_cast<uint32_t>(base[offset]) |
                              (static_cast<uint32_t>(base[offset + 1]) << 8) |
                              (static_cast<uint32_t>(base[offset + 2]) << 16) |
                              (static_cast<uint32_t>(base[offset + 3]) << 24));
}
inline void WriteWord(uint8_t* base, std::size_t offset, int32_t value) {
  const auto bits = static_cast<uint16_t>(value);
  base[offset] = static_cast<uint8_t>(bits & 0xFF);
  base[offset + 1] = static_cast<uint8_t>(bits >> 8);
}
inline void WriteLong(uint8_t* base, std::size_t offset, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  base[offset] = static_cast<uint8_t>(bits & 0xFF);
  base[offset + 1] = static_cast<uint8_t>((bits >> 8) & 0xFF);
  base[offset + 2] = static_cast<uint8_t>((bits >> 16) & 0xFF);
  base[offset + 3] = static_cast<uint8_t>(bits >> 24);
}

// ---------------------------------------------------------------------------
// Block types (the word at offset 0 of every block).

inline constexpr int16_t kBlockHeader = 0;          // block 0 only
inline constexpr int16_t kBlockFree = -1;           // on the free list
inline constexpr int16_t kBlockFields = 1;          // overflow block of field descriptors
inline constexpr int16_t kBlockIndexDirectory = 2;  // the index directory (one per file)
inline constexpr int16_t kBlockData = 3;            // record slots
inline constexpr int16_t kBlockBranch = 6;          // B-tree inner node
inline constexpr int16_t kBlockLeaf = 7;            // B-tree leaf node
inline constexpr int16_t kBlockDuplicates = 8;      // duplicate groups of one index

// Offsets shared by every block other than block 0.
namespace block {
inline constexpr std::size_t kType = 0;  // word
inline constexpr std::size_t kLink = 2;  // long
}  // namespace block

// Block numbers: 1..65535 anywhere but block 0 itself.
inline constexpr int32_t kLowestBlock = 1;
inline constexpr int32_t kHighestBlock = 65535;
inline constexpr bool BlockNumberValid(int32_t number) {
  return number >= kLowestBlock && number <= kHighestBlock;
}

// Block sizes: a multiple of 512; 512 only in a header that was initialised
// but never given fields; 1536..65024 for record files this engine creates.
inline constexpr int32_t kBlockSizeUnit = 512;
inline constexpr int32_t kInitialBlockSize = 512;
inline constexpr int32_t kLargestBlockSize = 65024;

// The presence mark: a byte past the largest file the format allows (65536
// blocks of the largest size). Every program holds it shared for as long as
// it has the file open, so a program that takes it alone knows that no other
// has the file open, whatever the header's open counter says.
inline constexpr int64_t kPresenceByte = int64_t{kHighestBlock + 1} * kLargestBlockSize;

// ---------------------------------------------------------------------------
// FileHeader: block 0. Offsets from the start of the file. The header fields
// take the first 192 bytes; the field descriptors follow from 192 when they
// fit in block 0; every other byte of block 0 is zero.
namespace file_header {
inline constexpr std::size_t kBlockType = 0;   // word, 0 (else the file is refused: -11)
inline constexpr std::size_t kReserved0 = 2;   // long, 0 (else refused: -11)
inline constexpr std::size_t kBlockSize = 6;   // long
inline constexpr std::size_t kWriteLock = 10;  // word; non-zero refuses changes (-12)
inline constexpr std::size_t kOpenCount = 12;  // word; openers that have not closed
inline constexpr std::size_t kFileTag = 16;    // 64 bytes, 0-padded
inline constexpr std::size_t kFileTagLength = 64;
inline constexpr std::size_t kRecordLength = 84;          // long: sum of the field lengths
inline constexpr std::size_t kFieldCount = 88;            // word
inline constexpr std::size_t kVariableTail = 90;          // word: -1 when the last field is type 0
inline constexpr std::size_t kFieldBlocksHead = 92;       // long: first field descriptor block
inline constexpr std::size_t kFieldBlocksCount = 96;      // long
inline constexpr std::size_t kIndexDirectoryBlock = 100;  // long: 0 when the file has no index
inline constexpr std::size_t kIndexCount = 104;           // word
inline constexpr std::size_t kFreeHead = 106;           // long: free list (stack through offset 2)
inline constexpr std::size_t kFreeCount = 110;          // long
inline constexpr std::size_t kDataHead = 114;           // long: newest data block
inline constexpr std::size_t kDataTail = 118;           // long: oldest data block
inline constexpr std::size_t kDataCount = 122;          // long
inline constexpr std::size_t kFillTop = 126;            // long: data block with a free slot
inline constexpr std::size_t kFillCount = 130;          // long
inline constexpr std::size_t kUnusedListHead = 134;     // long: a list kept for list type 5
inline constexpr std::size_t kUnusedListCount = 138;    // long
inline constexpr std::size_t kRecordCount = 142;        // long
inline constexpr std::size_t kDupGroupsPerBlock = 146;  // long: BlockSize / 320
// long, in bytes the format reserves: the serial number last given to an
// index of the file (0 in files made before serial numbers). Every index
// created takes the next one, so no two indexes the file ever had share one.
inline constexpr std::size_t kIndexSerial = 150;
inline constexpr std::size_t kFieldDescriptors = 192;  // FieldDescriptors when kept in block 0
// The part of block 0 that open and close read and rewrite (and lock).
inline constexpr std::size_t kHeaderBytes = 512;
}  // namespace file_header

// A run of bytes of a block.
struct ByteRange {
  std::size_t offset;
  std::size_t length;
};
// The header bytes the format keeps zero. The longs at 134 and 138 between
// them are this engine's list of type 5 (kUnusedListHead, kUnusedListCount),
// the long at 150 its index serial number (kIndexSerial),
// and everything from the end of the field descriptors kept in block 0 (or
// from 192 when they are in field blocks) up to BlockSize is zero too.
inline constexpr std::array<ByteRange, 3> kHeaderReservedRanges = {{{14, 2}, {80, 4}, {154, 38}}};

// ---------------------------------------------------------------------------
// FieldDescriptor: 48 bytes, in block 0 from offset 192 or in field blocks.
// A field's offset in the record is the sum of the lengths before it.
namespace field_descriptor {
inline constexpr std::size_t kName = 0;  // 30 bytes, 0-padded
inline constexpr std::size_t kNameLength = 30;
inline constexpr std::size_t kLength = 30;      // long
inline constexpr std::size_t kType = 34;        // word
inline constexpr std::size_t kAutoNumber = 36;  // long: type 3 only, last value handed out
inline constexpr std::size_t kSize = 48;
}  // namespace field_descriptor

// FieldDescriptorBlock (type 1): used when the descriptors do not all fit
// in block 0; then every descriptor lives in these blocks, in field order.
namespace field_block {
inline constexpr std::size_t kType = 0;         // word, 1
inline constexpr std::size_t kLink = 2;         // long: next field block
inline constexpr std::size_t kUnusedBytes = 6;  // long: unused bytes at the end of the block
inline constexpr std::size_t kDescriptors = 32;
}  // namespace field_block

// Descriptors that fit in block 0 from offset 192.
inline constexpr int32_t DescriptorsInHeader(int32_t block_size) {
  return (block_size - static_cast<int32_t>(file_header::kFieldDescriptors)) /
         static_cast<int32_t>(field_descriptor::kSize);
}
// Descriptors a field block holds when full.
inline constexpr int32_t DescriptorsPerFieldBlock(int32_t block_size) {
  return (block_size - static_cast<int32_t>(field_block::kDescriptors)) /
         static_cast<int32_t>(field_descriptor::kSize);
}

// Field types whose length the engine assigns (a given length is ignored);
// -1 for the types that take the caller's length (which must be at least 1).
inline constexpr int32_t ImpliedFieldLength(int16_t type) {
  switch (type) {
    case 0:
      return 0;
    case 3:
      return 4;
    case 4:
      return 2;
    case 5:
    case 6:
    case 11:
      return 4;
    case 7:
    case 9:
    case 12:
    case 13:
      return 8;
    case 8:
    case 10:
      return 10;
    default:
      return -1;
  }
}
inline constexpr int16_t kFieldTypeVariableTail = 0;
inline constexpr int16_t kFieldTypeAutoNumber = 3;
inline constexpr int16_t kFieldTypeText = 15;  // text, ASCII letters compared without case

// ---------------------------------------------------------------------------
// RecordAddress: a long, block number in the high word, byte offset of the
// record's slot in that block in the low word; 0 = no record.
inline constexpr int32_t MakeRecordAddress(int32_t block_number, int32_t slot_offset) {
  return static_cast<int32_t>((static_cast<uint32_t>(block_number) << 16) |
                              (static_cast<uint32_t>(slot_offset) & 0xFFFFu));
}
inline constexpr int32_t RecordAddressBlock(int32_t address) {
  return static_cast<int32_t>(static_cast<uint32_t>(address) >> 16);
}
inline constexpr int32_t RecordAddressOffset(int32_t address) {
  return static_cast<int32_t>(static_cast<uint32_t>(address) & 0xFFFFu);
}
// File position of the slot a RecordAddress names (the data starts
// record_slot::kData bytes further). 64-bit: block x size can pass 2 GiB.
inline constexpr int64_t RecordSlotPosition(int32_t address, int32_t block_size) {
  return static_cast<int64_t>(RecordAddressBlock(address)) * block_size +
         RecordAddressOffset(address);
}

// ---------------------------------------------------------------------------
// DataBlock (type 3): a header of 20 bytes, then SlotsPerBlock record slots
// of RecordLength + 16 bytes; bytes after the last slot are zero.
namespace data_block {
inline constexpr std::size_t kType = 0;            // word, 3
inline constexpr std::size_t kOlder = 2;           // long: toward DataTail (0 at the tail)
inline constexpr std::size_t kNewer = 6;           // long: toward DataHead (0 at the head)
inline constexpr std::size_t kFillNext = 10;       // long: next block on the FillStack
inline constexpr std::size_t kFirstFreeSlot = 14;  // long: offset of the first free slot, -1 none
inline constexpr std::size_t kSlots = 20;
}  // namespace data_block

// RecordSlot: 16 bytes of slot header, then the record data.
//   in use: long 0 = 0, word 4 = LockCount, word 6 = 0, long 8 = 0, long 12 = Crc
//   free:   long 0 = offset of the next free slot (-1 at the end),
//           long 4 = -1, long 8 = 0, long 12 = 0, data zero
namespace record_slot {
inline constexpr std::size_t kNextFree = 0;   // long (free slot)
inline constexpr std::size_t kLockCount = 4;  // word (slot in use): soft locks on the record
inline constexpr std::size_t kFreeMark = 4;   // long (free slot): -1
inline constexpr std::size_t kReserved6 = 6;  // word (slot in use), 0
inline constexpr std::size_t kReserved8 = 8;  // long, 0
inline constexpr std::size_t kCrc = 12;       // long: CRC-32 of the record data
inline constexpr std::size_t kData = 16;
inline constexpr std::size_t kHeaderSize = 16;
}  // namespace record_slot
inline constexpr int32_t kNoFreeSlot = -1;

inline constexpr int32_t SlotSize(int32_t record_length) {
  return record_length + static_cast<int32_t>(record_slot::kHeaderSize);
}
inline constexpr int32_t SlotsPerBlock(int32_t block_size, int32_t record_length) {
  return (block_size - static_cast<int32_t>(data_block::kSlots)) / SlotSize(record_length);
}
// Offset of slot i (from 0) inside its data block.
inline constexpr int32_t SlotOffset(int32_t slot_index, int32_t record_length) {
  return static_cast<int32_t>(data_block::kSlots) + slot_index * SlotSize(record_length);
}
// Index (from 0) of the slot at an offset; meaningful for slot offsets only.
inline constexpr int32_t SlotIndex(int32_t slot_offset, int32_t record_length) {
  return (slot_offset - static_cast<int32_t>(data_block::kSlots)) / SlotSize(record_length);
}

// ---------------------------------------------------------------------------
// Free block (type -1): zero except the type and the link at 2. The free list
// (header FreeHead, FreeCount) is a stack linked through offset 2.
namespace free_block {
inline constexpr std::size_t kType = 0;  // word, -1
inline constexpr std::size_t kLink = 2;  // long: next free block
}  // namespace free_block

// ---------------------------------------------------------------------------
// IndexDirectory (type 2): one block per file; IndexEntries one after the
// other from offset 10, in order of creation. The next entry goes at
// BlockSize - FreeBytes.
namespace index_directory {
inline constexpr std::size_t kType = 0;       // word, 2
inline constexpr std::size_t kLink = 2;       // long, 0
inline constexpr std::size_t kFreeBytes = 6;  // long: BlockSize - 10 when empty
inline constexpr std::size_t kEntries = 10;
// The range an index lookup locks while it reads the directory.
inline constexpr std::size_t kLockedBytes = 10;
}  // namespace index_directory

// IndexEntry: 64 bytes, then SegmentCount KeySegments of 16 bytes.
namespace index_entry {
inline constexpr std::size_t kName = 0;  // 30 bytes, blank-padded
inline constexpr std::size_t kNameLength = 30;
inline constexpr std::size_t kRoot = 30;           // long: root node, 0 while empty
inline constexpr std::size_t kDupsAllowed = 34;    // byte: 0xFF duplicates allowed, 0 unique
inline constexpr std::size_t kSegmentCount = 35;   // word
inline constexpr std::size_t kKeyLength = 37;      // long: sum of the segment lengths
inline constexpr std::size_t kMinKeys = 41;        // word: keys a branch keeps on a split
inline constexpr std::size_t kNodesFirst = 43;     // long: insert end of the index's block list
inline constexpr std::size_t kNodesLast = 47;      // long
inline constexpr std::size_t kUsers = 51;          // word: cursors that have the index selected
inline constexpr std::size_t kChangeCounter = 53;  // long
// long, in the entry's reserved bytes: the serial number the index took when
// it was made (file_header::kIndexSerial), renewed when its ChangeCounter
// comes round again; with the ChangeCounter it names one state of one index
// for good (0 in files made before serial numbers). Bytes 61..63 stay zero.
inline constexpr std::size_t kSerial = 57;
inline constexpr ByteRange kReserved = {61, 3};
inline constexpr std::size_t kSegments = 64;
inline constexpr std::size_t kFixedSize = 64;
inline constexpr uint8_t kDuplicatesAllowed = 0xFF;
inline constexpr uint8_t kKeysUnique = 0;
}  // namespace index_entry

// Index serial numbers: 1, 2, ... (0 means none was given); after
// 0xFFFFFFFF comes 1 again, which no file lives to see.
inline constexpr int32_t IndexSerialNext(int32_t serial) {
  const uint32_t next = static_cast<uint32_t>(serial) + 1u;
  return static_cast<int32_t>(next == 0 ? 1u : next);
}

// ChangeCounter: starts at 0x80000000, and 0x7FFFFFFF is followed by
// 0x80000001 (0x80000000 is never reused).
inline constexpr int32_t kChangeCounterStart = INT32_MIN;
inline constexpr int32_t ChangeCounterNext(int32_t counter) {
  return counter == INT32_MAX ? INT32_MIN + 1
                              : static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
}

// KeySegment: 16 bytes, in key order.
namespace key_segment {
inline constexpr std::size_t kOffset = 0;        // long: offset of the part in the record
inline constexpr std::size_t kLength = 4;        // long
inline constexpr std::size_t kType = 8;          // word: field type used to compare
inline constexpr std::size_t kDescending = 10;   // word: non-zero orders in reverse
inline constexpr std::size_t kPartialStop = 12;  // word: non-zero reports the part that differed
inline constexpr std::size_t kSize = 16;
}  // namespace key_segment

inline constexpr int32_t IndexEntrySize(int32_t segment_count) {
  return static_cast<int32_t>(index_entry::kFixedSize) +
         static_cast<int32_t>(key_segment::kSize) * segment_count;
}
// Address of an IndexEntry as a long: directory block in the high word,
// entry offset in the low word (the Back of a chain's first duplicate group).
inline constexpr int32_t MakeEntryAddress(int32_t directory_block, int32_t entry_offset) {
  return MakeRecordAddress(directory_block, entry_offset);
}

// ---------------------------------------------------------------------------
// B-tree nodes: branch (type 6) and leaf (type 7) share a 32-byte header.
namespace node {
inline constexpr std::size_t kType = 0;           // word, 6 or 7
inline constexpr std::size_t kNextInIndex = 2;    // long: toward NodesLast
inline constexpr std::size_t kPrevInIndex = 6;    // long: toward NodesFirst
inline constexpr std::size_t kParent = 10;        // long: 0 for the root
inline constexpr std::size_t kKeyCount = 14;      // word
inline constexpr std::size_t kPointerCount = 16;  // word: KeyCount + 1 (branch), KeyCount (leaf)
inline constexpr std::size_t kPrevLeaf = 18;      // long (leaf only)
inline constexpr std::size_t kNextLeaf = 22;      // long (leaf only)
inline constexpr std::size_t kKeys = 32;          // key slots, KeyLength bytes each
inline constexpr std::size_t kHeaderSize = 32;
}  // namespace node

// Branch: BranchCapacity key slots from 32, then BranchCapacity + 1 child
// block numbers (longs). Child 0 holds the keys up to and including key 1;
// child i the keys above key i up to key i + 1; a separator is the largest
// key of the subtree on its left.
inline constexpr int32_t BranchCapacity(int32_t block_size, int32_t key_length) {
  return (block_size - 36) / (key_length + 4);
}
inline constexpr int32_t BranchChildOffset(int32_t block_size, int32_t key_length) {
  return static_cast<int32_t>(node::kKeys) + BranchCapacity(block_size, key_length) * key_length;
}
// Leaf: LeafCapacity key slots from 32, then LeafCapacity RecordAddresses,
// then LeafCapacity duplicate-chain addresses (0 when the key has one record).
inline constexpr int32_t LeafCapacity(int32_t block_size, int32_t key_length) {
  return (block_size - 32) / (key_length + 8);
}
inline constexpr int32_t LeafRecordOffset(int32_t block_size, int32_t key_length) {
  return static_cast<int32_t>(node::kKeys) + LeafCapacity(block_size, key_length) * key_length;
}
inline constexpr int32_t LeafDupOffset(int32_t block_size, int32_t key_length) {
  return LeafRecordOffset(block_size, key_length) + 4 * LeafCapacity(block_size, key_length);
}
// Offset of key slot i (from 0) in a node.
inline constexpr int32_t NodeKeyOffset(int32_t slot_index, int32_t key_length) {
  return static_cast<int32_t>(node::kKeys) + slot_index * key_length;
}
// An index needs at least this many keys per leaf.
inline constexpr int32_t kMinimumLeafCapacity = 4;

// ---------------------------------------------------------------------------
// DuplicateBlock (type 8): G = DupGroupsPerBlock group headers of 32 bytes
// from offset 14, then the packed data area of the groups' record addresses.
namespace duplicate_block {
inline constexpr std::size_t kType = 0;         // word, 8
inline constexpr std::size_t kNextInIndex = 2;  // long, as in nodes
inline constexpr std::size_t kPrevInIndex = 6;  // long, as in nodes
inline constexpr std::size_t kFreeBytes = 10;   // long: bytes still unused in the data area
inline constexpr std::size_t kGroupHeaders = 14;
inline constexpr std::size_t kGroupHeaderSize = 32;
}  // namespace duplicate_block

inline constexpr int32_t kDuplicateGroupBytes = 320;
// Group headers per duplicate block: BlockSize / 320.
inline constexpr int32_t DupGroupsPerBlock(int32_t block_size) {
  return block_size / kDuplicateGroupBytes;
}
// Offset of group header g (from 0) in a duplicate block.
inline constexpr int32_t DupGroupHeaderOffset(int32_t group_index) {
  return static_cast<int32_t>(duplicate_block::kGroupHeaders) +
         group_index * static_cast<int32_t>(duplicate_block::kGroupHeaderSize);
}
// Where the data area starts, and the FreeBytes of a new duplicate block.
inline constexpr int32_t DupDataAreaOffset(int32_t block_size) {
  return DupGroupHeaderOffset(DupGroupsPerBlock(block_size));
}
inline constexpr int32_t DupBlockInitialFreeBytes(int32_t block_size) {
  return block_size - DupDataAreaOffset(block_size);
}

// DuplicateGroup header (32 bytes); a header whose first long is 0 is unused.
// A group's address is block number (high word) and header offset (low word).
namespace duplicate_group {
inline constexpr std::size_t kBack = 0;            // long: previous group, or the IndexEntry
inline constexpr std::size_t kNext = 6;            // long: next group, 0 at the end
inline constexpr std::size_t kDataStart = 10;      // long: offset of this group's addresses
inline constexpr std::size_t kDataLength = 14;     // long: bytes of addresses (4 per record)
inline constexpr std::size_t kCrc = 18;            // long: CRC-32 of the addresses
inline constexpr std::size_t kDataAdded = 22;      // long: grows by 4 with every address added
inline constexpr std::size_t kChainPosition = 26;  // word: groups before this one at creation
inline constexpr std::size_t kSize = 32;
}  // namespace duplicate_group

// ---------------------------------------------------------------------------
// Rollback journal: a file beside the database, named after it with
// "-journal" appended. Before a change overwrites a 512-byte page of the
// database, the page's original goes into the journal; the change commits by
// deleting the journal. A journal that a program left behind (a hot journal)
// puts the database back as it was before that change: every record's page
// is written back and the file is cut to its length at the change's start.
namespace journal {
inline constexpr int32_t kPageSize = 512;
inline constexpr std::array<uint8_t, 8> kMagic = {'C', 'a', 'r', 'd', 'o', 'r', 'a', 'J'};
inline constexpr int32_t kFormatVersion = 1;
// The header: the journal's first 512 bytes.
inline constexpr std::size_t kMagicAt = 0;  // 8 bytes, kMagic
inline constexpr std::size_t kVersion = 8;  // long, kFormatVersion
inline constexpr std::size_t kNonce = 12;   // long: this journal's number, in every record's CRC
inline constexpr std::size_t kPageSizeAt = 16;  // long, kPageSize
inline constexpr std::size_t kDatabaseLength =
    20;  // long (unsigned): the database's length at the start
inline constexpr std::size_t kOpenCount = 24;  // word: the header's OpenCount at the start
inline constexpr std::size_t kHeaderCrc = 28;  // long: CRC-32 of bytes 0..27
inline constexpr std::size_t kHeaderCovered = 28;
inline constexpr std::size_t kHeaderSize = 512;
// The records, one after the other from offset 512: a page's number, its
// original bytes, and the CRC-32 of the two followed by the nonce. The first
// record that is short or whose CRC does not match ends the journal.
inline constexpr std::size_t kRecordPage = 0;   // long
inline constexpr std::size_t kRecordImage = 4;  // kPageSize bytes
inline constexpr std::size_t kRecordCrc = 516;  // long
inline constexpr std::size_t kRecordSize = 520;
}  // namespace journal
inline constexpr char kJournalSuffix[] = "-journal";

// ---------------------------------------------------------------------------
// Block size choice for a new record file.
//
// record_length R, field_count F, planned_indexes N; request 0 = the best-fit
// size (least waste (size - 20) mod (R + 16) among the multiples of 512 from
// the minimum to 65024, the smaller on a tie), -1 = the minimum size that
// holds header, descriptors, one record slot, the index directory and a node
// of a 64-byte planning key; any other request is rounded up to a multiple of
// 512 and kept between the two. 0 when no block size can hold the definition.
int32_t BlockSizeChoose(int32_t record_length, int32_t field_count, int32_t planned_indexes,
                        int32_t request);

}  // namespace cardora::isam::core
