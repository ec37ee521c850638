// The commands of cardora-db for the care of a whole file: backup, compact
// and repair (the engine's IsamBackup, IsamCompact and IsamRepair).
#pragma once

#include <iosfwd>
#include <optional>

#include "tools/command_line.h"
#include "tools/command_support.h"

namespace cardora::tools {

// backup FILE DEST: a checked copy, as the file was between two changes;
// DEST a directory: the copy goes into it under FILE's name.
std::optional<Failure> Backup(const CommandLine& line, std::ostream& out);
// compact FILE: the file made again with its cards and index only, when no
// other program has it open; the old one stays as FILE.bak.
std::optional<Failure> Compact(const CommandLine& line, std::ostream& out);
// repair FILE [--output NEW]: the cards whose bytes are intact saved into a
// new file (FILE.repaired by default); FILE is only read.
std::optional<Failure> Repair(const CommandLine& line, std::ostream& out);

}  // namespace cardora::tools
