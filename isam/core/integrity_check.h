// Integrity check of a whole database file at rest.
//
// Reads the file on its own read-only descriptor (never through the engine's
// slots, so the header's open counter and every other byte stay as they are)
// and verifies every structure: the header's lists (free blocks, field blocks,
// data blocks and the FillStack), every record slot and its CRC-32, the
// record count, the index directory, and for every index its block list, the
// tree (key order, separator bounds, Parent pointers, counts, the leaf chain),
// the duplicate groups and their packed data, uniqueness, and that every
// record is listed exactly once under its own key. Finally every block of the
// file must belong to exactly one structure.
//
// A damaged file never makes the check crash or loop: every walk is bounded by
// the number of blocks and remembers what it has visited.
#pragma once

#include <cstdint>
#include <string_view>

#include "isam/core/integrity_report.h"

namespace cardora::isam::core {

// Checks the file at path. Returns 0 when the file could be read (the report
// then holds the findings, none for a sound file); -4 when it cannot be opened
// or is shorter than 512 bytes or too large to hold in memory; the report then
// holds one finding saying so. The file is opened read-only and never changed.
int16_t IntegrityCheck(std::string_view path, IntegrityReport& report);

}  // namespace cardora::isam::core
