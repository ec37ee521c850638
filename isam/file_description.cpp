/*
 * Reads a database file's description straight from its bytes, without opening it through the
 * engine, and turns it into a definition a new file can be made from. InspectDatabase checks the
 * header first, fills a DatabaseInfo from block 0 and hands it to the readers of fields and
 * indexes, which depend on the block size and counts already set there. A header that cannot be
 * believed ends the inspection with a reason, while damage further in is collected as problems
 * beside whatever could be read. DefinitionOf takes that result and is stricter: it refuses any
 * description that does not add up.
 */
#include "isam/file_description.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "isam/core/file_layout.h"
#include "isam/core/integrity_check.h"

namespace cardora::isam {
namespace {

using namespace cardora::isam::core;

// Owns the descriptor for the length of one inspection. A failed open leaves it negative, and the
// caller has to test fd() before reading.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time, possibly after the system had given its
  // number to another file.
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  int fd() const { return fd_; }
  // Reads the whole length or fails. pread may return less than asked, so the loop goes on from
  // there: if 200 of 512 bytes at position 1000 arrive, the next call asks for 312 at 1200. After
  // a failure the buffer may be partly filled.
  bool ReadAt(int64_t position, void* buffer, std::size_t length) const {
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (length > 0) {
      const ssize_t got = ::pread(fd_, bytes, length, static_cast<off_t>(position));
      if (got < 0 && errno == EINTR) continue;
      // Zero is the end of the file, which counts as a failure because the caller needs all the
      // bytes.
      if (got <= 0) return false;
      bytes += got;
      position += got;
      length -= static_cast<std::size_t>(got);
    }
    return true;
  }

 private:
  int fd_;
};

// Names have a fixed width and need no terminator when they fill it. The text ends at the first
// zero byte, then trailing blanks go: "ID  " becomes "ID".
std::string TrimmedText(const uint8_t* bytes, std::size_t length) {
  std::size_t end = 0;
  while (end < length && bytes[end] != 0)
    ++end;
  while (end > 0 && (bytes[end - 1] == ' ' || bytes[end - 1] == 0))
    --end;
  return std::string(reinterpret_cast<const char*>(bytes), end);
}

// Descriptors lie either in block 0 itself, when the list head is 0, or in a chain of field
// blocks. Fields read before any damage stay in info, so the caller can still show them.
void ReadFields(const ReadOnlyFile& file, const std::vector<uint8_t>& header, DatabaseInfo& info,
                std::vector<std::string>& problems) {
  const int32_t head = ReadLong(header.data(), file_header::kFieldBlocksHead);
  int32_t offset = 0;
  // The offset is added up from the lengths before it, so descriptors must be taken in file order.
  // Lengths 4 and 20 give offsets 0 and 4, which DefinitionOf later matches against the index
  // keys.
  const auto take = [&](const uint8_t* descriptor) {
    FieldInfo field;
    field.name = TrimmedText(descriptor + field_descriptor::kName, field_descriptor::kNameLength);
    field.length = ReadLong(descriptor, field_descriptor::kLength);
    field.type = ReadWord(descriptor, field_descriptor::kType);
    field.auto_number = ReadLong(descriptor, field_descriptor::kAutoNumber);
    field.offset = offset;
    offset += field.length;
    info.fields.push_back(field);
  };
  if (head == 0) {
    // The count comes from the file and may be too large; reading stops at what block 0 can hold,
    // so it never runs past the buffer.
    const int32_t fit = DescriptorsInHeader(info.block_size);
    if (info.field_count > fit) {
      problems.push_back("the header counts more fields than block 0 holds");
    }
    for (int32_t i = 0; i < info.field_count && i < fit; ++i) {
      take(header.data() + file_header::kFieldDescriptors + i * field_descriptor::kSize);
    }
    return;
  }
  std::vector<uint8_t> block(static_cast<std::size_t>(info.block_size));
  int32_t number = head;
  // A damaged chain may lead back to itself through blocks without descriptors, and the field
  // count would then never be reached. The visited counter ends such a walk.
  for (int32_t visited = 0;
       number != 0 && static_cast<int16_t>(info.fields.size()) < info.field_count; ++visited) {
    // The order matters: the number is checked before a position is made from it, and the type is
    // looked at only once the block has been read.
    if (!BlockNumberValid(number) || visited > kHighestBlock ||
        !file.ReadAt(static_cast<int64_t>(number) * info.block_size, block.data(), block.size()) ||
        ReadWord(block.data(), field_block::kType) != kBlockFields) {
      problems.push_back("the field block list is damaged at block " + std::to_string(number));
      return;
    }
    const int32_t unused = ReadLong(block.data(), field_block::kUnusedBytes);
    // The unused byte count is limited from both sides. One larger than the block would give a
    // negative number of descriptors and becomes 0; one too small is held to what a field block
    // can contain.
    const int32_t held = std::max<int32_t>(
        0, std::min(DescriptorsPerFieldBlock(info.block_size),
                    (info.block_size - static_cast<int32_t>(field_block::kDescriptors) - unused) /
                        static_cast<int32_t>(field_descriptor::kSize)));
    for (int32_t i = 0; i < held && static_cast<int16_t>(info.fields.size()) < info.field_count;
         ++i) {
      take(block.data() + field_block::kDescriptors + i * field_descriptor::kSize);
    }
    // A chain that ends too early is not reported here; DefinitionOf notices that fewer fields
    // were read than the header counts.
    number = ReadLong(block.data(), field_block::kLink);
  }
}

// Entries follow one another without gaps and differ in size with their number of key segments, so
// each one must be understood before the next can be found. A directory block of 0 means there are
// no indexes.
void ReadIndexes(const ReadOnlyFile& file, DatabaseInfo& info, std::vector<std::string>& problems) {
  if (info.index_directory_block == 0) return;
  std::vector<uint8_t> block(static_cast<std::size_t>(info.block_size));
  if (!BlockNumberValid(info.index_directory_block) ||
      !file.ReadAt(static_cast<int64_t>(info.index_directory_block) * info.block_size, block.data(),
                   block.size()) ||
      ReadWord(block.data(), index_directory::kType) != kBlockIndexDirectory) {
    problems.push_back("the index directory (block " + std::to_string(info.index_directory_block) +
                       ") cannot be read");
    return;
  }
  const int32_t free_bytes = ReadLong(block.data(), index_directory::kFreeBytes);
  const int32_t end = info.block_size - free_bytes;
  int32_t position = static_cast<int32_t>(index_directory::kEntries);
  // The second condition is needed for a damaged directory: a negative free byte count puts the
  // end past the block, and only the block size then stops the reading.
  while (position + static_cast<int32_t>(index_entry::kFixedSize) <= end &&
         position + static_cast<int32_t>(index_entry::kFixedSize) <= info.block_size) {
    const uint8_t* entry = block.data() + position;
    IndexInfo index;
    index.name = TrimmedText(entry + index_entry::kName, index_entry::kNameLength);
    index.root = ReadLong(entry, index_entry::kRoot);
    index.duplicates_allowed = entry[index_entry::kDupsAllowed] != 0;
    const int16_t segments = ReadWord(entry, index_entry::kSegmentCount);
    index.key_length = ReadLong(entry, index_entry::kKeyLength);
    index.users = ReadWord(entry, index_entry::kUsers);
    // Checked before any segment is read, since the segment count comes from the file too. The
    // walk ends here because the start of the next entry is unknown; the indexes before it are
    // kept.
    if (segments < 0 || position + IndexEntrySize(segments) > info.block_size) {
      problems.push_back("an index entry of the directory is damaged");
      return;
    }
    for (int16_t s = 0; s < segments; ++s) {
      const uint8_t* segment = entry + index_entry::kSegments + s * key_segment::kSize;
      index.segments.push_back({ReadLong(segment, key_segment::kOffset),
                                ReadLong(segment, key_segment::kLength),
                                ReadWord(segment, key_segment::kType)});
    }
    info.indexes.push_back(std::move(index));
    position += IndexEntrySize(segments);
  }
}

}  // namespace

// Returns nothing when the file could be inspected, even if problems were found, and otherwise the
// reason, worded to follow the file's name. problems_out is written only in the first case, so
// after a failure it still holds what the caller had in it.
std::optional<std::string> InspectDatabase(const std::string& path, bool scan_blocks,
                                           DatabaseInfo& info,
                                           std::vector<std::string>* problems_out) {
  info = DatabaseInfo{};
  std::vector<std::string> problems;
  ReadOnlyFile file(path);
  if (file.fd() < 0) return std::string("cannot be opened: ") + std::strerror(errno);
  struct stat status {};
  // Asks about the open descriptor rather than the path, so the answer belongs to the file being
  // read. The type is tested because a directory can be opened for reading as well.
  if (::fstat(file.fd(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::string("is not a regular file");
  }
  info.file_size = status.st_size;
  if (info.file_size == 0) return std::string("is empty, not a database");
  if (info.file_size < static_cast<int64_t>(file_header::kHeaderBytes)) {
    return std::string("is not a database: shorter than a database header (512 bytes)");
  }
  std::vector<uint8_t> header(file_header::kHeaderBytes);
  if (!file.ReadAt(0, header.data(), header.size())) return std::string("cannot be read");
  if (ReadWord(header.data(), file_header::kBlockType) != kBlockHeader ||
      ReadLong(header.data(), file_header::kReserved0) != 0) {
    return std::string("is not a database (its header does not begin as a header does)");
  }
  info.block_size = ReadLong(header.data(), file_header::kBlockSize);
  // The block size comes from the file and serves below as a buffer length, a factor and a
  // divisor, so it has to pass these limits first.
  if (info.block_size < kInitialBlockSize || info.block_size > kLargestBlockSize ||
      info.block_size % kBlockSizeUnit != 0) {
    return "is not a database (block size " + std::to_string(info.block_size) + ")";
  }
  if (info.file_size < info.block_size) {
    return "is not a database (shorter than its block size " + std::to_string(info.block_size) +
           ")";
  }
  // The fixed part gave the block size; now all of block 0 is read, because field descriptors may
  // follow the fixed part.
  header.resize(static_cast<std::size_t>(info.block_size));
  if (!file.ReadAt(0, header.data(), header.size())) return std::string("cannot be read");
  // Taken only after the resize, which may move the buffer.
  const uint8_t* h = header.data();
  info.tag = TrimmedText(h + file_header::kFileTag, file_header::kFileTagLength);
  info.write_lock = ReadWord(h, file_header::kWriteLock);
  info.open_count = ReadWord(h, file_header::kOpenCount);
  info.record_length = ReadLong(h, file_header::kRecordLength);
  info.field_count = ReadWord(h, file_header::kFieldCount);
  info.variable_tail = ReadWord(h, file_header::kVariableTail) != 0;
  info.field_block_count = ReadLong(h, file_header::kFieldBlocksCount);
  info.index_directory_block = ReadLong(h, file_header::kIndexDirectoryBlock);
  info.free_count = ReadLong(h, file_header::kFreeCount);
  info.data_count = ReadLong(h, file_header::kDataCount);
  info.fill_count = ReadLong(h, file_header::kFillCount);
  info.record_count = ReadLong(h, file_header::kRecordCount);
  if (info.field_count < 0) {
    problems.push_back("the header's field count is negative");
  } else {
    ReadFields(file, header, info, problems);
  }
  ReadIndexes(file, info, problems);
  const int64_t blocks = info.file_size / info.block_size;
  // Bytes after the last whole block. A file of 5000 bytes with blocks of 1536 has 3 blocks and a
  // tail of 392.
  info.torn_tail_bytes = static_cast<int32_t>(info.file_size % info.block_size);
  // Reads just the two type bytes of each block. The types are stored in block order, so a
  // position in block_types is the block's number; the list is shorter if a read fails.
  if (scan_blocks) {
    for (int64_t n = 0; n < blocks; ++n) {
      uint8_t type_bytes[2];
      if (!file.ReadAt(n * info.block_size, type_bytes, sizeof type_bytes)) break;
      const int16_t type = ReadWord(type_bytes, 0);
      ++info.blocks_by_type[type];
      info.block_types.push_back(type);
    }
  }
  if (problems_out) *problems_out = std::move(problems);
  return std::nullopt;
}

// Returns the reason for a refusal, or nothing on success. After a refusal the definition may be
// partly filled and must not be used.
std::optional<std::string> DefinitionOf(const DatabaseInfo& info, FileDefinition& definition) {
  definition = FileDefinition{};
  if (info.fields.empty()) return std::string("it has no fields");
  if (static_cast<int16_t>(info.fields.size()) != info.field_count) {
    return "its header counts " + std::to_string(info.field_count) + " fields but " +
           std::to_string(info.fields.size()) + " can be read";
  }
  // Summed in 64 bits, since damaged lengths could overflow 32 and happen to match the record
  // length.
  int64_t total = 0;
  for (const FieldInfo& field : info.fields) {
    if (field.length < 0) return "its field \"" + field.name + "\" has a negative length";
    total += field.length;
    definition.fields.push_back({field.name, field.type, field.length, 0});
    // One entry per field, so the list stays in step with the fields; a field of another type gets
    // 0.
    definition.auto_numbers.push_back(field.type == kFieldTypeAutoNumber ? field.auto_number : 0);
  }
  if (total != info.record_length) {
    return "its fields add up to " + std::to_string(total) + " bytes, its records have " +
           std::to_string(info.record_length);
  }
  for (const IndexInfo& index : info.indexes) {
    // The sense is reversed between the two forms: the info says whether duplicates are allowed,
    // the option 1 forbids them.
    IndexDef made{index.name, static_cast<int16_t>(index.duplicates_allowed ? 0 : 1), {}};
    for (const KeySegmentInfo& segment : index.segments) {
      // The file stores keys as byte ranges, a definition wants field names. With fields of 4 and
      // 20 bytes, the range at offset 4 of length 20 is the second field; one at offset 4 of
      // length 10 matches none and is refused.
      const auto field =
          std::find_if(info.fields.begin(), info.fields.end(), [&](const FieldInfo& f) {
            return f.offset == segment.offset && f.length == segment.length;
          });
      if (field == info.fields.end()) {
        return "a key of its index \"" + index.name + "\" is not one whole field";
      }
      made.key_fields.push_back(field->name);
    }
    if (made.key_fields.empty()) return "its index \"" + index.name + "\" has no key";
    definition.indexes.push_back(std::move(made));
  }
  definition.block_size = info.block_size;
  return std::nullopt;
}

// An unknown type keeps its number in the text, so blocks of different unknown types can still be
// told apart.
std::string BlockTypeName(int16_t type) {
  switch (type) {
    case kBlockHeader:
      return "header";
    case kBlockFree:
      return "free";
    case kBlockFields:
      return "field definitions";
    case kBlockIndexDirectory:
      return "index directory";
    case kBlockData:
      return "data";
    case kBlockBranch:
      return "index branch";
    case kBlockLeaf:
      return "index leaf";
    case kBlockDuplicates:
      return "duplicate lists";
    default:
      return "unknown type " + std::to_string(type);
  }
}

// Hands over to the engine's own check; nothing from an earlier InspectDatabase is needed or used.
int16_t CheckDatabase(std::string_view path, IntegrityReport& report) {
  return core::IntegrityCheck(path, report);
}

}  // namespace cardora::isam
