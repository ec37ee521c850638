// The headless back end's input script: one command a line, "#" starts a
// comment (README.md, "Headless input script", gives the format).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/key_translation.h"

namespace cardora::platform {

struct ScriptCommand {
  enum class Kind {
    kKey,       // a key: key_event, or `text` holding one character (UTF-8)
    kAltAlone,  // "key Alt": Alt pressed and released alone
    kType,      // `text`: each character one key
    kMove,      // x, y
    kDown,      // button
    kUp,        // button
    kClick,     // x, y, button
    kWait,      // ticks
    kShot,      // text = file name
    kQuit,
  } kind = Kind::kQuit;
  HostKeyEvent key_event;
  std::string text;
  int x = 0;
  int y = 0;
  int button = 0;  // 0 left, 1 right
  int ticks = 0;
  int line = 0;  // line number in the script, for messages
};

using InputScript = std::vector<ScriptCommand>;

// Parses a whole script; false with a message naming the first bad line.
bool ParseInputScript(std::string_view text, InputScript& script, std::string& message);

}  // namespace cardora::platform
