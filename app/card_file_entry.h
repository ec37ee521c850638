// The card program's entry: the graphics mode, the card database, the
// toolkit, the card screen, and back to the text mode with every database
// file closed.
#pragma once

#include <cstdint>
#include <string>

namespace cardora::app {

// The last line of a run whose card screen trapped an error.
std::string AbortedLine(int16_t error);

// Runs the card program and ends it: exit status 0 after QUIT or a close
// request, 1 when the set-up failed or the run ended through an error.
[[noreturn]] void CardFileMain();

}  // namespace cardora::app
