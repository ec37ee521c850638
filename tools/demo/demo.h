// The toolkit demo: one window with a menu bar whose menus open a window for
// each control of the toolkit. Alt+X, the entry Exit of the Demo menu, the
// main window's close box or a close request of the display end it.
#pragma once

namespace cardora::tools::demo {

// Starts the toolkit on the current display (640x480, the settings file,
// the font file, the desktop), runs the demo and returns the program's exit
// status: 0, or 1 when the settings file cannot be read (with a message on
// standard error). A display that cannot show 640x480 ends the program with
// the toolkit's message, an error raised in a control with its fatal error
// screen.
int RunDemo();

}  // namespace cardora::tools::demo
