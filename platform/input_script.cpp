/*
 * Reads the script text line by line into a list of commands, all or nothing: the first bad line
 * empties the list and sets the message. Each line is trimmed and its first word picks a branch.
 * That branch takes its arguments off the front of what remains and, unless the rest of the line
 * is itself the argument, requires that nothing but a comment is left. The helpers work on views
 * into the caller's text; only the text stored in a command is copied.
 */
#include "platform/input_script.h"

#include <cctype>
#include <charconv>

#include "platform/host/ascii_text.h"
#include "platform/host/code_page_437.h"

namespace cardora::platform {

namespace {

using platform::host::EqualsIgnoringCase;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// A carriage return is dropped at the end only, so that lines ending in CR LF parse like plain
// ones.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Splits off the next word.
std::string_view NextWord(std::string_view& rest) {
  // Trimming first means the word is empty only when nothing is left. Afterwards rest begins at
  // the blank behind the word, not past it.
  rest = TrimBlanks(rest);
  std::size_t end = 0;
  while (end < rest.size() && !IsBlank(rest[end]))
    ++end;
  std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end);
  return word;
}

// Drops a trailing comment: "#" at the start of a word.
std::string_view DropComment(std::string_view rest) {
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // The blank before "#" matters: "a#1.png # first" gives "a#1.png".
    if (rest[i] == '#' && (i == 0 || IsBlank(rest[i - 1]))) return TrimBlanks(rest.substr(0, i));
  }
  return TrimBlanks(rest);
}

bool ParseInt(std::string_view word, int& value, int low, int high) {
  if (word.empty()) return false;
  long v = 0;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), v);
  // The whole word must be the number: "12x" stops before its end, and a value too large for long
  // sets the error. On failure value keeps what it held.
  if (error != std::errc() || end != word.data() + word.size() || v < low || v > high) {
    return false;
  }
  value = static_cast<int>(v);
  return true;
}

bool ParseButton(std::string_view word, int& button) {
  // A missing button means left, so "click 3 4" is complete.
  if (word.empty() || EqualsIgnoringCase(word, "left")) {
    button = 0;
    return true;
  }
  if (EqualsIgnoringCase(word, "right")) {
    button = 1;
    return true;
  }
  return false;
}

// Counts characters, not bytes: "é" is two bytes of UTF-8 and still passes.
bool IsOneCharacter(std::string_view word) {
  char32_t c = 0;
  std::string_view rest = word;
  return host::NextUtf8Character(rest, c) && rest.empty();
}

}  // namespace

bool ParseInputScript(std::string_view text, InputScript& script, std::string& message) {
  script.clear();
  int line_number = 0;
  while (!text.empty()) {
    std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    ++line_number;
    std::string_view rest = TrimBlanks(line);
    if (rest.empty() || rest.front() == '#') continue;
    std::string_view command = NextWord(rest);
    ScriptCommand c;
    c.line = line_number;
    bool good = true;
    if (EqualsIgnoringCase(command, "type")) {
      // The rest of the line after one blank, as it stands.
      if (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
      while (!rest.empty() && rest.back() == '\r')
        rest.remove_suffix(1);
      c.kind = ScriptCommand::Kind::kType;
      // A "#" is ordinary text here, and only one separating blank was removed: with two blanks
      // after the command, the text begins with a blank.
      c.text = std::string(rest);
    } else if (EqualsIgnoringCase(command, "key")) {
      std::string_view name = NextWord(rest);
      // The name is taken before comments are dropped, so "key #" means the character "#" and not
      // an empty command.
      good = DropComment(rest).empty() && !name.empty();
      if (good && EqualsIgnoringCase(name, "Alt")) {
        c.kind = ScriptCommand::Kind::kAltAlone;
      } else if (good && IsOneCharacter(name)) {
        c.kind = ScriptCommand::Kind::kKey;
        c.text = std::string(name);
      } else if (good) {
        auto event = HostKeyFromName(name);
        good = event.has_value();
        if (good) {
          c.kind = ScriptCommand::Kind::kKey;
          c.key_event = *event;
        }
      }
    } else if (EqualsIgnoringCase(command, "move") || EqualsIgnoringCase(command, "click")) {
      bool click = EqualsIgnoringCase(command, "click");
      std::string_view args = DropComment(rest);
      std::string_view x = NextWord(args);
      std::string_view y = NextWord(args);
      std::string_view button = click ? NextWord(args) : std::string_view{};
      // For a move the button is an empty word, which passes as left; the last test then refuses
      // "move 3 4 left" for its extra word.
      good = ParseInt(x, c.x, -100000, 100000) && ParseInt(y, c.y, -100000, 100000) &&
             ParseButton(button, c.button) && TrimBlanks(args).empty();
      c.kind = click ? ScriptCommand::Kind::kClick : ScriptCommand::Kind::kMove;
    } else if (EqualsIgnoringCase(command, "down") || EqualsIgnoringCase(command, "up")) {
      std::string_view args = DropComment(rest);
      std::string_view button = NextWord(args);
      good = ParseButton(button, c.button) && TrimBlanks(args).empty();
      c.kind = EqualsIgnoringCase(command, "down") ? ScriptCommand::Kind::kDown
                                                   : ScriptCommand::Kind::kUp;
    } else if (EqualsIgnoringCase(command, "wait")) {
      std::string_view args = DropComment(rest);
      std::string_view ticks = NextWord(args);
      good = ParseInt(ticks, c.ticks, 0, kTicksPerDay) && TrimBlanks(args).empty();
      c.kind = ScriptCommand::Kind::kWait;
    } else if (EqualsIgnoringCase(command, "shot")) {
      // The whole rest is the file name, so it may contain blanks.
      std::string_view file = DropComment(rest);
      good = !file.empty();
      c.kind = ScriptCommand::Kind::kShot;
      c.text = std::string(file);
    } else if (EqualsIgnoringCase(command, "quit")) {
      good = DropComment(rest).empty();
      c.kind = ScriptCommand::Kind::kQuit;
    } else {
      good = false;
    }
    if (!good) {
      message = "line " + std::to_string(line_number) + ": cannot read \"" +
                std::string(TrimBlanks(line)) + "\"";
      script.clear();
      return false;
    }
    script.push_back(std::move(c));
  }
  return true;
}

}  // namespace cardora::platform
