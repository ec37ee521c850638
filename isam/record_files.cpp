// Creating record files and indexes, and dropping indexes.

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "isam/core/btree_delete.h"
#include "isam/core/engine_state.h"
#include "isam/core/file_change.h"
#include "isam/core/file_context.h"
#include "isam/core/file_layout.h"
#include "isam/core/index_build.h"
#include "isam/core/index_directory.h"
#include "isam/core/status_codes.h"
#include "isam/isam.h"
#include "isam/services/file_services.h"
#include "isam/services/memory_services.h"
#include "isam/unpublished_file.h"
#include "platform/host/dos_errors.h"

namespace cardora::isam {

using namespace core;
namespace {

// The list of field definitions ends at the first name that is empty or
// starts with a blank or a control character.
bool EndsFieldList(const std::string& name) {
  // The cast keeps bytes of 0x80 and above positive where char is signed; without it a name
  // starting with an accented letter would compare below the blank and end the list.
  return name.empty() || static_cast<unsigned char>(name[0]) <= ' ';
}

// Lengths and offsets of the named fields (the list's end excluded); -21, -7.
int16_t LayOutFields(std::vector<FieldDef>& fields, std::size_t& count, int32_t& record_length) {
  count = 0;
  // The sum is 64-bit because a caller's field lengths can each be near the 32-bit limit; the size
  // check further down refuses such a record.
  int64_t total = 0;
  while (count < fields.size() && !EndsFieldList(fields[count].name)) {
    FieldDef& field = fields[count];
    const int32_t implied = ImpliedFieldLength(field.field_type);
    // A type with an implied length overrides whatever length the caller gave, and the caller's
    // field is changed. Other types keep the given length, which must be at least 1.
    if (implied >= 0) {
      field.length = implied;
    } else if (field.length < 1) {
      return kStatusBadFieldLength;
    }
    // The offset is capped so that a huge total cannot wrap to a negative number. A capped offset
    // does not reach a file, since the total is refused below.
    field.offset = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
    total += field.length;
    ++count;
  }
  if (count == 0) return kStatusBadFields;
  // A zero-length field only as the last one.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (fields[i].field_type == kFieldTypeVariableTail) return kStatusBadFields;
  }
  // More than a slot of the largest block could hold.
  if (total > kLargestBlockSize || count > 32767) return kStatusNoBlockSize;
  record_length = static_cast<int32_t>(total);
  return kStatusOk;
}

// Name, length and type are stored, but not the offset, so the order of the descriptors matters: a
// field's offset is the sum of the lengths before it. A name longer than the descriptor's room is
// cut, a shorter one is followed by zeros.
void PutDescriptor(uint8_t* at, const FieldDef& field) {
  std::memset(at, 0, field_descriptor::kSize);
  const std::string name = TrimTrailing(field.name).substr(0, field_descriptor::kNameLength);
  std::memcpy(at + field_descriptor::kName, name.data(), name.size());
  WriteLong(at, field_descriptor::kLength, field.length);
  WriteWord(at, field_descriptor::kType, field.field_type);
}

// Writes the descriptors into field blocks: as many blocks as they need,
// linked so that the walk from the list's head meets them in field order.
int16_t WriteFieldBlocks(const std::vector<FieldDef>& fields, std::size_t count) {
  const int32_t block_size = Engine().file_state.block_size;
  const auto per_block = static_cast<std::size_t>(DescriptorsPerFieldBlock(block_size));
  if (per_block == 0) return kStatusNoFieldBlock;
  // Rounded up: 10 fields at 4 to a block give (10 + 3) / 4 = 3 blocks.
  const std::size_t blocks = (count + per_block - 1) / per_block;
  std::vector<int32_t> numbers(blocks, 0);
  // All block numbers are taken before the first block is filled, so running out of blocks is
  // found before any descriptor is written. Whatever the cause, a failed allocation is reported as
  // kStatusNoFieldBlock.
  for (int32_t& number : numbers) {
    if (BlockAlloc(number) != kStatusOk) return kStatusNoFieldBlock;
  }
  // The list is a stack: the last block goes in first.
  for (std::size_t i = blocks; i-- > 0;) {
    uint8_t* buffer = BlockBuffer();
    const std::size_t first = i * per_block;
    // The last block may be partly filled: with 10 fields at 4 to a block, block index 2 starts at
    // field 8 and holds min(4, 2) = 2.
    const std::size_t held = std::min(per_block, count - first);
    std::memset(buffer, 0, static_cast<std::size_t>(block_size));
    WriteWord(buffer, field_block::kType, kBlockFields);
    WriteLong(buffer, field_block::kLink, numbers[i]);
    WriteLong(buffer, field_block::kUnusedBytes,
              block_size - static_cast<int32_t>(field_block::kDescriptors) -
                  static_cast<int32_t>(held * field_descriptor::kSize));
    for (std::size_t j = 0; j < held; ++j) {
      PutDescriptor(buffer + field_block::kDescriptors + j * field_descriptor::kSize,
                    fields[first + j]);
    }
    // In BlockIo a second argument of 0 writes the block buffer to the block and 1 reads the block
    // into it. The block is written first and linked into the list after that.
    int16_t status = BlockIo(numbers[i], 0, kLockNone);
    if (status == kStatusOk) status = BlockListLink(numbers[i], kListFields, 1, kLockNone);
    if (status != kStatusOk) return status;
  }
  return kStatusOk;
}

// The record definition: descriptors, RecordLength, FieldCount, VariableTail.
int16_t WriteRecordDefinition(const std::vector<FieldDef>& fields, std::size_t count,
                              int32_t record_length) {
  EngineGlobals& engine = Engine();
  const int32_t block_size = engine.file_state.block_size;
  const bool in_header = static_cast<int64_t>(count) <= DescriptorsInHeader(block_size);
  // Small definitions live in the header itself. Larger ones go wholly into field blocks, and the
  // header then carries only the lengths, the count and the tail flag.
  if (!in_header) {
    const int16_t status = WriteFieldBlocks(fields, count);
    if (status != kStatusOk) return status;
  }
  // The header is read only now because the field blocks were built in the same block buffer and
  // would have overwritten it.
  int16_t status = BlockIo(0, 1, kLockNone);
  if (status != kStatusOk) return status;
  uint8_t* header = BlockBuffer();
  // A record length above 0 means the file already has a definition, which is not replaced.
  if (ReadLong(header, file_header::kRecordLength) > 0) return kStatusBadFields;
  if (in_header) {
    for (std::size_t j = 0; j < count; ++j) {
      PutDescriptor(header + file_header::kFieldDescriptors + j * field_descriptor::kSize,
                    fields[j]);
    }
  }
  const int16_t tail = fields[count - 1].field_type == kFieldTypeVariableTail ? kTrue : kFalse;
  WriteLong(header, file_header::kRecordLength, record_length);
  WriteWord(header, file_header::kFieldCount, static_cast<int32_t>(count));
  WriteWord(header, file_header::kVariableTail, tail);
  status = BlockIo(0, 0, kLockNone);
  if (status != kStatusOk) return status;
  // The state in memory follows only after the header was written, so a failed write does not
  // leave it claiming a definition the file lacks.
  engine.file_state.record_length = record_length;
  engine.file_state.variable_tail = tail;
  // A record length of 0 still gets a slot buffer of one byte.
  return BufferEnsure(engine.slot_map, std::max(record_length, 1), services::kMemoryConventional);
}

// Block 0 at its chosen size, the initial free blocks and the definition.
int16_t BuildNewFile(int32_t block_size, int32_t initial_size, const std::vector<FieldDef>& fields,
                     std::size_t count, int32_t record_length) {
  EngineGlobals& engine = Engine();
  // The buffer is brought to the full block size before its address is taken, since everything
  // below clears and writes a whole block through that pointer.
  int16_t status = BufferEnsure(engine.block_buffer, block_size, services::kMemoryAny);
  if (status != kStatusOk) return status;
  uint8_t* header = BlockBuffer();
  // The file holds the 512 bytes its open wrote; the rest of block 0 is zero.
  std::memset(header, 0, static_cast<std::size_t>(block_size));
  status = FileReadAt(0, header, static_cast<int32_t>(file_header::kHeaderBytes));
  if (status != kStatusOk) return status;
  engine.file_state.block_size = block_size;
  engine.file_state.node_capacity = DupGroupsPerBlock(block_size);
  WriteLong(header, file_header::kBlockSize, block_size);
  WriteLong(header, file_header::kDupGroupsPerBlock, engine.file_state.node_capacity);
  status = BlockIo(0, 0, kLockNone);
  // Block 0 with its block size is committed before the file grows or gets its definition.
  if (status == kStatusOk) status = services::FileCommit(engine.file_state.handle);
  if (status != kStatusOk) return status;

  if (initial_size > 0) {
    const int32_t blocks = initial_size / block_size;
    // The file first reaches the initial size; then every block after the
    // header is free, block 1 included (it would belong to nothing else).
    status = FileSetLength(initial_size);
    for (int32_t n = blocks; status == kStatusOk && n >= 1; --n)
      status = BlockFree(n);
    if (status != kStatusOk) return status;
  }
  status = WriteRecordDefinition(fields, count, record_length);
  if (status == kStatusOk) FileSave();
  return status;
}

// Where a directory entry of that name lies in the directory in the buffer,
// or -1; the offset of the free space in next_free. -11 for a directory that
// does not hold its entries.
int16_t FindEntry(const std::string& name, int16_t index_count, int32_t& found,
                  int32_t& next_free) {
  // Works on the directory block the caller has already read into the block buffer and reads
  // nothing itself. Entries vary in size with their segment count, so they can only be found by
  // walking from the first.
  const uint8_t* directory = BlockBuffer();
  const int32_t block_size = Engine().file_state.block_size;
  found = -1;
  int32_t offset = index_directory::kEntries;
  for (int16_t i = 0; i < index_count; ++i) {
    // The fixed part must lie inside the block before the segment count in it is read; the whole
    // entry is checked once its size is known.
    if (offset + static_cast<int32_t>(index_entry::kFixedSize) > block_size) {
      return kStatusWrongBlockType;
    }
    const int16_t segments = ReadWord(directory, offset + index_entry::kSegmentCount);
    const int32_t size = IndexEntrySize(segments);
    if (segments < 0 || offset + size > block_size) return kStatusWrongBlockType;
    const std::string entry_name(reinterpret_cast<const char*>(directory + offset),
                                 index_entry::kNameLength);
    // The walk goes on after a match, because next_free must be the end of the last entry and the
    // remaining entries must be checked too. The first match counts.
    if (found < 0 && NamesEqual(entry_name, name)) found = offset;
    offset += size;
  }
  next_free = offset;
  return kStatusOk;
}

// Writes the index entry (under block 0's range): the directory is made when
// the file has none yet.
int16_t WriteIndexEntry(const std::string& name, int16_t option,
                        const std::vector<KeySegmentDef>& segments, int32_t key_length) {
  const int32_t block_size = Engine().file_state.block_size;
  int32_t directory = 0;
  int16_t index_count = 0;
  int16_t status = ReadLongAt(file_header::kIndexDirectoryBlock, directory);
  if (status == kStatusOk) status = ReadWordAt(file_header::kIndexCount, index_count);
  if (status != kStatusOk) return status;
  // Directory number 0 means the file has no directory yet. The empty directory block is written
  // before the header points to it, so the header does not name a block without contents.
  if (directory == 0) {
    status = BlockAlloc(directory);
    if (status != kStatusOk) return status;
    uint8_t* buffer = BlockBuffer();
    std::memset(buffer, 0, static_cast<std::size_t>(block_size));
    WriteWord(buffer, index_directory::kType, kBlockIndexDirectory);
    WriteLong(buffer, index_directory::kFreeBytes,
              block_size - static_cast<int32_t>(index_directory::kEntries));
    status = BlockIo(directory, 0, kLockNone);
    if (status == kStatusOk) status = WriteLongAt(file_header::kIndexDirectoryBlock, directory);
    if (status == kStatusOk) status = WriteWordAt(file_header::kIndexCount, 0);
    if (status != kStatusOk) return status;
    index_count = 0;
  }
  if (!BlockNumberValid(directory)) return kStatusBadBlock;
  status = BlockIo(directory, 1, kLockWaitAndKeep);
  if (status != kStatusOk) {
    // After kStatusLockFailed there is no lock to give back; any other failure came with the lock
    // already held.
    if (status != kStatusLockFailed) UnlockBlock(directory);
    return status;
  }
  // From here on each return goes through finish, so the directory's lock is given back on failure
  // as on success.
  auto finish = [&](int16_t result) {
    UnlockBlock(directory);
    return result;
  };
  uint8_t* buffer = BlockBuffer();
  if (ReadWord(buffer, index_directory::kType) != kBlockIndexDirectory) {
    return finish(kStatusWrongBlockType);
  }
  const int32_t free_bytes = ReadLong(buffer, index_directory::kFreeBytes);
  const int32_t size = IndexEntrySize(static_cast<int32_t>(segments.size()));
  int32_t found = -1;
  int32_t next_free = 0;
  status = FindEntry(name, index_count, found, next_free);
  if (status != kStatusOk) return finish(status);
  // Also catches a free count that is negative or larger than the block. It comes before the name
  // check, so a full directory reports kStatusDirectoryFull even when the name exists.
  if (free_bytes < size || free_bytes > block_size) return finish(kStatusDirectoryFull);
  if (found >= 0) return finish(kStatusIndexExists);
  // Free space is the tail of the block: in a block of 1024 with 600 free the new entry starts at
  // 424. If the walk ended beyond that, say at 450, the count is wrong and writing would overlay
  // an existing entry.
  const int32_t at = block_size - free_bytes;
  if (at < next_free) return finish(kStatusWrongBlockType);

  uint8_t* entry = buffer + at;
  std::memset(entry, 0, static_cast<std::size_t>(size));
  // The name is padded with blanks to its fixed width. The copy takes the name's whole length, so
  // the caller must have limited it already.
  std::memset(entry + index_entry::kName, ' ', index_entry::kNameLength);
  std::memcpy(entry + index_entry::kName, name.data(), name.size());
  // Root 0 stands until the index is built; CreateIndexHeld calls IndexBuild after this entry is
  // on file.
  WriteLong(entry, index_entry::kRoot, 0);
  // Option 0 allows duplicate keys; any other value makes the keys unique.
  entry[index_entry::kDupsAllowed] =
      option == 0 ? index_entry::kDuplicatesAllowed : index_entry::kKeysUnique;
  WriteWord(entry, index_entry::kSegmentCount, static_cast<int32_t>(segments.size()));
  WriteLong(entry, index_entry::kKeyLength, key_length);
  WriteWord(entry, index_entry::kMinKeys, BranchCapacity(block_size, key_length) / 2);
  WriteLong(entry, index_entry::kChangeCounter, kChangeCounterStart);
  int32_t serial = 0;
  // So far the entry exists only in the block buffer, so a failure here leaves the directory block
  // unwritten. The rest of the entry is added to the same buffer afterwards, which must still hold
  // the directory.
  status = IndexSerialTake(serial);
  if (status != kStatusOk) return finish(status);
  WriteLong(entry, index_entry::kSerial, serial);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    uint8_t* segment = entry + index_entry::kSegments + i * key_segment::kSize;
    WriteLong(segment, key_segment::kOffset, segments[i].offset);
    WriteLong(segment, key_segment::kLength, segments[i].length);
    WriteWord(segment, key_segment::kType, segments[i].type);
  }
  WriteLong(buffer, index_directory::kFreeBytes, free_bytes - size);
  status = BlockIo(directory, 0, kLockNone);
  // The count is raised last. FindEntry walks only as many entries as it says, so an entry whose
  // block could not be written is not counted.
  if (status == kStatusOk) status = WriteWordAt(file_header::kIndexCount, index_count + 1);
  return finish(status);
}

}  // namespace

// Builds the complete file under a private name and leaves it open in slot, for Publish to give it
// its real name. block_size and initial_size are also results: they return the sizes used or, on
// kStatusDiskFull, the largest initial size that could be had.
int16_t CreateUnpublished(const std::string& file_name, int32_t& block_size, int32_t& initial_size,
                          std::vector<FieldDef>& fields, int16_t index_capacity,
                          const std::vector<IndexDef>& indexes, int16_t& slot) {
  // A given size is rounded up to whole units; with a unit of 512, 1000 would become 1024. Zero or
  // less is passed on unchanged to BlockSizeChoose.
  if (block_size > 0)
    block_size = (block_size + kBlockSizeUnit - 1) / kBlockSizeUnit * kBlockSizeUnit;
  if (file_name.empty()) return kStatusCannotOpen;
  std::size_t count = 0;
  int32_t record_length = 0;
  int16_t status = LayOutFields(fields, count, record_length);
  if (status != kStatusOk) return status;

  const int32_t chosen = BlockSizeChoose(record_length, static_cast<int32_t>(count),
                                         std::max<int16_t>(index_capacity, 0), block_size);
  if (chosen <= 0) return kStatusNoBlockSize;
  block_size = chosen;
  if (initial_size > 0) {
    // Rounded up to whole blocks in 64 bits, as the addition could overflow 32: 5000 bytes with
    // blocks of 2048 become 3 blocks, 6144 bytes.
    const int64_t rounded = (static_cast<int64_t>(initial_size) + chosen - 1) / chosen * chosen;
    const int32_t free_space = services::DiskFreeOfPath(file_name);
    // Block numbers end at 65535: more blocks than that cannot be had either.
    const int64_t largest = static_cast<int64_t>(kHighestBlock) * chosen;
    // A negative free space means it is not known, and then only the block number limit applies.
    if (rounded > largest || (free_space >= 0 && rounded > free_space)) {
      initial_size = static_cast<int32_t>(std::min<int64_t>(free_space >= 0 ? free_space : largest,
                                                            std::min<int64_t>(largest, INT32_MAX)));
      return kStatusDiskFull;
    }
    initial_size = static_cast<int32_t>(rounded);
  }

  const std::string private_name = UnpublishedName(file_name);
  const int16_t wanted_slot = slot;
  // The open works on a copy, so the caller's slot keeps its value if the open fails. The delete
  // then clears away whatever the open may have left under the private name.
  int16_t opened = slot;
  status = OpenUnpublished(private_name, opened);
  if (status != kStatusOk) {
    services::FileDelete(private_name);
    return status;
  }
  slot = opened;
  status = FileSelect(slot, "", false, false);
  if (status == kStatusOk) {
    // Block 0's range at the chosen size from the start, so that the
    // routines below lock the very same range again (a counted lock).
    Engine().file_state.block_size = chosen;
    status = LockBlock(0, kWaitForever);
    if (status == kStatusOk) {
      status = BuildNewFile(chosen, initial_size, fields, count, record_length);
      UnlockFileRange(0, chosen);
    }
  }
  // The indexes come after block 0's range is released, because IsamCreateIndex selects the file
  // and takes its own hold for each one. The first failure ends the loop.
  for (std::size_t i = 0; status == kStatusOk && i < indexes.size(); ++i) {
    status = IsamCreateIndex(slot, indexes[i].name, indexes[i].option, indexes[i].key_fields);
  }
  if (status != kStatusOk) {
    // No half-made file stays behind.
    IsamClose(slot);
    services::FileDelete(private_name);
    slot = wanted_slot;
  }
  return status;
}

namespace {

// The file and every index of it, made under a private name and given its
// own name only when all is done: a failure, or a program that dies on the
// way, leaves no file of that name.
int16_t CreateWhole(const std::string& file_name, int32_t& block_size, int32_t& initial_size,
                    std::vector<FieldDef>& fields, int16_t index_capacity,
                    const std::vector<IndexDef>& indexes, int16_t& slot) {
  // An early answer that saves building a file in vain. A file that takes the name during the
  // build is still caught, by the rename in Publish, with the same status.
  if (services::FileExists(file_name) != 0 || services::DirectoryExists(file_name) != 0) {
    return kStatusFileExists;
  }
  const int16_t wanted_slot = slot;
  int16_t status =
      CreateUnpublished(file_name, block_size, initial_size, fields, index_capacity, indexes, slot);
  if (status != kStatusOk) return status;
  // Copied while the slot is open, because the failure path needs the name after IsamClose.
  const std::string private_name = SlotOf(slot)->file_name;
  status = Publish(slot, file_name);
  if (status != kStatusOk) {
    IsamClose(slot);
    services::FileDelete(private_name);
    slot = wanted_slot;
  }
  return status;
}

}  // namespace

// Adds a random ending, so "cards.dat" might become "cards.dat-new-k3x9ab". The private file lies
// in the same directory as the final one, so publishing is a plain rename within that directory.
std::string UnpublishedName(const std::string& file_name) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device source;
  std::string name = file_name + "-new-";
  for (int i = 0; i < 6; ++i)
    name += kLetters[source() % (sizeof kLetters - 1)];
  return name;
}

// Gives the open file its final name without replacing a file that already has it. On failure the
// slot stays open and the table keeps the private name; closing and deleting are left to the
// caller, as CreateWhole does.
int16_t Publish(int16_t slot, const std::string& file_name) {
  int16_t status = FileSelect(slot, "", false, false);
  if (status != kStatusOk) return status;
  SlotTable& table = *SlotOf(slot);
  const int16_t handle = Engine().file_state.handle;
  const bool forced = DurabilityLevel() == kDurabilityFull;
  // The file is whole on the disk before any program can find it.
  if (forced) status = services::FileCommit(handle);
  if (status == kStatusOk) status = services::FileRenameNew(table.file_name, file_name);
  if (status == platform::host::kDosFileExists) return kStatusFileExists;
  if (status != kStatusOk) return status;
  // A rename changes the directory, not the file, so committing the file alone would not make the
  // new name last.
  if (forced) status = services::DirectoryCommit(file_name);
  if (status != kStatusOk) {
    // The name may not stay after a power loss: it is taken back, and the
    // file goes with its private name as after any failure.
    services::FileRenameNew(file_name, table.file_name);
    return status;
  }
  // The slot's table and the change tracking learn the new name only once it is final.
  table.file_name = file_name;
  ChangesRename(handle, file_name, true);
  return kStatusOk;
}

int16_t IsamCreate(const std::string& file_name, int32_t& block_size, int32_t& initial_size,
                   std::vector<FieldDef>& fields, int16_t index_capacity, int16_t& slot) {
  // With an empty list the index loop of CreateUnpublished does nothing; indexes can be added
  // later through IsamCreateIndex.
  return CreateWhole(file_name, block_size, initial_size, fields, index_capacity, {}, slot);
}

int16_t IsamCreateDatabase(const std::string& file_name, int32_t& block_size, int32_t& initial_size,
                           std::vector<FieldDef>& fields, int16_t index_capacity,
                           const std::vector<IndexDef>& indexes, int16_t& slot) {
  return CreateWhole(file_name, block_size, initial_size, fields, index_capacity, indexes, slot);
}

namespace {

// The caller must hold block 0's range. The names and the key's limits are checked before anything
// is written, then the entry is made and the index built from the records present.
int16_t CreateIndexHeld(int16_t slot, const std::string& index_name, int16_t option,
                        const std::vector<std::string>& key_fields) {
  std::vector<std::string> names;
  for (const std::string& key : key_fields) {
    const std::string trimmed = TrimTrailing(key);
    // The list ends at the first blank name, as with field definitions: {"id", "", "picture"}
    // makes a key of id alone. The untrimmed name is tested as well, so a leading blank also ends
    // it.
    if (trimmed.empty() || EndsFieldList(key)) break;
    names.push_back(trimmed);
  }
  if (names.empty()) return kStatusBadFields;

  // This select passes true last, unlike the others here; the lookups below rely on the field
  // table it leaves in engine.fields.
  int16_t status = FileSelect(slot, "", false, true);
  if (status != kStatusOk) return status;
  EngineGlobals& engine = Engine();
  std::vector<KeySegmentDef> segments;
  for (const std::string& name : names) {
    auto field =
        std::find_if(engine.fields.begin(), engine.fields.end(),
                     [&](const FieldTableEntry& e) { return NamesEqual(e.field.name, name); });
    if (field == engine.fields.end()) return kStatusBadFields;
    KeySegmentDef segment;
    segment.offset = field->field.offset;
    segment.length = field->field.length;
    segment.type = field->field.field_type;
    segments.push_back(segment);
  }
  const std::string name = TrimTrailing(index_name);
  if (name.empty() || name.size() > kNameLength) return kStatusNoSuchIndex;

  const int32_t record_length = engine.file_state.record_length;
  const int32_t block_size = engine.file_state.block_size;
  int64_t key_length = 0;
  for (const KeySegmentDef& segment : segments) {
    // A variable tail has no fixed length, so it cannot be part of a key.
    if (segment.type == kFieldTypeVariableTail) return kStatusBadFields;
    if (segment.offset < 0 || segment.offset >= record_length) return kStatusSegmentStart;
    // The end is computed in 64 bits so that it cannot wrap. In a record of 100 bytes a segment at
    // 90 with length 12 ends at 102 and is refused.
    if (static_cast<int64_t>(segment.offset) + segment.length > record_length) {
      return kStatusSegmentEnd;
    }
    key_length += segment.length;
  }
  // The comparison with the block size comes first, so the cast in the second test only sees
  // lengths that fit in 32 bits.
  if (key_length > block_size ||
      LeafCapacity(block_size, static_cast<int32_t>(key_length)) < kMinimumLeafCapacity) {
    return kStatusNoBlockSize;
  }
  // Refuses a key with so many segments that its entry would not fit even in an empty directory.
  if (index_directory::kEntries + IndexEntrySize(static_cast<int32_t>(segments.size())) >
      static_cast<std::size_t>(block_size)) {
    return kStatusDirectoryFull;
  }

  int16_t write_lock = 0;
  status = ReadWordAt(file_header::kWriteLock, write_lock);
  if (status == kStatusOk && write_lock != 0) status = kStatusBusy;
  if (status == kStatusOk) {
    status = WriteIndexEntry(name, option, segments, static_cast<int32_t>(key_length));
  }
  if (status == kStatusOk) {
    // The entry must exist first, because IndexBuild finds the index by its name.
    status = IndexBuild(slot, name);
    if (status != kStatusOk) {
      // An index that misses records must not stay: its blocks and its entry
      // go again (a journaled file rolls the whole change back as well).
      FileSelect(slot, "", false, false);
      // The tree is cleared before the entry is dropped, since the entry holds its root. The
      // results are ignored so that the caller sees why the build failed.
      IndexClear(name);
      IndexDrop(name);
    }
  }
  // The slot is left with the file selected and no index named, after success and failure alike;
  // the result is ignored to keep the earlier status.
  FileSelect(slot, "", false, false);
  return status;
}

}  // namespace

int16_t IsamCreateIndex(int16_t slot, const std::string& index_name, int16_t option,
                        const std::vector<std::string>& key_fields) {
  int16_t status = FileSelect(slot, "", false, false);
  if (status != kStatusOk) return status;
  // Refused before the hold is taken, so a read-only slot never asks for block 0's range here.
  if (CurrentFileReadOnly()) return kStatusReadOnly;
  // The definitions are read and the index made under one hold of block 0's
  // range: one change.
  HeaderHold hold;
  if (hold.status() != kStatusOk) return hold.status();
  return hold.Finish(CreateIndexHeld(slot, index_name, option, key_fields));
}

int16_t IsamDropIndex(int16_t slot, const std::string& index_name) {
  int16_t status = FileSelect(slot, "", false, false);
  if (status != kStatusOk) return status;
  if (CurrentFileReadOnly()) return kStatusReadOnly;
  HeaderHold hold;
  if (hold.status() != kStatusOk) return hold.status();
  // The index is selected under the hold. An unknown name gives a failing status that skips both
  // steps below, yet still passes through Finish.
  status = FileSelect(slot, index_name, false, false);
  const std::string name = TrimTrailing(index_name);
  // Blocks first, entry second: once the entry is gone, the root needed to reach the blocks is
  // gone too. If clearing fails, the entry is not dropped.
  if (status == kStatusOk) status = IndexClear(name);
  if (status == kStatusOk) status = IndexDrop(name);
  return hold.Finish(status);
}

}  // namespace cardora::isam
