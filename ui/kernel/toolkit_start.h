// The toolkit's start-up, video check and fatal errors.
//
// The program asks for a graphics mode with VideoCheck before it draws, then
// starts the toolkit with ToolkitInit; it leaves with VideoCheck for the
// text mode. FatalError brings the mouse into a known state at start-up and,
// with an error pending (error_trap.h), shows the program's last words and
// ends it.
//
// FatalError reaches the message box through the hook the controls layer
// installs (SetMessageBoxHook; ui/controls/message_box.h,
// InstallControlsHooks); the kernel itself does not know the controls.
#pragma once

#include <cstdint>
#include <string>

#include "ui/kernel/kernel_state.h"

namespace cardora::ui::kernel {

// VideoCheck's modes and results.
inline constexpr int16_t kVideoText = 0;
inline constexpr int16_t kVideo640x350 = 9;
inline constexpr int16_t kVideo640x480 = 12;
inline constexpr int16_t kVideoDone = 0;
inline constexpr int16_t kVideoNoSuchMode = 68;

inline constexpr char kEgaRequired[] =
    "This Application Requires a 256k EGA Video Card or Better, Program Aborted.";
inline constexpr char kVgaRequired[] =
    "This Application Requires a 256k VGA Video Card or Better, Program Aborted.";

// ToolkitInit's results.
inline constexpr int16_t kToolkitReady = 0;
inline constexpr int16_t kToolkitNoSettings = -1;  // the settings file exists but does not open

// The fatal error box.
inline constexpr char kFatalTitle[] = "UNRECOVERABLE ERROR!";
inline constexpr char kFatalLine[] = "Unrecoverable Error!";
inline constexpr char kFatalNumberPrefix[] = "ERROR: ";
inline constexpr int16_t kFatalBoxKind = 4;  // the error icon with an OK button

inline constexpr char kToolkitVersion[] = "1.00";

// Sets mode 0 (text), 9 (640x350) or 12 (640x480, 16 colours); clear -1
// clears the screen after the switch. Another mode returns 68 and changes
// nothing. Otherwise ScreenMode is 0 while the adapter's class is asked for
// (once in the program; the display answers 32, or 8 with CARDORA_ADAPTER=ega):
// mode 9 needs a class above 3 and below 34, or of 512 or more, mode 12 one
// above 15 and below 34, or of 512 or more. An adapter that cannot show the
// mode gets "This Application Requires a 256k EGA Video Card or Better,
// Program Aborted." (or "... VGA ...") on the current text screen (which
// reaches standard output), and the program ends (ToolkitEnd,
// program_end.h). After the switch ScreenMode is the mode
// (with ScreenMaxY 349 or 479 for a graphics mode) and the bit masks
// 1, 2, ..., 128 are filled. Returns 0.
int16_t VideoCheck(int16_t mode, int16_t clear);

// Starts the toolkit: the first mode of FatalError (the mouse reset, the
// arrow pointer shown), the settings (LocateSettingsFile and IniRead,
// configuration.h), the font file "QXSYS.FNT" from HomeDir (else from the
// program's data directory; a missing font file is no error) and the desktop
// (DeskTopShow) unless DeskTopcolr is -1. Returns 0, or -1 at once, with
// nothing drawn, when the settings file exists but cannot be opened.
int16_t ToolkitInit();

// Resets the mouse driver, selects the arrow pointer and shows it. With no
// error pending it returns the driver's answer to the reset (its button
// count, 0 without a mouse). With one (PendingError() not 0) it does not
// return: the palette goes back to the adapter's own and font 0 is selected
// (this port's drawing is always in plain screen pixels), a message box
// titled "UNRECOVERABLE ERROR!" shows "Unrecoverable Error!" and "ERROR: "
// followed by the number with its leading blank ("ERROR:  53"), with the
// error icon and an OK button; once it is closed the text mode is set and
// cleared, and the program ends (ToolkitEnd). Without a message box hook, or
// in the text mode, the title and the two lines are written to the text
// screen instead (and so to standard output at the end) and the program ends.
int16_t FatalError();

// "1.00".
std::string ToolkitVersion();

// FatalError's first mode alone: the mouse reset, the arrow pointer shown;
// the reset's answer.
int16_t PointerStart();

// Installs the message box that FatalError shows (the controls layer's); an
// empty hook removes it. KernelReset() removes it too.
void SetMessageBoxHook(MessageBoxHook hook);

}  // namespace cardora::ui::kernel
