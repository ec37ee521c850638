// The command line of cardora-db: a command, its operands and options.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cardora::tools {

struct CommandLine {
  std::string command;
  std::vector<std::string> operands;  // FILE first
  std::optional<std::string> picture;
  std::optional<std::string> text;
  std::optional<std::string> text_file;
  std::optional<std::string> format;
  std::optional<int32_t> lock_wait;
  std::optional<std::string> output;
  std::optional<int32_t> nth;              // delete --nth: from 1
  std::optional<std::string> on_existing;  // import: add, skip or replace
  bool near = false;
  bool all = false;
  bool count = false;
  bool help = false;
  std::string help_topic;  // with help: the command asked about, empty for all
};

// Parses and checks the arguments (without the program name). Returns the
// reason when they do not make a valid command. `help` set means the user
// asked for help (--help, -h, or the command help), of the command in
// help_topic when one was named.
std::optional<std::string> ParseCommandLine(const std::vector<std::string>& arguments,
                                            CommandLine& line);

// The names of the commands, in the table's order.
std::vector<std::string> CommandNames();

}  // namespace cardora::tools
