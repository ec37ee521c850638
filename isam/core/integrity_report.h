// What the integrity check found: a finding per damaged structure, naming its
// block, and the counts it saw. Offered to the engine's callers with the
// check itself (isam/file_description.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cardora::isam::core {

// What a finding is about, for a program that tells its user what the
// damage means.
enum class IntegrityArea {
  kHeader,     // the header (block 0) and the file as a whole
  kFields,     // the field definitions
  kSpace,      // the bookkeeping of blocks and slots: lists, counts, blocks of no use
  kRecords,    // a record's own bytes or its slot
  kDirectory,  // the index directory
  kIndex,      // one index: its tree, its duplicate lists, its keys (index names it)
};

struct IntegrityFinding {
  int32_t block = 0;  // the block the finding is about (0 for the header)
  std::string text;
  IntegrityArea area = IntegrityArea::kHeader;
  std::string index;  // kIndex: the index's name
};

struct IntegrityReport {
  std::vector<IntegrityFinding> findings;
  bool truncated = false;  // more findings than kept (see kIntegrityFindingLimit)
  int32_t blockCount = 0;
  int32_t recordCount = 0;  // records found in data blocks
  int32_t indexCount = 0;
  std::vector<int32_t> keysPerIndex;  // (key, record) pairs found per index

  bool Clean() const { return findings.empty(); }
  // All findings, one per line: "block N: text".
  std::string Text() const;
};

// More findings than this are counted as truncated, not kept.
inline constexpr std::size_t kIntegrityFindingLimit = 500;

}  // namespace cardora::isam::core
