#include "tools/cardora_db.h"

#include <iostream>

#include "tools/command_line.h"

namespace cardora::tools {

int RunCardoraDb(const std::vector<std::string>& arguments, std::istream&, std::ostream& out,
                 std::ostream& err) {
  CommandLine line;
  if (auto reason = ParseCommandLine(arguments, line)) {
    err << "cardora-db: " << *reason << " (cardora-db --help shows the usage)\n";
    return kExitUsage;
  }
  if (line.help) {
    out << UsageText();
    return 0;
  }
  err << "cardora-db: " << line.command << ": not available yet\n";
  return kExitFailure;
}

}  // namespace cardora::tools
