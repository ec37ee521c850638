// The fatal database error screen: where the program ends when the engine
// reports a failure while the card screen runs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace cardora::app {

// The lines under the first one ("Error code : " and the code), top to
// bottom; an empty text is an empty line.
inline constexpr std::array<std::string_view, 7> kFatalErrorLines = {
    "",
    "If you are a REGISTERED user, please call tech",
    "support as listed in you manual.",
    "Remember to note the error code number when calling",
    "",
    "Press a key to return to DOS.",
    "",
};

std::string FatalErrorFirstLine(int16_t code);

// Hides the pointer, switches to the cleared text mode, shows the code and
// the lines above, waits for a key (any key; it is taken; a close request
// counts as one), closes every database file and ends the program.
[[noreturn]] void ShowFatalError(int16_t code);

// ShowFatalError unless the status is 0.
inline void CheckStatus(int16_t status) {
  if (status != 0) ShowFatalError(status);
}

}  // namespace cardora::app
