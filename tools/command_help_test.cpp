#include "tools/command_help.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tools/command_line.h"

namespace cardora::tools {
namespace {

// Every command of the command line has its help, with its usage line and an
// example that is a command line of that command; the usage names them all.
TEST(CommandHelpTest, EveryCommandHasItsUsageAndAnExample) {
  std::vector<std::string> with_help = CommandsWithHelp();
  std::vector<std::string> commands = CommandNames();
  std::sort(with_help.begin(), with_help.end());
  std::sort(commands.begin(), commands.end());
  EXPECT_EQ(with_help, commands);
  const std::string usage = UsageText();
  for (const std::string& command : CommandNames()) {
    SCOPED_TRACE(command);
    const auto help = CommandHelpText(command);
    ASSERT_TRUE(help.has_value());
    EXPECT_EQ(help->rfind("usage: cardora-db " + command, 0), 0u) << *help;
    EXPECT_NE(help->find("\nexample:\n  cardora-db " + command + " "), std::string::npos) << *help;
    EXPECT_NE(usage.find("\n  " + command + " "), std::string::npos) << usage;
    // Lines fit a terminal of 80 columns.
    std::istringstream lines(*help);
    for (std::string text; std::getline(lines, text);) {
      if (text.rfind("  cardora-db", 0) != 0) {
        EXPECT_LE(text.size(), 80u) << text;
      }
    }
  }
  EXPECT_EQ(CommandHelpText("frobnicate"), std::nullopt);
}

}  // namespace
}  // namespace cardora::tools
