/*
 * Turns the argument list into a CommandLine, or into a sentence saying what is wrong with it.
 * ParseCommandLine() first loops over the arguments, sorting them into positional ones and options
 * and storing option values through TakeOption(); only then, with the command known, are the
 * options and the operand count checked against that command's entry in Shapes(). That is why
 * options may stand before the command. Requests for help branch off between the two steps and are
 * brought to one form. The first fault ends the parse, so the line is only to be used when nullopt
 * comes back.
 */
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

// Built on the first call and kept for the rest of the program, so the pointers ShapeOf() hands
// out stay valid. Each entry but help asks for at least one operand, which ParseCommandLine()
// relies on when it reads operands[0].
const std::vector<CommandShape>& Shapes() {
  static const std::vector<CommandShape> shapes = {
      {"create", 1, 1, "FILE", {}},
      {"add", 2, 2, "FILE ID", {"--picture", "--text", "--text-file"}},
      {"import", 2, 2, "FILE INPUT", {"--format", "--on-existing"}},
      {"export", 1, 2, "FILE [OUTPUT]", {"--format"}},
      {"list", 1, 1, "FILE", {}},
      {"show", 2, 2, "FILE ID", {"--near"}},
      {"delete", 2, 2, "FILE ID", {"--all", "--nth"}},
      {"count", 1, 1, "FILE", {}},
      {"info", 1, 1, "FILE", {}},
      {"check", 1, 1, "FILE", {}},
      {"find", 2, kAnyNumber, "FILE TEXT...", {"--count"}},
      {"print", 1, kAnyNumber, "FILE [ID...]", {"--output"}},
      {"backup", 2, 2, "FILE DEST", {}},
      {"compact", 1, 1, "FILE", {}},
      {"repair", 1, 1, "FILE", {"--output"}},
      {"help", 0, 1, "[COMMAND]", {}},
  };
  return shapes;
}

const CommandShape* ShapeOf(const std::string& command) {
  const auto shape = std::find_if(Shapes().begin(), Shapes().end(),
                                  [&](const CommandShape& s) { return command == s.name; });
  return shape == Shapes().end() ? nullptr : &*shape;
}

// Decides whether the parser takes the following argument as the option's value. A new option with
// a value has to be named here and given a branch in TakeOption(), where *value is read without
// asking whether it is there.
bool TakesValue(const std::string& option) {
  return option == "--picture" || option == "--text" || option == "--text-file" ||
         option == "--format" || option == "--lock-wait" || option == "--output" ||
         option == "--nth" || option == "--on-existing";
}

bool IsKnownOption(const std::string& option) {
  return TakesValue(option) || option == "--near" || option == "--all" || option == "--help" ||
         option == "--count";
}

// A whole number in [low, high], or nullopt.
std::optional<long> NumberIn(const std::string& text, long low, long high) {
  // strtol sets errno on overflow but does not clear it on success, so an older error would
  // otherwise refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long number = std::strtol(text.c_str(), &end, 10);
  // The empty text needs its own test, since strtol then stops at the closing zero byte, just as
  // it does after a whole number. "12x" stops at the x and is refused; "-5" is read in full and
  // fails on low.
  if (text.empty() || *end != '\0' || errno != 0 || number < low || number > high) {
    return std::nullopt;
  }
  return number;
}

// What is wrong with the number of operands of a command of that shape:
// too few, or which ones are too many.
std::optional<std::string> OperandCountFault(const CommandShape& shape,
                                             const std::vector<std::string>& operands) {
  if (operands.size() < shape.min_operands) {
    return std::string(shape.name) + " needs " + shape.operands;
  }
  if (operands.size() <= shape.max_operands) return std::nullopt;
  std::string extra;
  // Quotes the surplus operands only: "show f a b c" holds 4 operands against a limit of 2, so "b"
  // "c" is quoted and the plural chosen. With kAnyNumber the function has returned before this, so
  // max_operands + 1 below cannot wrap.
  for (std::size_t i = shape.max_operands; i < operands.size(); ++i)
    extra += (extra.empty() ? "\"" : " \"") + operands[i] + "\"";
  const bool one = operands.size() == shape.max_operands + 1;
  return std::string(shape.name) + " takes " + shape.operands +
         (one ? "; the argument " + extra + " is one too many"
              : "; the arguments " + extra + " are too many");
}

// Takes the option's value into the line; the reason when it is not one.
std::optional<std::string> TakeOption(const std::string& option,
                                      const std::optional<std::string>& value, CommandLine& line) {
  if (option == "--help") {
    line.help = true;
  } else if (option == "--picture") {
    line.picture = value;
  } else if (option == "--text") {
    line.text = value;
  } else if (option == "--text-file") {
    line.text_file = value;
  } else if (option == "--format") {
    // Taken as it is and judged at the end of ParseCommandLine(), so "count f --format xml" is
    // told that count takes no such option, not that xml is wrong.
    line.format = value;
  } else if (option == "--near") {
    line.near = true;
  } else if (option == "--all") {
    line.all = true;
  } else if (option == "--count") {
    line.count = true;
  } else if (option == "--output") {
    line.output = value;
  } else if (option == "--nth") {
    const auto nth = NumberIn(*value, 1, 32767);
    if (!nth) return "--nth needs the number of a card, from 1, not \"" + *value + "\"";
    line.nth = static_cast<int32_t>(*nth);
  } else if (option == "--on-existing") {
    if (*value != "add" && *value != "skip" && *value != "replace") {
      return "--on-existing is add, skip or replace, not \"" + *value + "\"";
    }
    line.on_existing = value;
  } else if (option == "--lock-wait") {
    const auto ticks = NumberIn(*value, 0, 1572480);
    if (!ticks) {
      return "--lock-wait needs a number of ticks from 0 to 1572480, not \"" + *value + "\"";
    }
    line.lock_wait = static_cast<int32_t>(*ticks);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ParseCommandLine(const std::vector<std::string>& arguments,
                                            CommandLine& line) {
  line = CommandLine{};
  std::vector<std::string> positional;
  std::vector<std::string> seen_options;
  bool options_end = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string argument = arguments[i];
    if (!options_end && argument == "-h") argument = "--help";
    // A lone "-" and words like "-x" are positional too, which leaves "-" free to stand for
    // standard input or output.
    if (options_end || argument.size() < 2 || argument.compare(0, 2, "--") != 0) {
      positional.push_back(argument);
      continue;
    }
    if (argument == "--") {
      options_end = true;
      continue;
    }
    std::optional<std::string> value;
    // Cut at the first equals sign: "--text=a=b" gives "a=b", and "--text=" gives an empty value,
    // which still counts as one.
    if (auto equals = argument.find('='); equals != std::string::npos) {
      value = argument.substr(equals + 1);
      argument.resize(equals);
    }
    if (!IsKnownOption(argument)) return "unknown option " + argument;
    if (TakesValue(argument)) {
      if (!value) {
        if (i + 1 >= arguments.size()) return "option " + argument + " needs a value";
        // The next argument is the value whatever it looks like, so "--lock-wait -5" reaches the
        // range check and "--text --near" stores "--near".
        value = arguments[++i];
      }
    } else if (value) {
      return "option " + argument + " takes no value";
    }
    if (std::find(seen_options.begin(), seen_options.end(), argument) != seen_options.end()) {
      return "option " + argument + " is given twice";
    }
    seen_options.push_back(argument);
    if (auto reason = TakeOption(argument, value, line)) return reason;
  }
  if (!positional.empty()) {
    line.command = positional.front();
    line.operands.assign(positional.begin() + 1, positional.end());
  }
  if (line.command == "help" || (line.help && positional.empty())) {
    // help [COMMAND], and --help alone: the usage, or one command's help.
    if (auto fault = OperandCountFault(*ShapeOf("help"), line.operands)) return fault;
    if (!line.operands.empty()) line.help_topic = line.operands.front();
    if (!line.help_topic.empty() && ShapeOf(line.help_topic) == nullptr) {
      return "no command \"" + line.help_topic + "\" to help with";
    }
    line.help = true;
    line.command = "help";
    line.operands.clear();
    return std::nullopt;
  }
  if (positional.empty()) return "no command given";
  const CommandShape* shape = ShapeOf(line.command);
  // This stands before the test for --help, so "frobnicate --help" is an unknown command and not a
  // request for help.
  if (shape == nullptr) return "unknown command \"" + line.command + "\"";
  if (line.help) {
    // COMMAND --help: that command's help, whatever else the line holds.
    line.help_topic = line.command;
    line.command = "help";
    line.operands.clear();
    return std::nullopt;
  }
  for (const std::string& option : seen_options) {
    if (option == "--lock-wait") continue;
    if (std::find(shape->options.begin(), shape->options.end(), option) == shape->options.end()) {
      return line.command + " takes no option " + option;
    }
  }
  if (auto fault = OperandCountFault(*shape, line.operands)) return fault;
  // The loop above lets --text and --text-file through for add alone, and --all and --nth for
  // delete alone, so both messages can name the command outright.
  if (line.text && line.text_file) return "add takes --text or --text-file, not both";
  if (line.all && line.nth) return "delete takes --all or --nth, not both";
  if (line.format && line.format != "csv" && line.format != "jsonl" && line.format != "vcard") {
    return "--format is csv, jsonl or vcard, not \"" + *line.format + "\"";
  }
  if (line.operands[0].empty()) return "the database file name is empty";
  return std::nullopt;
}

std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const CommandShape& shape : Shapes())
    names.emplace_back(shape.name);
  return names;
}

}  // namespace cardora::tools
