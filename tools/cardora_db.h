// cardora-db: the command-line tool over card database files.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace cardora::tools {

// Exit statuses besides 0 (success).
inline constexpr int kExitFailure = 1;     // the command failed; check: findings
inline constexpr int kExitUsage = 2;       // wrong arguments
inline constexpr int kExitUnreadable = 2;  // check and info: not readable as a database

// Runs one command (the arguments without the program name). Normal output
// goes to `out`; every failure is one line on `err`. Standard input is `in`.
int RunCardoraDb(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                 std::ostream& err);

}  // namespace cardora::tools
