// What a database file says about itself, read on a read-only descriptor
// without the engine: the header, the fields, the indexes and, on request,
// the use of every block. The tools use it to describe a file and to make sure
// a file is a database (and a card database) before the engine opens it,
// since opening writes the header.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cardora::tools {

struct FieldInfo {
  std::string name;
  int16_t type = 0;
  int32_t length = 0;
  int32_t offset = 0;
};

struct KeySegmentInfo {
  int32_t offset = 0;
  int32_t length = 0;
  int16_t type = 0;
};

struct IndexInfo {
  std::string name;
  bool duplicates_allowed = false;
  int32_t key_length = 0;
  int32_t root = 0;
  int16_t users = 0;
  std::vector<KeySegmentInfo> segments;
};

struct DatabaseInfo {
  int64_t file_size = 0;
  int32_t block_size = 0;
  std::string tag;
  int16_t write_lock = 0;
  int16_t open_count = 0;
  int32_t record_length = 0;
  int16_t field_count = 0;
  bool variable_tail = false;
  int32_t record_count = 0;
  int32_t free_count = 0;
  int32_t data_count = 0;
  int32_t fill_count = 0;
  int32_t field_block_count = 0;
  int32_t index_directory_block = 0;
  std::vector<FieldInfo> fields;
  std::vector<IndexInfo> indexes;
  std::map<int16_t, int32_t> blocks_by_type;  // filled by a block scan only
  int32_t torn_tail_bytes = 0;                // bytes after the last whole block
};

// Reads the file's description. Returns the reason when the file cannot be
// read or is not a database of this engine (a missing or short file, a header
// that does not begin as every header does, an impossible block size).
// Damaged field or index blocks do not fail the read: `problems` gets a line.
std::optional<std::string> ReadDatabaseInfo(const std::string& path, bool scan_blocks,
                                            DatabaseInfo& info,
                                            std::vector<std::string>* problems = nullptr);

// The reason a described file is not a card database (the three text fields
// id, picture and info of 6, 25 and 525 bytes and the index "id"), or nullopt.
std::optional<std::string> CardDatabaseMismatch(const DatabaseInfo& info);

// A name for a block type ("data", "leaf", ...).
std::string BlockTypeName(int16_t type);

}  // namespace cardora::tools
