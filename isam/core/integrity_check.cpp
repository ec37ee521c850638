/*
 * Compares the structures of a database file with one another and records each mismatch it meets
 * as a finding, without writing to the file. IntegrityCheck opens the file, takes the header lock
 * as a reader, turns away a file with an interrupted change and hands the rest to a Checker. Its
 * steps build on each other: the header gives the block size, the data blocks give the record
 * table, the directory gives the indexes, and each index is then held against those records.
 * Blocks are claimed for their structure along the way, so the last step can report those that
 * nobody claimed.
 */
#include "isam/core/integrity_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>

#include "isam/core/engine_state.h"
#include "isam/core/file_layout.h"
#include "isam/core/rollback_journal.h"
#include "isam/core/status_codes.h"
#include "isam/services/crc32.h"
#include "isam/services/file_services.h"
#include "isam/services/lock_wait.h"
#include "isam/services/services.h"
#include "isam/services/typed_compare.h"
#include "platform/host/host_locks.h"

namespace cardora::isam::core {

// Gives one line per finding, such as "block 7: empty root leaf". Area and index name are not part
// of the text; callers that need them read the findings themselves.
std::string IntegrityReport::Text() const {
  std::string out;
  for (const IntegrityFinding& f : findings) {
    out += "block " + std::to_string(f.block) + ": " + f.text + "\n";
  }
  if (truncated) out += "(more findings left out)\n";
  return out;
}

namespace {

// Files larger than this are not held in memory for the check.
constexpr int64_t kMaxCheckedFileBytes = int64_t{1} << 31;
// Bounds the recursion of CheckNode. The root has depth 0, so depths 0 to 50 are followed and a
// node at depth 51 is refused.
constexpr int kMaxTreeDepth = 51;
constexpr int32_t kGroupHeadersAt = static_cast<int32_t>(duplicate_block::kGroupHeaders);

// The structure a block has been claimed for. None is the starting value, and whatever still has
// it after the walks belongs to no structure.
enum class Owner : uint8_t { None, Header, Free, Fields, Directory, Data, Index };

// One part of an index key. The offset is that of the field bytes in the record; in the key itself
// the parts follow each other without gaps, in list order.
struct Segment {
  int32_t offset = 0;
  int32_t length = 0;
  int16_t type = 0;
  int16_t descending = 0;
};

// Where a record on the data block list lies. The address holds the block in its upper 16 bits and
// the slot's offset in the lower 16: block 3, slot at 20 gives 3 * 65536 + 20 = 196628, with the
// data 16 bytes further on, at 36.
struct RecordInfo {
  uint32_t address = 0;
  int32_t block = 0;
  int32_t dataOffset = 0;  // offset of the record data inside its block
};

struct IndexInfo {
  // Made negative by CheckDirectory for an entry whose segments or key length are wrong;
  // CheckIndex then claims the index's blocks but does not read its tree.
  int number = 0;  // 1-based, directory order
  std::string name;
  uint32_t entryAddress = 0;
  int32_t root = 0;
  bool unique = false;
  int32_t keyLength = 0;
  int32_t minKeys = 0;
  int32_t nodesFirst = 0;
  int32_t nodesLast = 0;
  int32_t serial = 0;
  std::vector<Segment> segments;
  int32_t branchCapacity = 0;
  int32_t leafCapacity = 0;
};

// Holds the state of one check of one file. It borrows the descriptor and the report, so both must
// outlive it. The members up to indexes_ describe the whole file; those after it are started
// afresh for each index.
class Checker {
 public:
  Checker(int fd, int64_t size, IntegrityReport& report) : fd_(fd), size_(size), report_(report) {}

  void Run();

 private:
  void Note(int32_t block, std::string text) {
    // At the limit only the truncated flag is set. The check itself goes on, so the record and key
    // counts in the report do not depend on how many findings there were.
    if (report_.findings.size() >= kIntegrityFindingLimit) {
      report_.truncated = true;
      return;
    }
    // The index name goes only with findings about an index, because areaIndex_ still holds the
    // last index's name when the final ownership check runs.
    report_.findings.push_back(
        {block, std::move(text), area_, area_ == IntegrityArea::kIndex ? areaIndex_ : ""});
  }
  // A finding about another area than the check's part at hand.
  void NoteIn(IntegrityArea area, int32_t block, std::string text) {
    const IntegrityArea part = area_;
    area_ = area;
    Note(block, std::move(text));
    area_ = part;
  }

  // Block 0 is left out on purpose: it is the header, and a link of 0 marks the end of a list.
  bool InFile(int64_t block) const { return block >= 1 && block < blocks_; }

  // The block's bytes, read once and kept; nullptr outside the file.
  const uint8_t* Block(int64_t block) {
    if (block < 0 || block >= blocks_) return nullptr;
    // Blocks stay in memory until the Checker goes away, so pointers into several blocks can be
    // held at once. CheckNode needs this, as it passes keys of a parent down to its children.
    std::unique_ptr<uint8_t[]>& slot = cache_[static_cast<size_t>(block)];
    if (!slot) {
      slot = std::make_unique<uint8_t[]>(static_cast<size_t>(blockSize_));
      int64_t done = 0;
      while (done < blockSize_) {
        ssize_t got = pread(fd_, slot.get() + done, static_cast<size_t>(blockSize_ - done),
                            static_cast<off_t>(block * blockSize_ + done));
        if (got <= 0) break;
        done += got;
      }
      // Whatever could not be read is taken as zeros, so the checks can work on a full block and
      // report what does not fit.
      if (done < blockSize_)
        std::memset(slot.get() + done, 0, static_cast<size_t>(blockSize_ - done));
    }
    return slot.get();
  }

  // The block must lie inside the file, since Block gives nullptr otherwise; callers test this
  // first or take the number from a loop over the file's blocks.
  int16_t TypeOf(int64_t block) { return ReadWord(Block(block), block::kType); }

  // Gives block to one structure; a second claim is a finding.
  bool Claim(int32_t block, Owner owner, int index, const char* what) {
    // Outside the file there is no finding here, only false: callers test the range themselves and
    // word the finding to suit their list. A false result also ends their walks, which is what
    // stops a list that leads back into itself.
    if (!InFile(block)) return false;
    size_t b = static_cast<size_t>(block);
    if (owner_[b] != Owner::None) {
      Note(block,
           std::string(what) + " block also belongs to " + OwnerName(owner_[b], ownerIndex_[b]));
      return false;
    }
    owner_[b] = owner;
    ownerIndex_[b] = index;
    return true;
  }

  std::string OwnerName(Owner owner, int index) const {
    switch (owner) {
      case Owner::Header:
        return "the header";
      case Owner::Free:
        return "the free list";
      case Owner::Fields:
        return "the field block list";
      case Owner::Directory:
        return "the index directory";
      case Owner::Data:
        return "the data blocks";
      case Owner::Index:
        return "index " + std::to_string(index);
      case Owner::None:
        break;
    }
    return "nothing";
  }

  bool CheckHeader();
  void CheckHeaderBytes(const uint8_t* head);
  void CheckFieldBlocks();
  void CheckFreeList();
  void CheckDataBlocks();
  void CheckDataBlock(int32_t block, bool listed, int32_t& records, int32_t& freeSlots);
  void CheckDirectory();
  // An index's serial number (which node images kept by programs rely on):
  // at most the file's last one, and no other index's.
  void CheckSerial(int32_t directory, const IndexInfo& index, const uint8_t* entry);
  void CheckIndex(IndexInfo& index);
  void CheckNode(IndexInfo& index, int32_t block, int32_t parent, int depth, const uint8_t* low,
                 const uint8_t* high);
  void CheckLeafEntry(IndexInfo& index, int32_t leaf, int position, const uint8_t* key,
                      uint32_t address);
  void CheckDupChain(IndexInfo& index, int32_t leaf, int position, const uint8_t* key,
                     uint32_t chain);
  void CheckDupBlocks(IndexInfo& index);
  void CheckLeafChain(IndexInfo& index);
  void CheckOwnership();

  // Compares two keys part by part; the first part that differs decides, with its sign turned for
  // a descending part. If the first parts are equal and a descending second part compares as 1,
  // the result is -1. Only the sign matters to callers.
  int Compare(const IndexInfo& index, const uint8_t* a, const uint8_t* b) const {
    int32_t at = 0;
    for (const Segment& s : index.segments) {
      int16_t v = services::TypedCompare(a + at, b + at, s.length, s.type);
      if (v != 0) {
        if (s.descending != 0) v = static_cast<int16_t>(-v);
        return v;
      }
      at += s.length;
    }
    return 0;
  }

  int fd_;
  int64_t size_;
  IntegrityReport& report_;
  // What the part of the check at hand is about.
  IntegrityArea area_ = IntegrityArea::kHeader;
  std::string areaIndex_;
  // Kept in 64 bits so that block numbers times block size, and offsets worked out from it, do not
  // overflow.
  int64_t blockSize_ = 0;
  int64_t blocks_ = 0;
  int32_t recordLength_ = 0;
  int32_t groupsPerBlock_ = 0;
  std::vector<std::unique_ptr<uint8_t[]>> cache_;
  std::vector<Owner> owner_;
  std::vector<int> ownerIndex_;
  // Separate from owner_ because a data block with both records and free slots is on the data
  // block list and on the FillStack at once, which is no double claim.
  std::vector<uint8_t> onFillStack_;
  std::vector<RecordInfo> records_;
  // Maps a record's address to its position in records_. The same position is used in listed_, so
  // the two vectors must stay parallel while an index is checked.
  std::unordered_map<uint32_t, size_t> recordByAddress_;
  std::vector<IndexInfo> indexes_;

  // Work state of the index being checked.
  std::vector<uint8_t> onIndexList_;  // per block: on the current index's list
  std::vector<uint8_t> reached_;      // per block: reached from the root
  std::vector<int32_t> leaves_;       // leaves in key order
  // -1 until the first leaf is reached; that leaf sets the depth the others are measured against.
  int leafDepth_ = -1;
  std::vector<uint16_t> listed_;  // per record: times listed in the current index
  // Keyed by group address. CheckDupChain enters the groups it walks, and CheckDupBlocks later
  // looks for used groups that were never entered.
  std::unordered_map<uint32_t, uint8_t> groupsSeen_;
  int32_t pairs_ = 0;
};

void Checker::Run() {
  area_ = IntegrityArea::kHeader;
  // Without a usable block size nothing else can be located, so a refused header ends the whole
  // check.
  if (!CheckHeader()) return;
  area_ = IntegrityArea::kFields;
  CheckFieldBlocks();
  area_ = IntegrityArea::kSpace;
  CheckFreeList();
  CheckDataBlocks();
  area_ = IntegrityArea::kDirectory;
  CheckDirectory();
  for (IndexInfo& index : indexes_) {
    area_ = IntegrityArea::kIndex;
    areaIndex_ = index.name;
    CheckIndex(index);
  }
  area_ = IntegrityArea::kSpace;
  // Must come last: a block counts as lost only after the field, free, data, directory and index
  // walks have had their chance to claim it.
  CheckOwnership();
  // Counts the records of blocks on the data block list only; records found in stray blocks are
  // reported as findings and not included.
  report_.recordCount = static_cast<int32_t>(records_.size());
  report_.indexCount = static_cast<int32_t>(indexes_.size());
}

bool Checker::CheckHeader() {
  // The first 512 bytes are read directly, as Block cannot work before the block size is known,
  // and 512 is the smallest size accepted.
  uint8_t head[512];
  ssize_t got = pread(fd_, head, sizeof head, 0);
  if (got != static_cast<ssize_t>(sizeof head)) {
    Note(0, "the header cannot be read");
    return false;
  }
  if (ReadWord(head, block::kType) != 0 || ReadLong(head, file_header::kReserved0) != 0) {
    Note(0, "the file does not begin with a database header (type and reserved long not 0)");
    return false;
  }
  int32_t blockSize = ReadLong(head, file_header::kBlockSize);
  // The upper bound of 65024 also keeps offsets inside a block within the 16 bits that an address
  // has for them.
  if (blockSize < 512 || blockSize > 65024 || blockSize % 512 != 0) {
    Note(0, "block size " + std::to_string(blockSize) + " is not a multiple of 512 in 512..65024");
    return false;
  }
  blockSize_ = blockSize;
  // Bytes after the last whole block are reported here and otherwise left alone, because the
  // division below rounds down.
  if (size_ % blockSize_ != 0) Note(0, "the file length is not a whole number of blocks");
  blocks_ = size_ / blockSize_;
  // An address has 16 bits for the block number, so block 65535 is the highest one it can name.
  if (blocks_ > 65536) {
    Note(0, "the file has more than 65536 blocks; only the first 65536 are checked");
    blocks_ = 65536;
  }
  report_.blockCount = static_cast<int32_t>(blocks_);
  cache_.resize(static_cast<size_t>(blocks_));
  owner_.assign(static_cast<size_t>(blocks_), Owner::None);
  ownerIndex_.assign(static_cast<size_t>(blocks_), 0);
  onFillStack_.assign(static_cast<size_t>(blocks_), 0);
  owner_[0] = Owner::Header;
  recordLength_ = ReadLong(head, file_header::kRecordLength);
  if (recordLength_ < 0) Note(0, "negative record length");
  // One group for each 320 bytes of a block: 512 / 320 gives 1, 4096 / 320 gives 12. A stored
  // value of 0 is accepted, and the computed number is used in either case.
  groupsPerBlock_ = static_cast<int32_t>(blockSize_ / 320);
  int32_t storedGroups = ReadLong(head, file_header::kDupGroupsPerBlock);
  if (storedGroups != 0 && storedGroups != groupsPerBlock_) {
    Note(0, "DupGroupsPerBlock " + std::to_string(storedGroups) + " is not BlockSize / 320");
  }
  CheckHeaderBytes(head);
  return true;
}

void Checker::CheckHeaderBytes(const uint8_t* head) {
  // The tag: what every other command compares before it opens the file.
  const std::string& engine_tag = Engine().file_tag;
  // An empty engine tag stands for the version banner. Both sides lose their trailing blanks and
  // zeros before they are compared, and an engine tag of one blank switches the comparison off.
  const std::string expected = TrimTrailing(
      engine_tag.empty() ? std::string(kVersionBanner) : engine_tag.substr(0, kFileTagMaximum));
  const char* tag = reinterpret_cast<const char*>(head + file_header::kFileTag);
  std::size_t tagLength = 0;
  // The stored tag ends at its first zero byte or, if there is none, at the full field length, so
  // no byte outside the field is read.
  while (tagLength < file_header::kFileTagLength && tag[tagLength] != '\0')
    ++tagLength;
  const std::string stored = TrimTrailing(std::string(tag, tagLength));
  if (engine_tag != " " && stored != expected) {
    Note(0, "the file's tag \"" + stored + "\" is not this engine's \"" + expected +
                "\" (the engine refuses to open it)");
  }
  for (std::size_t i = tagLength; i < file_header::kFileTagLength; ++i) {
    if (tag[i] != '\0') {
      Note(0, "the bytes after the file's tag are not zero");
      break;
    }
  }
  for (const ByteRange& range : kHeaderReservedRanges) {
    for (std::size_t i = range.offset; i < range.offset + range.length; ++i) {
      if (head[i] != 0) {
        Note(0, "reserved header bytes " + std::to_string(range.offset) + ".." +
                    std::to_string(range.offset + range.length - 1) + " are not zero");
        break;
      }
    }
  }
}

void Checker::CheckFieldBlocks() {
  const uint8_t* head = Block(0);
  // Read as unsigned, so a count above 32767 does not turn negative.
  int32_t fieldCount = static_cast<uint16_t>(ReadWord(head, file_header::kFieldCount));
  int32_t first = ReadLong(head, file_header::kFieldBlocksHead);
  int32_t count = ReadLong(head, file_header::kFieldBlocksCount);
  int64_t lengthSum = 0;
  int32_t found = 0;
  // Everything of block 0 after the header fields and the descriptors kept
  // there is zero.
  const int64_t inHeader = count == 0 && first == 0 ? fieldCount : 0;
  // Starts behind the descriptors only if they are kept in block 0; with field blocks in use, the
  // whole area must be zero. If the count is too large for the block, the start lies past its end
  // and the loop does nothing.
  for (int64_t i = static_cast<int64_t>(file_header::kFieldDescriptors) +
                   static_cast<int64_t>(field_descriptor::kSize) * inHeader;
       i < blockSize_; ++i) {
    if (head[i] != 0) {
      Note(0, "block 0 is not zero after its field descriptors (byte " + std::to_string(i) + ")");
      break;
    }
  }
  if (count == 0 && first == 0) {
    // Descriptors of 48 bytes start at offset 192, so a block of 4096 bytes holds (4096 - 192) /
    // 48 = 81 of them. A larger count would make the sum below read past the block.
    if (fieldCount > (blockSize_ - 192) / 48) {
      Note(0, "more field descriptors than block 0 holds, and no field blocks");
      return;
    }
    for (int32_t j = 0; j < fieldCount; ++j)
      lengthSum += ReadLong(head, 192 + 48 * j + 30);
    found = fieldCount;
  } else {
    int32_t block = first;
    int32_t walked = 0;
    while (block != 0) {
      if (!InFile(block)) {
        Note(0, "field block list leads outside the file (" + std::to_string(block) + ")");
        break;
      }
      // Claiming also ends a circular list: the second visit finds the block already owned by the
      // field list, which is reported and stops the walk.
      if (!Claim(block, Owner::Fields, 0, "field")) break;
      const uint8_t* b = Block(block);
      if (ReadWord(b, block::kType) != 1) Note(block, "field block without type 1");
      int32_t unused = ReadLong(b, 6);
      if (unused < 0 || unused > blockSize_ - 32) {
        Note(block, "field block's unused byte count out of range");
      } else {
        // The number of descriptors follows from the unused bytes. With 4096 bytes per block and
        // 32 unused, (4096 - 32 - 32) / 48 = 84. The range test above keeps the result from going
        // negative or past the block.
        int32_t here = static_cast<int32_t>((blockSize_ - 32 - unused) / 48);
        for (int32_t j = 0; j < here && found < fieldCount; ++j, ++found) {
          lengthSum += ReadLong(b, 32 + 48 * j + 30);
        }
      }
      ++walked;
      block = ReadLong(b, block::kLink);
    }
    // A walk that was cut short by a bad link or a second claim usually ends up here as well,
    // since fewer blocks were counted.
    if (walked != count) {
      Note(0, "FieldBlocksCount " + std::to_string(count) + " but " + std::to_string(walked) +
                  " field blocks on the list");
    }
  }
  if (found != fieldCount) Note(0, "fewer field descriptors stored than FieldCount");
  // The record length in the header must be the sum of the lengths read at offset 30 of the
  // descriptors; 64 bits keep damaged lengths from wrapping.
  if (lengthSum != recordLength_) {
    Note(0, "RecordLength " + std::to_string(recordLength_) +
                " is not the sum of the field lengths (" + std::to_string(lengthSum) + ")");
  }
}

void Checker::CheckFreeList() {
  // The free list, and the header's other singly linked list (list type 5),
  // which this engine leaves empty but whose blocks would be owned by it.
  struct List {
    size_t head;
    size_t count;
    const char* name;
    // Tells whether blocks of the list must have type -1. That is asked of the free list only; the
    // type of blocks on the other list is not looked at.
    bool free;
  };
  for (const List& list :
       {List{file_header::kFreeHead, file_header::kFreeCount, "free list", true},
        List{file_header::kUnusedListHead, file_header::kUnusedListCount, "unused list", false}}) {
    const uint8_t* head = Block(0);
    int32_t block = ReadLong(head, list.head);
    int32_t count = ReadLong(head, list.count);
    int32_t walked = 0;
    while (block != 0) {
      if (!InFile(block)) {
        Note(0, std::string(list.name) + " leads outside the file (" + std::to_string(block) + ")");
        break;
      }
      // Blocks of either list are claimed as Free, so a later clash names "the free list" even if
      // the block came from the unused list.
      if (!Claim(block, Owner::Free, 0, list.name)) break;
      if (list.free && TypeOf(block) != -1) Note(block, "block on the free list is not of type -1");
      ++walked;
      block = ReadLong(Block(block), block::kLink);
    }
    if (walked != count) {
      Note(0, std::string(list.name) + " counts " + std::to_string(count) + " but holds " +
                  std::to_string(walked) + " blocks");
    }
  }
}

void Checker::CheckDataBlocks() {
  const uint8_t* head = Block(0);
  int32_t dataHead = ReadLong(head, file_header::kDataHead);
  int32_t dataTail = ReadLong(head, file_header::kDataTail);
  int32_t dataCount = ReadLong(head, file_header::kDataCount);
  int32_t fillTop = ReadLong(head, file_header::kFillTop);
  int32_t fillCount = ReadLong(head, file_header::kFillCount);
  int32_t recordCount = ReadLong(head, file_header::kRecordCount);

  // The FillStack first, so that the data blocks know whether they are on it.
  std::vector<int32_t> stack;
  int32_t block = fillTop;
  while (block != 0) {
    if (!InFile(block)) {
      Note(0, "FillStack leads outside the file (" + std::to_string(block) + ")");
      break;
    }
    if (onFillStack_[static_cast<size_t>(block)]) {
      Note(block, "FillStack runs in a circle");
      break;
    }
    // Marks the block before its link is followed, so a stack that leads back to it is noticed on
    // the second visit. Ownership is not claimed yet, because the data block list may claim the
    // same block below.
    onFillStack_[static_cast<size_t>(block)] = 1;
    stack.push_back(block);
    if (TypeOf(block) != kBlockData) Note(block, "block on the FillStack is not a data block");
    block = ReadLong(Block(block), data_block::kFillNext);
  }
  if (static_cast<int32_t>(stack.size()) != fillCount) {
    Note(0, "FillCount " + std::to_string(fillCount) + " but " + std::to_string(stack.size()) +
                " blocks on the FillStack");
  }

  // The data block list, from the tail along Newer.
  int32_t total = 0;
  int32_t walked = 0;
  // The block visited before, 0 at the start. The oldest block must therefore have an Older link
  // of 0, and after a complete walk this is the newest block.
  int32_t previous = 0;
  block = dataTail;
  while (block != 0) {
    if (!InFile(block)) {
      Note(previous, "data block list leads outside the file (" + std::to_string(block) + ")");
      break;
    }
    // Tested ahead of Claim so that a circle is called a circle and not a block that also belongs
    // to the data blocks. Nothing but this walk has given out Data ownership so far.
    if (owner_[static_cast<size_t>(block)] == Owner::Data) {
      Note(block, "data block list runs in a circle");
      break;
    }
    if (!Claim(block, Owner::Data, 0, "data")) break;
    const uint8_t* b = Block(block);
    if (ReadWord(b, block::kType) != kBlockData) {
      Note(block, "block on the data block list is not a data block");
    } else {
      int32_t records = 0;
      int32_t freeSlots = 0;
      CheckDataBlock(block, true, records, freeSlots);
      total += records;
      if (records == 0) Note(block, "data block without records on the data block list");
    }
    if (ReadLong(b, data_block::kOlder) != previous) {
      Note(block, "Older link " + std::to_string(ReadLong(b, data_block::kOlder)) + " should be " +
                      std::to_string(previous));
    }
    ++walked;
    previous = block;
    block = ReadLong(b, data_block::kNewer);
  }
  if (previous != dataHead) {
    Note(0, "DataHead " + std::to_string(dataHead) + " is not the newest block of the list (" +
                std::to_string(previous) + ")");
  }
  if (walked != dataCount) {
    Note(0, "DataCount " + std::to_string(dataCount) + " but " + std::to_string(walked) +
                " blocks on the data block list");
  }

  // Blocks on the FillStack that hold no record are not on the data list.
  for (int32_t s : stack) {
    // Blocks that the list walk has claimed were checked there, and blocks of another type were
    // reported during the stack walk; only empty data blocks should be left.
    if (owner_[static_cast<size_t>(s)] == Owner::Data || TypeOf(s) != kBlockData) continue;
    if (!Claim(s, Owner::Data, 0, "data")) continue;
    int32_t records = 0;
    int32_t freeSlots = 0;
    CheckDataBlock(s, false, records, freeSlots);
    if (records != 0) Note(s, "data block with records is not on the data block list");
  }
  // The total comes from listed blocks only, so a block with records that has dropped off the list
  // shows up here too.
  if (total != recordCount) {
    Note(0, "RecordCount " + std::to_string(recordCount) + " but " + std::to_string(total) +
                " records in the data blocks");
  }
}

// Checks the slots of one data block and adds what it finds to records and freeSlots, which
// callers set to 0 first. Only with listed set do the records enter the table that the index
// checks use.
void Checker::CheckDataBlock(int32_t block, bool listed, int32_t& records, int32_t& freeSlots) {
  const uint8_t* b = Block(block);
  int64_t slotSize = int64_t{recordLength_} + 16;
  // Refused before the division below, which needs a positive slot size and room for at least one
  // slot after the 20 bytes of block header.
  if (recordLength_ <= 0 || slotSize > blockSize_ - 20) {
    Note(block, "data block in a file whose record length leaves no slot");
    return;
  }
  // Each slot is the record plus 16 bytes of header. For 4096-byte blocks and records of 100
  // bytes, a slot takes 116, and (4096 - 20) / 116 gives 35 slots, at offsets 20, 136, 252 and so
  // on.
  int64_t slots = (blockSize_ - 20) / slotSize;
  std::vector<uint8_t> isFree(static_cast<size_t>(slots), 0);
  int32_t at = ReadLong(b, data_block::kFirstFreeSlot);
  while (at != -1) {
    int64_t rel = int64_t{at} - 20;
    // An offset must fall exactly on the start of a slot. With slots of 116 bytes, 136 is slot 1,
    // while 140 is refused and ends the chain before anything is read there.
    if (rel < 0 || rel % slotSize != 0 || rel / slotSize >= slots) {
      Note(block, "free slot chain names offset " + std::to_string(at) + ", not a slot");
      break;
    }
    size_t i = static_cast<size_t>(rel / slotSize);
    if (isFree[i]) {
      Note(block, "free slot chain runs in a circle");
      break;
    }
    isFree[i] = 1;
    ++freeSlots;
    // The first long of a free slot holds the offset of the next one; -1 ends the chain.
    at = ReadLong(b, static_cast<size_t>(20 + i * slotSize));
  }
  if (onFillStack_[static_cast<size_t>(block)] && freeSlots == 0) {
    Note(block, "full data block on the FillStack");
  }
  for (int64_t i = 0; i < slots; ++i) {
    size_t s = static_cast<size_t>(20 + i * slotSize);
    if (isFree[static_cast<size_t>(i)]) {
      // Apart from the chain link in its first long, a free slot must hold -1 at offset 4 and
      // zeros up to its end. The scan stops at the first byte that differs, so a slot gives one
      // finding at most.
      bool clean = ReadLong(b, s + 4) == -1 && ReadLong(b, s + 8) == 0 && ReadLong(b, s + 12) == 0;
      for (int64_t k = 16; clean && k < slotSize; ++k)
        clean = b[s + static_cast<size_t>(k)] == 0;
      if (!clean) Note(block, "free slot at " + std::to_string(s) + " is not cleared");
      continue;
    }
    if (ReadLong(b, s) != 0 || ReadWord(b, s + 6) != 0 || ReadLong(b, s + 8) != 0 ||
        ReadWord(b, s + 4) < 0) {
      NoteIn(IntegrityArea::kRecords, block,
             "record slot at " + std::to_string(s) + " has a damaged slot header");
    }
    uint32_t crc = 0;
    // The checksum covers the record bytes alone, without the 16 bytes of slot header, and is
    // stored in the header's last long.
    services::Crc32Update(b + s + 16, recordLength_, crc);
    if (crc != static_cast<uint32_t>(ReadLong(b, s + 12))) {
      NoteIn(IntegrityArea::kRecords, block,
             "record at " + std::to_string(s) + " does not match its CRC-32");
    }
    // A damaged record still counts and still enters the table. Otherwise the header's count and
    // the indexes would be reported as wrong too, although they name the record correctly.
    ++records;
    if (listed) {
      uint32_t address = (static_cast<uint32_t>(block) << 16) | static_cast<uint32_t>(s);
      recordByAddress_[address] = records_.size();
      records_.push_back({address, block, static_cast<int32_t>(s + 16)});
    }
  }
  // The space left over after the last full slot must be zero. In the example of 35 slots of 116
  // bytes it begins at 20 + 4060 = 4080 and is 16 bytes long.
  for (size_t k = static_cast<size_t>(20 + slots * slotSize); k < static_cast<size_t>(blockSize_);
       ++k) {
    if (b[k] != 0) {
      Note(block, "bytes after the last slot are not zero");
      break;
    }
  }
}

void Checker::CheckSerial(int32_t directory, const IndexInfo& index, const uint8_t* entry) {
  const auto last = static_cast<uint32_t>(ReadLong(Block(0), file_header::kIndexSerial));
  const auto serial = static_cast<uint32_t>(index.serial);
  if (serial > last) {
    Note(directory, "index " + index.name + ": its serial number " + std::to_string(serial) +
                        " is above the file's last one (" + std::to_string(last) + ")");
  }
  // Called before the index is added to indexes_, so it is compared with earlier entries only and
  // each pair is reported once. Indexes with serial number 0 may share it.
  for (const IndexInfo& other : indexes_) {
    if (serial != 0 && static_cast<uint32_t>(other.serial) == serial) {
      Note(directory, "indexes " + other.name + " and " + index.name + " share serial number " +
                          std::to_string(serial));
    }
  }
  const ByteRange& reserved = index_entry::kReserved;
  for (std::size_t i = reserved.offset; i < reserved.offset + reserved.length; ++i) {
    if (entry[i] != 0) {
      Note(directory, "index " + index.name + ": reserved entry bytes " +
                          std::to_string(reserved.offset) + ".." +
                          std::to_string(reserved.offset + reserved.length - 1) + " are not zero");
      break;
    }
  }
}

void Checker::CheckDirectory() {
  const uint8_t* head = Block(0);
  int32_t directory = ReadLong(head, file_header::kIndexDirectoryBlock);
  int32_t count = static_cast<uint16_t>(ReadWord(head, file_header::kIndexCount));
  if (directory == 0) {
    if (count != 0) Note(0, "IndexCount " + std::to_string(count) + " without an index directory");
    return;
  }
  if (!InFile(directory)) {
    Note(0, "IndexDirectoryBlock " + std::to_string(directory) + " lies outside the file");
    return;
  }
  if (!Claim(directory, Owner::Directory, 0, "directory")) return;
  const uint8_t* d = Block(directory);
  if (ReadWord(d, block::kType) != kBlockIndexDirectory) {
    Note(directory, "index directory is not of type 2");
    return;
  }
  int32_t freeBytes = ReadLong(d, index_directory::kFreeBytes);
  if (freeBytes < 0 || freeBytes > blockSize_ - 10) {
    Note(directory, "directory FreeBytes out of range");
    return;
  }
  // Entries fill the block from the front and the free bytes are at the back, so this is the end
  // of the used part. Entries must stay below it.
  int64_t end = blockSize_ - freeBytes;
  int64_t at = index_directory::kEntries;
  for (int32_t i = 0; i < count; ++i) {
    if (at + static_cast<int64_t>(index_entry::kFixedSize) > end) {
      Note(directory, "index entry " + std::to_string(i + 1) + " lies beyond the used part");
      return;
    }
    IndexInfo index;
    index.number = i + 1;
    size_t e = static_cast<size_t>(at);
    index.name = std::string(reinterpret_cast<const char*>(d + e), 30);
    while (!index.name.empty() && (index.name.back() == ' ' || index.name.back() == '\0')) {
      index.name.pop_back();
    }
    index.entryAddress = (static_cast<uint32_t>(directory) << 16) | static_cast<uint32_t>(at);
    index.root = ReadLong(d, e + index_entry::kRoot);
    index.unique = d[e + index_entry::kDupsAllowed] == 0;
    int32_t segments = ReadWord(d, e + index_entry::kSegmentCount);
    index.keyLength = ReadLong(d, e + index_entry::kKeyLength);
    index.minKeys = ReadWord(d, e + index_entry::kMinKeys);
    index.nodesFirst = ReadLong(d, e + index_entry::kNodesFirst);
    index.nodesLast = ReadLong(d, e + index_entry::kNodesLast);
    index.serial = ReadLong(d, e + index_entry::kSerial);
    CheckSerial(directory, index, d + e);
    int32_t entrySize = IndexEntrySize(segments);
    // Without a valid size the start of the next entry is unknown, so the walk ends here; entries
    // already taken in are still checked.
    if (segments < 1 || at + entrySize > end) {
      Note(directory, "index entry " + std::to_string(i + 1) + " has a bad segment count");
      return;
    }
    int64_t sum = 0;
    bool good = true;
    for (int32_t s = 0; s < segments; ++s) {
      size_t g = e + index_entry::kSegments + 16 * static_cast<size_t>(s);
      Segment seg{ReadLong(d, g), ReadLong(d, g + 4), ReadWord(d, g + 8), ReadWord(d, g + 10)};
      if (seg.type == 0 || seg.offset < 0 || seg.length < 0 ||
          int64_t{seg.offset} + seg.length > recordLength_) {
        Note(directory, "index " + index.name + ": segment " + std::to_string(s + 1) +
                            " lies outside the record or has type 0");
        good = false;
      }
      sum += seg.length;
      index.segments.push_back(seg);
    }
    if (sum != index.keyLength) {
      Note(directory, "index " + index.name + ": KeyLength is not the sum of its segments");
      good = false;
    }
    // Key slots are followed by 4 bytes per child in a branch and 8 per key in a leaf; a branch
    // sets aside 4 more for its extra child. With 4096-byte blocks and 20-byte keys this gives
    // 4060 / 24 = 169 and 4064 / 28 = 145. For a key length of 0 or less, both stay 0 and are
    // reported below.
    if (index.keyLength > 0) {
      index.branchCapacity =
          static_cast<int32_t>((blockSize_ - 36) / (int64_t{index.keyLength} + 4));
      index.leafCapacity = static_cast<int32_t>((blockSize_ - 32) / (int64_t{index.keyLength} + 8));
    }
    if (index.leafCapacity < 4 || index.branchCapacity < 3) {
      Note(directory, "index " + index.name + ": fewer than 4 keys fit a node");
      good = false;
    }
    // Names are compared without regard to letter case, as IndexLookup does: of two such names it
    // would only ever find the first entry.
    for (const IndexInfo& other : indexes_) {
      std::string a = other.name;
      std::string b = index.name;
      for (char& c : a)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      for (char& c : b)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (a == b) Note(directory, "two indexes named " + index.name);
    }
    if (good) {
      indexes_.push_back(std::move(index));
    } else {
      // Still claim its blocks so they are not reported a second time.
      IndexInfo skipped = std::move(index);
      skipped.segments.clear();
      skipped.number = -(i + 1);
      indexes_.push_back(std::move(skipped));
    }
    at += entrySize;
  }
  // A complete walk must end exactly where the used part ends; a difference means that the free
  // byte count and the entries disagree.
  if (at != end) Note(directory, "directory FreeBytes does not match the entries");
  for (int64_t k = end; k < blockSize_; ++k) {
    if (d[static_cast<size_t>(k)] != 0) {
      Note(directory, "bytes after the last index entry are not zero");
      break;
    }
  }
}

// Checks one index in a fixed order: its block list, the tree, the leaf links, the duplicate
// blocks, and last the records. Each step reads marks that the ones before it have set, so the
// order cannot be changed freely.
void Checker::CheckIndex(IndexInfo& index) {
  bool usable = index.number > 0;
  int number = usable ? index.number : -index.number;
  std::string label = "index " + index.name + ": ";
  onIndexList_.assign(static_cast<size_t>(blocks_), 0);
  reached_.assign(static_cast<size_t>(blocks_), 0);
  leaves_.clear();
  leafDepth_ = -1;
  // One counter for each entry of records_, raised by CheckLeafEntry whenever the index names that
  // record.
  listed_.assign(records_.size(), 0);
  groupsSeen_.clear();
  pairs_ = 0;

  // The index's own block list, both ways.
  int32_t previous = 0;
  int32_t block = index.nodesFirst;
  while (block != 0) {
    if (!InFile(block)) {
      Note(previous, label + "block list leads outside the file (" + std::to_string(block) + ")");
      break;
    }
    if (onIndexList_[static_cast<size_t>(block)]) {
      Note(block, label + "block list runs in a circle");
      break;
    }
    // Ends the walk at a block that something else owns. Blocks further along are then not claimed
    // for this index and may turn up again as nodes off the list or as blocks without an owner.
    if (!Claim(block, Owner::Index, number, ("index " + index.name).c_str())) break;
    onIndexList_[static_cast<size_t>(block)] = 1;
    const uint8_t* b = Block(block);
    int16_t type = ReadWord(b, block::kType);
    if (type != kBlockBranch && type != kBlockLeaf && type != kBlockDuplicates) {
      Note(block, label + "block of type " + std::to_string(type) + " on the index's block list");
    }
    if (ReadLong(b, node::kPrevInIndex) != previous) {
      Note(block, label + "PrevInIndex " + std::to_string(ReadLong(b, node::kPrevInIndex)) +
                      " should be " + std::to_string(previous));
    }
    previous = block;
    block = ReadLong(b, node::kNextInIndex);
  }
  if (previous != index.nodesLast) {
    Note(previous, label + "NodesLast " + std::to_string(index.nodesLast) +
                       " is not the last block of the list");
  }
  // The blocks are claimed by now, which is all an unusable entry is listed for. Its segments are
  // gone, so its keys cannot be compared, and it adds no number to keysPerIndex.
  if (!usable) return;

  if (index.root != 0) {
    CheckNode(index, index.root, 0, 0, nullptr, nullptr);
    CheckLeafChain(index);
  }
  // Runs after the tree walk, which marks what it reaches. Duplicate blocks are passed over
  // because no branch points to them; CheckDupBlocks looks at those.
  for (int64_t b = 1; b < blocks_; ++b) {
    if (!onIndexList_[static_cast<size_t>(b)] || reached_[static_cast<size_t>(b)]) continue;
    int16_t type = TypeOf(b);
    if (type == kBlockBranch || type == kBlockLeaf) {
      Note(static_cast<int32_t>(b), label + "node on the block list is not in the tree");
    }
  }
  // Needs the groups gathered from the leaves' duplicate chains; run earlier, it would report the
  // used groups as belonging to no chain.
  CheckDupBlocks(index);
  // A record must be named exactly once by each index, either in a leaf or in a duplicate chain.
  // With a root of 0 no counter is raised, so an empty index is right only for a file without
  // records.
  for (size_t r = 0; r < records_.size(); ++r) {
    if (listed_[r] == 1) continue;
    Note(records_[r].block,
         label + "record " + std::to_string(records_[r].address) +
             (listed_[r] == 0 ? " is missing from the index"
                              : " is listed " + std::to_string(listed_[r]) + " times"));
  }
  report_.keysPerIndex.push_back(pairs_);
}

// Checks a node and then its children, left to right. Keys must be above low and not above high:
// between separators 10 and 20 a child may hold 20 but not 10. nullptr means there is no bound on
// that side, as at the root and along the outer edges.
void Checker::CheckNode(IndexInfo& index, int32_t block, int32_t parent, int depth,
                        const uint8_t* low, const uint8_t* high) {
  std::string label = "index " + index.name + ": ";
  if (depth >= kMaxTreeDepth) {
    Note(parent, label + "tree deeper than " + std::to_string(kMaxTreeDepth) + " levels");
    return;
  }
  if (!InFile(block)) {
    Note(parent, label + "child " + std::to_string(block) + " lies outside the file");
    return;
  }
  size_t bi = static_cast<size_t>(block);
  if (reached_[bi]) {
    Note(block, label + "node reached twice in the tree");
    return;
  }
  // Marked before the children are visited, so a pointer back to an ancestor ends at the test
  // above instead of recursing further.
  reached_[bi] = 1;
  if (!onIndexList_[bi]) Note(block, label + "node is not on the index's block list");
  const uint8_t* b = Block(block);
  int16_t type = ReadWord(b, block::kType);
  if (type != kBlockBranch && type != kBlockLeaf) {
    Note(block, label + "tree names a block of type " + std::to_string(type));
    return;
  }
  if (ReadLong(b, node::kParent) != parent) {
    Note(block, label + "Parent " + std::to_string(ReadLong(b, node::kParent)) + " should be " +
                    std::to_string(parent));
  }
  bool leaf = type == kBlockLeaf;
  int32_t capacity = leaf ? index.leafCapacity : index.branchCapacity;
  int32_t keys = ReadWord(b, node::kKeyCount);
  int32_t pointers = ReadWord(b, node::kPointerCount);
  // Returns because the count steers the reads below; one that is negative or above the capacity
  // would lead them out of the key area.
  if (keys < 0 || keys > capacity) {
    Note(block, label + "KeyCount " + std::to_string(keys) + " out of range");
    return;
  }
  // A node may reach its capacity only while a change is under way; in a file at rest it holds at
  // most one key less.
  if (keys == capacity) Note(block, label + "node is full at rest");
  if (pointers != (leaf ? keys : keys + 1)) {
    Note(block, label + "PointerCount " + std::to_string(pointers) + " does not fit KeyCount " +
                    std::to_string(keys));
  }
  // The root is exempt, as a small index may have only a few keys. With a leaf capacity of 145,
  // other leaves need at least 72.
  if (parent != 0 && leaf && keys < index.leafCapacity / 2) {
    Note(block, label + "leaf holds fewer than LeafCapacity / 2 keys");
  }
  if (!leaf && keys < 1) Note(block, label + "branch without keys");
  if (parent == 0 && leaf && keys < 1) Note(block, label + "empty root leaf");
  if (!leaf && (ReadLong(b, node::kPrevLeaf) != 0 || ReadLong(b, node::kNextLeaf) != 0)) {
    Note(block, label + "branch with leaf links");
  }

  size_t k = static_cast<size_t>(index.keyLength);
  const uint8_t* key0 = b + node::kKeys;
  for (int32_t i = 0; i < keys; ++i) {
    const uint8_t* key = key0 + k * static_cast<size_t>(i);
    // Equal neighbours are wrong as well: further records with the same key belong in the key's
    // duplicate chain and not in a second key slot.
    if (i > 0 && Compare(index, key0 + k * static_cast<size_t>(i - 1), key) >= 0) {
      Note(block,
           label + "key " + std::to_string(i + 1) + " is not above key " + std::to_string(i));
    }
    if (low != nullptr && Compare(index, key, low) <= 0) {
      Note(block,
           label + "key " + std::to_string(i + 1) + " is not above the separator on its left");
    }
    if (high != nullptr && Compare(index, key, high) > 0) {
      Note(block, label + "key " + std::to_string(i + 1) + " is above the separator on its right");
    }
  }
  // Unused slots are zero.
  size_t pointersAt = node::kKeys + k * static_cast<size_t>(capacity);
  bool clean = true;
  for (size_t x = node::kKeys + k * static_cast<size_t>(keys); clean && x < pointersAt; ++x)
    clean = b[x] == 0;
  int32_t pointerSlots = leaf ? capacity : capacity + 1;
  int32_t used = leaf ? keys : keys + 1;
  for (int32_t p = used; clean && p < pointerSlots; ++p)
    clean = ReadLong(b, pointersAt + 4 * static_cast<size_t>(p)) == 0;
  if (leaf) {
    size_t dupsAt = pointersAt + 4 * static_cast<size_t>(capacity);
    for (int32_t p = keys; clean && p < capacity; ++p)
      clean = ReadLong(b, dupsAt + 4 * static_cast<size_t>(p)) == 0;
  }
  if (!clean) Note(block, label + "unused key or pointer slots are not zero");

  if (leaf) {
    if (leafDepth_ < 0) leafDepth_ = depth;
    if (depth != leafDepth_) Note(block, label + "leaves at different depths");
    // Children are visited from left to right, so the leaves are collected in key order, which
    // CheckLeafChain relies on.
    leaves_.push_back(block);
    size_t dupsAt = pointersAt + 4 * static_cast<size_t>(capacity);
    for (int32_t i = 0; i < keys; ++i) {
      const uint8_t* key = key0 + k * static_cast<size_t>(i);
      uint32_t address =
          static_cast<uint32_t>(ReadLong(b, pointersAt + 4 * static_cast<size_t>(i)));
      uint32_t chain = static_cast<uint32_t>(ReadLong(b, dupsAt + 4 * static_cast<size_t>(i)));
      CheckLeafEntry(index, block, i + 1, key, address);
      if (chain != 0) CheckDupChain(index, block, i + 1, key, chain);
    }
    return;
  }
  // A branch with n keys has n + 1 children. The key count drives the loop, not the stored pointer
  // count, which was only compared above. Child c lies between keys c - 1 and c, and the outermost
  // children inherit the bounds of this node.
  for (int32_t c = 0; c <= keys; ++c) {
    int32_t child = ReadLong(b, pointersAt + 4 * static_cast<size_t>(c));
    const uint8_t* childLow = c == 0 ? low : key0 + k * static_cast<size_t>(c - 1);
    const uint8_t* childHigh = c == keys ? high : key0 + k * static_cast<size_t>(c);
    if (child == 0) {
      Note(block, label + "child pointer " + std::to_string(c) + " is 0");
      continue;
    }
    CheckNode(index, child, block, depth + 1, childLow, childHigh);
  }
}

// Checks one pair of key and record address. It serves leaf slots and the addresses in duplicate
// groups alike; for the latter, leaf is the duplicate block, so that the finding names the block
// with the bad address.
void Checker::CheckLeafEntry(IndexInfo& index, int32_t leaf, int position, const uint8_t* key,
                             uint32_t address) {
  ++pairs_;
  std::string where = "index " + index.name + ": key " + std::to_string(position) + " ";
  auto found = recordByAddress_.find(address);
  if (found == recordByAddress_.end()) {
    Note(leaf, where + "names record " + std::to_string(address) + ", which does not exist");
    return;
  }
  const RecordInfo& r = records_[found->second];
  // Stops at 65535 so that the 16-bit counter cannot wrap round to 0 or 1 and make a record named
  // far too often look right.
  if (listed_[found->second] < 0xFFFF) ++listed_[found->second];
  const uint8_t* data = Block(r.block) + r.dataOffset;
  // Equal by the segments' comparison, not byte for byte: the records of a
  // text key that differ only in letter case share one key, whose bytes are
  // those of whichever record came first.
  int32_t at = 0;
  for (const Segment& s : index.segments) {
    // The key's parts lie one after another, while the record's are at their own offsets. The
    // descending flag does not matter here, since only equality is asked for.
    if (services::TypedCompare(key + at, data + s.offset, s.length, s.type) != 0) {
      Note(leaf, where + "differs from the key of its record " + std::to_string(address));
      return;
    }
    at += s.length;
  }
}

// Follows the groups that hold the further records of one key. A group is tested for its place,
// its Back link and its checksum before its addresses go to CheckLeafEntry. A link that leads to
// no proper group ends the walk, since nothing at that place could be relied on.
void Checker::CheckDupChain(IndexInfo& index, int32_t leaf, int position, const uint8_t* key,
                            uint32_t chain) {
  std::string label = "index " + index.name + ": ";
  if (index.unique) {
    Note(leaf, label + "unique index with a duplicate chain at key " + std::to_string(position));
  }
  // The first group points back to the index's directory entry and not to the leaf; each later one
  // points to the group before it.
  uint32_t back = index.entryAddress;
  uint32_t group = chain;
  int64_t limit = blocks_ * std::max<int32_t>(groupsPerBlock_, 1) + 1;
  for (int64_t step = 0; group != 0; ++step) {
    int32_t block = static_cast<int32_t>(group >> 16);
    int32_t offset = static_cast<int32_t>(group & 0xFFFF);
    // A bad link is reported for the block that holds it: the leaf for the first group, and the
    // previous group's block after that.
    int32_t where = step == 0 ? leaf : static_cast<int32_t>(back >> 16);
    if (step > limit) {
      Note(where, label + "duplicate chain runs in a circle");
      return;
    }
    if (!InFile(block) || !onIndexList_[static_cast<size_t>(block)] ||
        TypeOf(block) != kBlockDuplicates) {
      Note(where, label + "duplicate chain names group " + std::to_string(group) +
                      ", not in a duplicate block of the index");
      return;
    }
    // Group headers are 32 bytes each and start at kGroupHeadersAt, so the distance from there
    // must be a multiple of 32 and the number below the groups per block.
    if (offset < kGroupHeadersAt || (offset - kGroupHeadersAt) % 32 != 0 ||
        (offset - kGroupHeadersAt) / 32 >= groupsPerBlock_) {
      Note(block, label + "duplicate chain names offset " + std::to_string(offset) +
                      ", not a group header");
      return;
    }
    if (groupsSeen_.count(group) != 0) {
      Note(block, label + "group " + std::to_string(group) + " is in two chains or a circle");
      return;
    }
    groupsSeen_[group] = 1;
    const uint8_t* b = Block(block);
    size_t h = static_cast<size_t>(offset);
    if (static_cast<uint32_t>(ReadLong(b, h + duplicate_group::kBack)) != back) {
      Note(block,
           label + "group " + std::to_string(group) + " has Back " +
               std::to_string(static_cast<uint32_t>(ReadLong(b, h + duplicate_group::kBack))) +
               ", should be " + std::to_string(back));
    }
    int32_t start = ReadLong(b, h + duplicate_group::kDataStart);
    int32_t length = ReadLong(b, h + duplicate_group::kDataLength);
    int32_t area = kGroupHeadersAt + 32 * groupsPerBlock_;
    int32_t freeBytes = ReadLong(b, duplicate_block::kFreeBytes);
    // FreeBytes is not trusted here (the block's own check comes later): the
    // data must lie inside the block whatever it says.
    if (length <= 0 || length % 4 != 0 || start < area || freeBytes < 0 ||
        int64_t{start} + length > blockSize_ - freeBytes) {
      Note(block, label + "group " + std::to_string(group) + " has its data outside the used area");
    } else {
      uint32_t crc = 0;
      services::Crc32Update(b + start, length, crc);
      if (crc != static_cast<uint32_t>(ReadLong(b, h + duplicate_group::kCrc))) {
        Note(block, label + "group " + std::to_string(group) + " does not match its CRC-32");
      }
      for (int32_t a = 0; a < length; a += 4) {
        uint32_t address = static_cast<uint32_t>(ReadLong(b, static_cast<size_t>(start + a)));
        if (address == 0) {
          Note(block, label + "group " + std::to_string(group) + " holds a 0 address");
          continue;
        }
        CheckLeafEntry(index, block, position, key, address);
      }
    }
    back = group;
    group = static_cast<uint32_t>(ReadLong(b, h + duplicate_group::kNext));
  }
}

// Looks at the index's duplicate blocks from the block's side, where the chain walk came from the
// leaves. This finds groups that no chain names, and space that is counted wrongly.
void Checker::CheckDupBlocks(IndexInfo& index) {
  std::string label = "index " + index.name + ": ";
  // Group data begins after the row of headers; with 12 groups per block these take 384 bytes.
  int32_t area = kGroupHeadersAt + 32 * groupsPerBlock_;
  for (int64_t bn = 1; bn < blocks_; ++bn) {
    if (!onIndexList_[static_cast<size_t>(bn)] || TypeOf(bn) != kBlockDuplicates) continue;
    int32_t block = static_cast<int32_t>(bn);
    const uint8_t* b = Block(block);
    int32_t freeBytes = ReadLong(b, duplicate_block::kFreeBytes);
    if (freeBytes < 0 || freeBytes > blockSize_ - area) {
      Note(block, label + "duplicate block FreeBytes out of range");
      continue;
    }
    std::vector<std::pair<int32_t, int32_t>> ranges;
    for (int32_t g = 0; g < groupsPerBlock_; ++g) {
      size_t h = static_cast<size_t>(kGroupHeadersAt + 32 * g);
      uint32_t address = (static_cast<uint32_t>(block) << 16) | static_cast<uint32_t>(h);
      // A first long of 0 marks a header that is not in use, and its whole 32 bytes must then be
      // zero.
      if (ReadLong(b, h) == 0) {
        bool zero = true;
        for (size_t x = h; zero && x < h + 32; ++x)
          zero = b[x] == 0;
        if (!zero) Note(block, label + "unused group header " + std::to_string(g) + " is not zero");
        continue;
      }
      if (groupsSeen_.count(address) == 0) {
        Note(block, label + "group " + std::to_string(address) + " belongs to no chain");
      }
      ranges.emplace_back(ReadLong(b, h + duplicate_group::kDataStart),
                          ReadLong(b, h + duplicate_group::kDataLength));
    }
    // Groups may have their data in another order than their headers. Sorted by start, each range
    // must begin where the one before it ended, so one pass finds both gaps and overlaps.
    std::sort(ranges.begin(), ranges.end());
    int64_t at = area;
    for (const auto& [start, length] : ranges) {
      if (start != at) {
        Note(block,
             label + "group data is not packed (gap or overlap at " + std::to_string(start) + ")");
        break;
      }
      at += length;
    }
    // After a gap or overlap the sum stops early, so this finding often follows that one for the
    // same block.
    if (at != blockSize_ - freeBytes) {
      Note(block, label + "FreeBytes does not match the groups' data");
    } else {
      for (int64_t x = at; x < blockSize_; ++x) {
        if (b[static_cast<size_t>(x)] != 0) {
          Note(block, label + "bytes after the groups' data are not zero");
          break;
        }
      }
    }
  }
}

// Compares the leaves' own links with the order found through the tree. If the tree gives leaves
// 5, 9 and 7, leaf 9 must have PrevLeaf 5 and NextLeaf 7. The first and last leaf have 0 on their
// outer side.
void Checker::CheckLeafChain(IndexInfo& index) {
  std::string label = "index " + index.name + ": ";
  for (size_t i = 0; i < leaves_.size(); ++i) {
    const uint8_t* b = Block(leaves_[i]);
    int32_t wantPrev = i == 0 ? 0 : leaves_[i - 1];
    int32_t wantNext = i + 1 == leaves_.size() ? 0 : leaves_[i + 1];
    if (ReadLong(b, node::kPrevLeaf) != wantPrev) {
      Note(leaves_[i], label + "PrevLeaf " + std::to_string(ReadLong(b, node::kPrevLeaf)) +
                           " should be " + std::to_string(wantPrev));
    }
    if (ReadLong(b, node::kNextLeaf) != wantNext) {
      Note(leaves_[i], label + "NextLeaf " + std::to_string(ReadLong(b, node::kNextLeaf)) +
                           " should be " + std::to_string(wantNext));
    }
  }
}

void Checker::CheckOwnership() {
  for (int64_t b = 1; b < blocks_; ++b) {
    if (owner_[static_cast<size_t>(b)] != Owner::None) continue;
    int32_t block = static_cast<int32_t>(b);
    int16_t type = TypeOf(b);
    if (type == kBlockData) {
      int32_t records = 0;
      int32_t freeSlots = 0;
      // The block is read through mainly to learn whether records are lost in it, which decides
      // the finding below; faults inside it are reported on the way.
      CheckDataBlock(block, false, records, freeSlots);
      Note(block, records != 0 ? "data block with records is not on the data block list"
                               : "empty data block that no list holds (lost for new records)");
      continue;
    }
    Note(block, "block of type " + std::to_string(type) + " belongs to no structure");
  }
}

}  // namespace

namespace {

// The header's lock, as a reader: writers hold it for every change, and the
// engine's own readers for every read; released when it goes out of scope.
class HeaderReadLock {
 public:
  explicit HeaderReadLock(int fd) : fd_(fd) {
    // Where the host has no range locks, the status stays kStatusOk and held_ stays false, so the
    // check runs without a lock and the destructor releases nothing.
    if (!platform::host::HostRangeLocksSupported()) return;
    services::LockWaitClock wait(-1);  // without limit
    for (;;) {
      status_ = platform::host::HostLockRangeShared(fd_, 0, file_header::kHeaderBytes);
      // Only a lock held by someone else is worth another try; success or a different error ends
      // the loop at once.
      if (status_ != services::kStatusLockViolation) break;
      // Even without a time limit the wait can be ended from elsewhere. That gets a status of its
      // own, so that the caller can tell it from a failed lock.
      if (wait.GiveUp()) {
        status_ = kStatusLockWaitOver;
        break;
      }
      services::LockWaitClock::Pause();
    }
    held_ = status_ == kStatusOk;
  }
  ~HeaderReadLock() {
    if (held_) platform::host::HostUnlockRange(fd_, 0, file_header::kHeaderBytes);
  }
  HeaderReadLock(const HeaderReadLock&) = delete;
  HeaderReadLock& operator=(const HeaderReadLock&) = delete;
  int16_t status() const { return status_; }

 private:
  int fd_;
  int16_t status_ = kStatusOk;
  bool held_ = false;
};

}  // namespace

// The status says whether the check could be made, not whether the file is in order: with
// kStatusOk there may still be findings, so callers must look at the report. Whatever the report
// held before is dropped first.
int16_t IntegrityCheck(std::string_view path, IntegrityReport& report) {
  report = IntegrityReport{};
  std::string name(path);
  int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    report.findings.push_back(
        {0, "the file cannot be opened for reading", IntegrityArea::kHeader, ""});
    return kStatusCannotOpen;
  }
  // Declared before the lock, so it is destroyed after it: the range is unlocked while the
  // descriptor is still open, and the file is closed on the early returns too.
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  HeaderReadLock lock(fd);
  if (lock.status() == kStatusLockWaitOver) {
    report.findings.push_back(
        {0, "the wait for the header lock was ended", IntegrityArea::kHeader, ""});
    return kStatusLockWaitOver;
  }
  // Under the lock no change is under way: a journal is one left behind.
  if (JournalHoldsChange(services::FileResolvedName(name))) {
    report.findings.push_back(
        {0,
         "a change was interrupted and waits to be rolled back from " +
             JournalName(services::FileResolvedName(name)) +
             " (any program that opens the file through the engine does that)",
         IntegrityArea::kHeader, ""});
    return kStatusHotJournal;
  }
  struct stat st {};
  // The size is taken under the lock, so that it belongs to the same state of the file as the
  // blocks read next. 512 bytes are the least that CheckHeader needs.
  if (fstat(fd, &st) != 0 || st.st_size < 512 || st.st_size > kMaxCheckedFileBytes) {
    report.findings.push_back({0, "the file is shorter than 512 bytes or too large to check",
                               IntegrityArea::kHeader, ""});
    return kStatusCannotOpen;
  }
  Checker checker(fd, st.st_size, report);
  checker.Run();
  return kStatusOk;
}

}  // namespace cardora::isam::core
