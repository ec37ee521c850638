// Integrity check of a whole database file, also one that other programs
// are using.
//
// Reads the file on its own read-only descriptor (never through the engine's
// slots, so the header's open counter and every other byte stay as they are)
// while it holds the header's lock as a reader (writers hold it for every
// change, so what it reads is a state the file really had), and verifies
// every structure: the header (its tag against the engine's own, the bytes
// the format keeps zero), the header's lists (free blocks, field blocks,
// data blocks and the FillStack), every record slot and its CRC-32, the
// record count, the index directory, and for every index its block list, the
// tree (key order, separator bounds, Parent pointers, counts, the leaf chain),
// the duplicate groups and their packed data, uniqueness, and that every
// record is listed exactly once under its own key. Finally every block of the
// file must belong to exactly one structure (an empty data block that no list
// holds is lost to the file).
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
// or is shorter than 512 bytes or too large to hold in memory; -41 when a
// journal beside it says that a change was interrupted (the file is not in a
// state to check until a program that opens it through the engine has rolled
// the change back); -27 when the wait for the header lock was ended (the
// engine's abort check); the report then holds one finding saying so. The
// file's tag is compared with the engine's tag text (the version banner
// while none is set; a single blank compares nothing). The file is opened
// read-only and never changed.
int16_t IntegrityCheck(std::string_view path, IntegrityReport& report);

}  // namespace cardora::isam::core
