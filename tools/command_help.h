// The help of cardora-db: the usage of every command, and each command's own
// help with what it does and an example.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cardora::tools {

// The usage text: every command on a line of its own, and the options every
// command takes.
std::string UsageText();

// One command's help: its usage line, what it does, and an example; nullopt
// for a name that is no command.
std::optional<std::string> CommandHelpText(std::string_view command);

// The commands that have help, in the order of the usage text.
std::vector<std::string> CommandsWithHelp();

}  // namespace cardora::tools
