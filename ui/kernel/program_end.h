// The end of the program from the toolkit: an adapter that cannot show the
// mode asked for (VideoCheck), Esc in WaitKeyOrQuit, and the fatal error
// box (FatalError) end the program through ToolkitEnd.
#pragma once

namespace cardora::ui::kernel {

// The exit status of a program the toolkit ended.
inline constexpr int kToolkitEndStatus = 1;

// Ends the program in order: the screen save areas still open give back
// their memory and files, the display shuts down (in the text mode the rows
// of the text screen that hold text go to standard output; a window and its
// audio are closed), and the process exits with status 1. The database files
// are left to the process's own end (the engine's clean-up at exit).
[[noreturn]] void ToolkitEnd();

}  // namespace cardora::ui::kernel
