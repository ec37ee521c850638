// How the card program ends: the text screen's last words reach the terminal
// (the display's shutdown writes them when the program ends in the text
// mode), the save areas' files go, and the process exits with a status that
// tells a normal end from a failure.
#pragma once

namespace cardora::app {

inline constexpr int kExitNormal = 0;
// The database could not be set up, or the run ended through the fatal error
// screen or a trapped error: the toolkit's own end of a program.
inline constexpr int kExitFailure = 1;

[[noreturn]] void EndProgram(int status);

}  // namespace cardora::app
