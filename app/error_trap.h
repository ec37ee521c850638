// What the card program's error traps show: the toolkit's error box with the
// error's number (ui/kernel/error_trap.h carries the number from where it is
// raised to the trap).
#pragma once

#include <cstdint>

namespace cardora::app {

// The error box with the error number, no message of the program's own (the
// box shows the number's standard text) and no position. Returns when the
// user has dismissed it.
void ShowTrappedError(int16_t number);

}  // namespace cardora::app
