// The integrity check's findings in words a user of a card file can act on.
#pragma once

#include <string>

#include "isam/file_description.h"

namespace cardora::tools {

// "block N: what is damaged, in words [the check's own words]", e.g.
// "block 45: a card is damaged and cannot be read [record at 20 does not
// match its CRC-32]".
std::string FindingInWords(const isam::IntegrityFinding& finding);

// What to do about the findings of a report of the file at path, one line
// (empty for a clean report).
std::string AdviceFor(const isam::IntegrityReport& report, const std::string& path);

}  // namespace cardora::tools
