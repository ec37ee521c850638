#include "tools/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace cardora::tools {
namespace {

struct CommandShape {
  const char* name;
  std::size_t min_operands;
  std::size_t max_operands;  // kAnyNumber: no limit
  const char* operands;
  std::vector<std::string> options;  // allowed besides --lock-wait
};

constexpr std::size_t kAnyNumber = static_cast<std::size_t>(-1);

const std::vector<CommandShape>& Shapes() {
  static const std::vector<CommandShape> shapes = {
      {"create", 1, 1, "FILE", {}},
      {"add", 2, 2, "FILE ID", {"--picture", "--text", "--text-file"}},
      {"import", 2, 2, "FILE INPUT", {"--format"}},
      {"export", 1, 2, "FILE [OUTPUT]", {"--format"}},
      {"list", 1, 1, "FILE", {}},
      {"show", 2, 2, "FILE ID", {"--near"}},
      {"delete", 2, 2, "FILE ID", {"--all"}},
      {"count", 1, 1, "FILE", {}},
      {"info", 1, 1, "FILE", {}},
      {"check", 1, 1, "FILE", {}},
      {"find", 2, kAnyNumber, "FILE TEXT...", {"--count"}},
      {"print", 1, kAnyNumber, "FILE [ID...]", {"--output"}},
  };
  return shapes;
}

bool TakesValue(const std::string& option) {
  return option == "--picture" || option == "--text" || option == "--text-file" ||
         option == "--format" || option == "--lock-wait" || option == "--output";
}

bool IsKnownOption(const std::string& option) {
  return TakesValue(option) || option == "--near" || option == "--all" || option == "--help" ||
         option == "--count";
}

}  // namespace

std::string UsageText() {
  return "usage: cardora-db COMMAND FILE [ARGUMENTS] [--lock-wait TICKS]\n"
         "  create FILE                         a new, empty card database\n"
         "  add FILE ID [--picture NAME] [--text TEXT | --text-file PATH]\n"
         "  import FILE INPUT [--format csv|jsonl|vcard]   INPUT - is standard input\n"
         "  export FILE [OUTPUT] [--format csv|jsonl|vcard] OUTPUT - or none is standard output\n"
         "  list FILE                           id and picture of every card, in id order\n"
         "  show FILE ID [--near]               one card (--near: the first at or after ID)\n"
         "  delete FILE ID [--all]              the first card with that id, or all of them\n"
         "  count FILE                          the number of cards\n"
         "  info FILE                           header, fields, indexes and block usage\n"
         "  check FILE                          integrity check: 0 clean, 1 findings, 2 "
         "unreadable\n"
         "  find FILE TEXT... [--count]         the cards that hold every word, any case\n"
         "  print FILE [ID...] [--output PATH]  printouts of the cards (all: in id order)\n"
         "                                      to the printer, or to PATH (- standard output)\n"
         "--lock-wait TICKS: how long to wait for a lock another program holds\n"
         "(18.2 ticks a second, 18..1572480); Ctrl+C ends a wait.\n";
}

std::optional<std::string> ParseCommandLine(const std::vector<std::string>& arguments,
                                            CommandLine& line) {
  line = CommandLine{};
  std::vector<std::string> positional;
  std::vector<std::string> seen_options;
  bool options_end = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string argument = arguments[i];
    if (options_end || argument.size() < 2 || argument.compare(0, 2, "--") != 0) {
      positional.push_back(argument);
      continue;
    }
    if (argument == "--") {
      options_end = true;
      continue;
    }
    std::optional<std::string> value;
    if (auto equals = argument.find('='); equals != std::string::npos) {
      value = argument.substr(equals + 1);
      argument.resize(equals);
    }
    if (!IsKnownOption(argument)) return "unknown option " + argument;
    if (TakesValue(argument)) {
      if (!value) {
        if (i + 1 >= arguments.size()) return "option " + argument + " needs a value";
        value = arguments[++i];
      }
    } else if (value) {
      return "option " + argument + " takes no value";
    }
    if (std::find(seen_options.begin(), seen_options.end(), argument) != seen_options.end()) {
      return "option " + argument + " is given twice";
    }
    seen_options.push_back(argument);
    if (argument == "--help") {
      line.help = true;
    } else if (argument == "--picture") {
      line.picture = value;
    } else if (argument == "--text") {
      line.text = value;
    } else if (argument == "--text-file") {
      line.text_file = value;
    } else if (argument == "--format") {
      line.format = value;
    } else if (argument == "--near") {
      line.near = true;
    } else if (argument == "--all") {
      line.all = true;
    } else if (argument == "--count") {
      line.count = true;
    } else if (argument == "--output") {
      line.output = value;
    } else if (argument == "--lock-wait") {
      errno = 0;
      char* end = nullptr;
      const long ticks = std::strtol(value->c_str(), &end, 10);
      if (value->empty() || *end != '\0' || errno != 0 || ticks < 0 || ticks > 1572480) {
        return "--lock-wait needs a number of ticks from 0 to 1572480, not \"" + *value + "\"";
      }
      line.lock_wait = static_cast<int32_t>(ticks);
    }
  }
  if (line.help) return std::nullopt;
  if (positional.empty()) return "no command given";
  line.command = positional.front();
  line.operands.assign(positional.begin() + 1, positional.end());
  const auto shape = std::find_if(Shapes().begin(), Shapes().end(),
                                  [&](const CommandShape& s) { return line.command == s.name; });
  if (shape == Shapes().end()) return "unknown command \"" + line.command + "\"";
  for (const std::string& option : seen_options) {
    if (option == "--lock-wait" || option == "--help") continue;
    if (std::find(shape->options.begin(), shape->options.end(), option) == shape->options.end()) {
      return line.command + " takes no option " + option;
    }
  }
  if (line.operands.size() < shape->min_operands || line.operands.size() > shape->max_operands) {
    return std::string(line.command) + " needs " + shape->operands;
  }
  if (line.text && line.text_file) return "add takes --text or --text-file, not both";
  if (line.format && line.format != "csv" && line.format != "jsonl" && line.format != "vcard") {
    return "--format is csv, jsonl or vcard, not \"" + *line.format + "\"";
  }
  if (line.operands[0].empty()) return "the database file name is empty";
  return std::nullopt;
}

}  // namespace cardora::tools
