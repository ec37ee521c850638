// What the integrity check found: a finding per damaged structure, naming its
// block, and the counts it saw. Offered to the engine's callers with the
// check itself (isam/inspection.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cardora::isam::core {

struct IntegrityFinding {
  int32_t block = 0;  // the block the finding is about (0 for the header)
  std::string text;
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
