/*
 * Equal keys' record addresses are kept in chains of groups, each a header in a duplicate block
 * plus a run of 4-byte addresses in that block's data area. The data of a block's groups is packed
 * together with the free bytes at the block's end, so adding or removing an address shifts the
 * data behind it and the starts of the other groups. Edits are made in the images of a TreeChange,
 * and GroupImage checks a group before its offsets are used. The record address and the index
 * entry come from Engine(), so both must be set before a call.
 */
#include "isam/core/duplicate_chains.h"

#include <cstring>
#include <vector>

#include "isam/core/engine_state.h"
#include "isam/core/file_context.h"
#include "isam/core/file_layout.h"
#include "isam/core/status_codes.h"
#include "isam/services/crc32.h"

namespace cardora::isam::core {

namespace {

int32_t Groups() {
  return DupGroupsPerBlock(BlockSize());
}

// A chain can never be longer than the group headers a file can hold.
int64_t ChainLimit() {
  int32_t blocks = 0;
  // When the block count cannot be read, a large fixed count still bounds the walks. A file of 10
  // blocks with 4 groups each gives 10 * 4 + 1 = 41, and a walk that passes the limit must be
  // going round in a loop.
  if (FileBlockCount(blocks) != 0) blocks = 65536;
  return int64_t{blocks} * (Groups() > 0 ? Groups() : 1) + 1;
}

bool HeaderOffsetValid(int32_t offset) {
  const int32_t first = static_cast<int32_t>(duplicate_block::kGroupHeaders);
  const int32_t size = static_cast<int32_t>(duplicate_group::kSize);
  // The offset must hit the start of a header exactly, as anything between two headers would be
  // read as shifted fields. The lower bound is tested first, so the remainder is never taken of a
  // negative number.
  return offset >= first && (offset - first) % size == 0 && (offset - first) / size < Groups();
}

// The image of a group's block, checked to be a duplicate block whose group
// header at the group's offset is in use and whose data lies in the block.
int16_t GroupImage(TreeChange& change, int32_t group, uint8_t*& bytes, size_t& header) {
  const int32_t block = RecordAddressBlock(group);
  const int32_t offset = RecordAddressOffset(group);
  // A group address packs a block number and an offset. Both are checked before the image is asked
  // for, so a damaged link is turned down without loading a block.
  if (!BlockNumberValid(block) || !HeaderOffsetValid(offset)) return kStatusBadBlock;
  int16_t status = 0;
  bytes = change.Image(block, TreeChange::kDuplicateLevel, status);
  if (bytes == nullptr) return status;
  if (ReadWord(bytes, duplicate_block::kType) != kBlockDuplicates) return kStatusWrongBlockType;
  header = static_cast<size_t>(offset);
  const int32_t start = ReadLong(bytes, header + duplicate_group::kDataStart);
  const int32_t length = ReadLong(bytes, header + duplicate_group::kDataLength);
  // The tests below keep later moves and CRC runs inside the block. A length must be a multiple of
  // 4 because the data is a list of 4-byte addresses, and start + length is added in 64 bits so
  // that large damaged values cannot wrap around.
  const int32_t free_bytes = ReadLong(bytes, duplicate_block::kFreeBytes);
  if (ReadLong(bytes, header) == 0 || length < 0 || length % 4 != 0 ||
      start < DupDataAreaOffset(BlockSize()) || int64_t{start} + length > BlockSize() ||
      free_bytes < 0 || free_bytes > DupBlockInitialFreeBytes(BlockSize())) {
    return kStatusBadBlock;
  }
  return 0;
}

// The CRC covers the group's data and not its header. Start and length are taken from the header,
// so they must be up to date before this runs. Groups that are merely shifted keep their CRC,
// since their bytes stay the same.
void GroupCrcSet(uint8_t* bytes, size_t header) {
  uint32_t crc = 0;
  services::Crc32Update(bytes + ReadLong(bytes, header + duplicate_group::kDataStart),
                        ReadLong(bytes, header + duplicate_group::kDataLength), crc);
  WriteLong(bytes, header + duplicate_group::kCrc, static_cast<int32_t>(crc));
}

// Every other group header of the block whose data lies behind `start`
// moves by delta.
void ShiftStartsBehind(uint8_t* bytes, size_t header, int32_t start, int32_t delta) {
  for (int32_t g = 0; g < Groups(); ++g) {
    const size_t h = static_cast<size_t>(DupGroupHeaderOffset(g));
    // The changed group keeps its own start, and unused headers have no data to follow. If a group
    // at 100 grows by 4, a group at 120 moves to 124 and one at 80 stays.
    if (h == header || ReadLong(bytes, h) == 0) continue;
    const int32_t other = ReadLong(bytes, h + duplicate_group::kDataStart);
    if (other > start) WriteLong(bytes, h + duplicate_group::kDataStart, other + delta);
  }
}

}  // namespace

int32_t DupGroupSlot(const uint8_t* block_bytes) {
  for (int32_t g = 0; g < Groups(); ++g) {
    if (ReadLong(block_bytes, static_cast<size_t>(DupGroupHeaderOffset(g))) == 0) return g;
  }
  return -1;
}

int16_t DupBlockFind(int32_t need, int32_t& block, int32_t& slot, bool& found) {
  found = false;
  const IndexParams& p = Engine().index_params;
  const int32_t entry_block = RecordAddressBlock(p.entry_address);
  int32_t current = 0;
  int16_t status = ReadLongAt(
      BlockPosition(entry_block) + RecordAddressOffset(p.entry_address) + index_entry::kNodesFirst,
      current);
  if (status != 0) return status;
  // Only the part of a block in front of its data area is read, which holds the type, the free
  // count, the list link and the group headers.
  std::vector<uint8_t> head(static_cast<size_t>(DupDataAreaOffset(BlockSize())));
  const int64_t limit = ChainLimit();
  for (int64_t step = 0; current != 0; ++step) {
    if (!BlockNumberValid(current) || step > limit) return kStatusDamagedList;
    status = FileReadAt(BlockPosition(current), head.data(), static_cast<int32_t>(head.size()));
    if (status != 0) return status;
    // The list may hold blocks of other types, which are passed over. A block with enough free
    // bytes but no unused header is passed over too, and block and slot are set only on success.
    if (ReadWord(head.data(), duplicate_block::kType) == kBlockDuplicates &&
        ReadLong(head.data(), duplicate_block::kFreeBytes) >= need) {
      const int32_t g = DupGroupSlot(head.data());
      if (g >= 0) {
        block = current;
        slot = g;
        found = true;
        return 0;
      }
    }
    current = ReadLong(head.data(), duplicate_block::kNextInIndex);
  }
  return 0;
}

int16_t DupBlockNew(TreeChange& change, int32_t& block) {
  int16_t status = change.Allocate(kBlockDuplicates, block);
  if (status != 0) return status;
  uint8_t* bytes = change.Image(block, TreeChange::kDuplicateLevel, status);
  if (bytes == nullptr) return status;
  // start_group derives the place of the first group's data from this count, so it must be set
  // before a group is started in the block.
  WriteLong(bytes, duplicate_block::kFreeBytes, DupBlockInitialFreeBytes(BlockSize()));
  change.MarkReceiver(block);
  return 0;
}

// The work has two stages: first a group with room is chosen or started, leaving bytes, header and
// group set, then the address is inserted at the front of that group's data. chain_start is
// written only at the end, so a failing call leaves it unchanged.
int16_t DupAdd(TreeChange& change, int32_t& chain_start) {
  EngineGlobals& engine = Engine();
  const int32_t address = engine.current_record_address;
  const int32_t entry = engine.index_params.entry_address;
  const int32_t block_size = BlockSize();
  uint8_t* bytes = nullptr;
  size_t header = 0;
  int32_t group = 0;
  int16_t status = 0;

  // A new group's data begins where the free bytes begin: in a block of 1024 bytes with 100 free,
  // at 924. Clearing the header first makes the data length 0. If the image cannot be had, bytes
  // is null and status holds the cause.
  auto start_group = [&](int32_t block, int32_t slot, int32_t back, int32_t position) {
    bytes = change.Image(block, TreeChange::kDuplicateLevel, status);
    if (bytes == nullptr) return;
    header = static_cast<size_t>(DupGroupHeaderOffset(slot));
    std::memset(bytes + header, 0, duplicate_group::kSize);
    WriteLong(bytes, header + duplicate_group::kBack, back);
    WriteLong(bytes, header + duplicate_group::kDataStart,
              block_size - ReadLong(bytes, duplicate_block::kFreeBytes));
    WriteWord(bytes, header + duplicate_group::kChainPosition, position);
    group = MakeRecordAddress(block, static_cast<int32_t>(header));
  };

  if (chain_start == 0) {
    int32_t block = 0;
    int32_t slot = 0;
    bool found = false;
    status = DupBlockFind(4, block, slot, found);
    if (status != 0) return status;
    if (!found) {
      status = DupBlockNew(change, block);
      if (status != 0) return status;
      slot = 0;
    }
    // The first group's back link is the address of the index entry instead of a group. DupRemove
    // recognises the first group by it.
    start_group(block, slot, entry, 0);
    if (bytes == nullptr) return status;
  } else {
    int32_t current = chain_start;
    int32_t last = 0;
    int32_t walked = 0;
    const int64_t limit = ChainLimit();
    while (current != 0) {
      if (walked > limit) return kStatusBadBlock;
      status = GroupImage(change, current, bytes, header);
      if (status != 0) return status;
      // Free bytes belong to the block and are shared by its groups, so a group can grow whenever
      // its block has room for one more address.
      if (ReadLong(bytes, duplicate_block::kFreeBytes) >= 4) {
        group = current;
        break;
      }
      // last and walked become the back link and the chain position of a new group: after three
      // full groups it gets position 3.
      last = current;
      ++walked;
      current = ReadLong(bytes, header + duplicate_group::kNext);
    }
    if (group == 0) {
      // No block of the chain has room: a new group in a new block ends it.
      int32_t block = 0;
      status = DupBlockNew(change, block);
      if (status != 0) return status;
      start_group(block, 0, last, walked);
      if (bytes == nullptr) return status;
      // The former last group is linked by its address, because bytes now points into the new
      // block's image.
      change.SetLong(RecordAddressBlock(last),
                     RecordAddressOffset(last) + static_cast<int32_t>(duplicate_group::kNext),
                     group);
    }
  }

  const int32_t start = ReadLong(bytes, header + duplicate_group::kDataStart);
  const int32_t length = ReadLong(bytes, header + duplicate_group::kDataLength);
  const int32_t free_bytes = ReadLong(bytes, duplicate_block::kFreeBytes);
  // A block found for a new chain has only had its FreeBytes compared with
  // the need: the group's place must still lie in its data area.
  if (free_bytes < 4 || free_bytes > DupBlockInitialFreeBytes(block_size) ||
      start < DupDataAreaOffset(block_size) || int64_t{start} + 4 > block_size) {
    return kStatusBadBlock;
  }
  // Everything from the group's start to the block's end moves up by 4, and the last 4 bytes that
  // fall away are free ones. With a block of 1024 and start 900, 120 bytes move from 900 to 904. A
  // group just started has nothing behind it and needs no move.
  if (length > 0) {
    std::memmove(bytes + start + 4, bytes + start, static_cast<size_t>(block_size - start - 4));
    ShiftStartsBehind(bytes, header, start, 4);
  }
  WriteLong(bytes, static_cast<size_t>(start), address);
  WriteLong(bytes, duplicate_block::kFreeBytes, free_bytes - 4);
  // The new length has to be in the header before GroupCrcSet, which reads it from there.
  // kDataAdded counts bytes ever added, and DupRemove does not lower it when an address leaves.
  WriteLong(bytes, header + duplicate_group::kDataLength, length + 4);
  WriteLong(bytes, header + duplicate_group::kDataAdded,
            ReadLong(bytes, header + duplicate_group::kDataAdded) + 4);
  GroupCrcSet(bytes, header);
  change.MarkReceiver(RecordAddressBlock(group));
  if (chain_start == 0) chain_start = group;
  return 0;
}

int16_t DupFind(TreeChange& change, int32_t chain_start, int32_t& group, int32_t& offset) {
  const int32_t address = Engine().current_record_address;
  int32_t current = chain_start;
  const int64_t limit = ChainLimit();
  for (int64_t step = 0; current != 0; ++step) {
    if (step > limit) return kStatusBadBlock;
    uint8_t* bytes = nullptr;
    size_t header = 0;
    int16_t status = GroupImage(change, current, bytes, header);
    if (status != 0) return status;
    const int32_t start = ReadLong(bytes, header + duplicate_group::kDataStart);
    const int32_t length = ReadLong(bytes, header + duplicate_group::kDataLength);
    // The offset handed back counts from the start of the group's data, so the third address has
    // offset 8.
    for (int32_t at = 0; at < length; at += 4) {
      const int32_t value = ReadLong(bytes, static_cast<size_t>(start + at));
      if (value == 0) return kStatusBadBlock;
      if (value == address) {
        group = current;
        offset = at;
        return 0;
      }
    }
    current = ReadLong(bytes, header + duplicate_group::kNext);
  }
  return kStatusNoRecord;
}

int16_t DupFirstAddress(TreeChange& change, int32_t chain_start, int32_t& address) {
  uint8_t* bytes = nullptr;
  size_t header = 0;
  int16_t status = GroupImage(change, chain_start, bytes, header);
  if (status != 0) return status;
  // The length is already known to be a multiple of 4, so less than 4 means an empty group, which
  // has no address to give.
  if (ReadLong(bytes, header + duplicate_group::kDataLength) < 4) return kStatusBadBlock;
  address =
      ReadLong(bytes, static_cast<size_t>(ReadLong(bytes, header + duplicate_group::kDataStart)));
  return address == 0 ? kStatusBadBlock : 0;
}

int16_t DupRemove(TreeChange& change, int32_t& chain_start) {
  int32_t group = 0;
  int32_t offset = 0;
  int16_t status = DupFind(change, chain_start, group, offset);
  if (status != 0) return status;
  uint8_t* bytes = nullptr;
  size_t header = 0;
  status = GroupImage(change, group, bytes, header);
  if (status != 0) return status;
  const int32_t block_size = BlockSize();
  const int32_t block = RecordAddressBlock(group);
  const int32_t start = ReadLong(bytes, header + duplicate_group::kDataStart);
  const int32_t length = ReadLong(bytes, header + duplicate_group::kDataLength);
  const int32_t at = start + offset;
  // The data behind the removed address closes the gap, and the 4 bytes left over at the end are
  // zeroed. With a block of 1024 and the address at 908, 112 bytes move from 912 to 908.
  std::memmove(bytes + at, bytes + at + 4, static_cast<size_t>(block_size - at - 4));
  std::memset(bytes + block_size - 4, 0, 4);
  ShiftStartsBehind(bytes, header, start, -4);
  WriteLong(bytes, duplicate_block::kFreeBytes, ReadLong(bytes, duplicate_block::kFreeBytes) + 4);
  WriteLong(bytes, header + duplicate_group::kDataLength, length - 4);
  change.MarkChanged(block);
  // A group that still has addresses keeps its place in the chain and needs only a new CRC, so
  // neither its links nor chain_start change.
  if (length - 4 > 0) {
    GroupCrcSet(bytes, header);
    return 0;
  }
  // The group is empty: clear it and take it out of its chain.
  const int32_t back = ReadLong(bytes, header + duplicate_group::kBack);
  // Both links are read before the header is cleared, since they are needed to join the
  // neighbours.
  const int32_t next = ReadLong(bytes, header + duplicate_group::kNext);
  std::memset(bytes + header, 0, duplicate_group::kSize);
  const int32_t entry = Engine().index_params.entry_address;
  // The neighbours' links are written at the offsets these name: a damaged
  // one must not reach outside a group header.
  auto names_group = [](int32_t address) {
    return BlockNumberValid(RecordAddressBlock(address)) &&
           HeaderOffsetValid(RecordAddressOffset(address));
  };
  if ((back != entry && !names_group(back)) || (next != 0 && !names_group(next))) {
    return kStatusBadBlock;
  }
  if (back != entry) {
    change.SetLong(RecordAddressBlock(back),
                   RecordAddressOffset(back) + static_cast<int32_t>(duplicate_group::kNext), next);
  }
  // When the first group goes, its successor takes over the entry address as back link and is
  // thereby marked as the new first group.
  if (next != 0) {
    change.SetLong(RecordAddressBlock(next),
                   RecordAddressOffset(next) + static_cast<int32_t>(duplicate_group::kBack), back);
  }
  // If the chain had only this group, next is 0 and so is chain_start, which means a key without
  // duplicates.
  if (back == entry) chain_start = next;
  return 0;
}

}  // namespace cardora::isam::core
