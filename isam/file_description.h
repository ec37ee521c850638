// What a database file says about itself, for programs that describe or
// check files: the header, the fields, the indexes, the use of every block,
// and the integrity check. Read on a read-only descriptor without the
// engine's slots, so nothing of the file changes (opening a file through the
// engine writes its header). This and isam/isam.h are the engine's whole
// public interface.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "isam/core/integrity_report.h"
#include "isam/isam.h"

namespace cardora::isam {

struct FieldInfo {
  std::string name;
  int16_t type = 0;
  int32_t length = 0;
  int32_t offset = 0;
  int32_t auto_number = 0;  // type 3: the last number handed out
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
  // Filled by a block scan only: how many blocks of each type, and the type
  // of every whole block by its number (block 0 first).
  std::map<int16_t, int32_t> blocks_by_type;
  std::vector<int16_t> block_types;
  int32_t torn_tail_bytes = 0;  // bytes after the last whole block
};

// Reads the file's description. Returns the reason when the file cannot be
// read or is not a database of this engine (a missing or short file, a header
// that does not begin as every header does, an impossible block size).
// Damaged field or index blocks do not fail the read: `problems` gets a line.
std::optional<std::string> InspectDatabase(const std::string& path, bool scan_blocks,
                                           DatabaseInfo& info,
                                           std::vector<std::string>* problems = nullptr);

// The definition of a described file, as a new file of the same kind is
// made with it (IsamCompact, IsamRepair): its block size, its fields with
// their auto-number counters, and its indexes in the order of the directory,
// each on the fields its key segments cover. Returns the reason when the
// description holds no definition that can be made again (no fields, a
// field count or record length that does not add up, a key segment that is
// not one whole field).
std::optional<std::string> DefinitionOf(const DatabaseInfo& info, FileDefinition& definition);

// A name for a block type ("data", "index leaf", ...).
std::string BlockTypeName(int16_t type);

// The integrity check of the whole file (the header, every list, record,
// index and block), also of a file other programs are changing: it holds the
// header's lock as a reader while it reads, so what it checks is a state the
// file really had (it waits for a change under way, this program's own too).
// 0 when the file could be read: the report then holds the
// findings, none for a sound file; -4 when it cannot be opened or is shorter
// than 512 bytes; -41 when a change was interrupted and waits to be rolled
// back from the journal beside the file (a program that opens the file
// through the engine does that); -27 when the wait for the lock was ended
// (the engine's abort check); the report then holds one finding saying so.
// Never changes the file.
using core::IntegrityArea;
using core::IntegrityFinding;
using core::IntegrityReport;
[[nodiscard]] int16_t CheckDatabase(std::string_view path, IntegrityReport& report);

}  // namespace cardora::isam
