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
  bool near = false;
  bool all = false;
  bool count = false;
  bool help = false;
};

// Parses and checks the arguments (without the program name). Returns the
// reason when they do not make a valid command; `help` set means the user
// asked for the usage text.
std::optional<std::string> ParseCommandLine(const std::vector<std::string>& arguments,
                                            CommandLine& line);

// The usage text, several lines.
std::string UsageText();

}  // namespace cardora::tools
