// The toolkit's two modal dialogs: MessageBox (a few lines of text, an
// optional icon, one or two push buttons) and ErrorBox (an error's message,
// number and place, with an OK button). Each opens a window of its own
// (WinOpen), runs its buttons through Button and the hot-area focus of the
// kernel, and closes the window before it returns, so the screen is as it
// was. A box dragged by its title bar is drawn again, complete, at the new
// place and goes on waiting.
//
// InstallControlsHooks gives the kernel what it shows through the controls
// layer: the box of WinOpen when too many windows are open, and the fatal
// error's box.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace cardora::ui::controls {

// What the boxes return.
inline constexpr int16_t kBoxFirst = 13;      // the first button, or Enter on either
inline constexpr int16_t kBoxSecond = 27;     // the second button, or Esc
inline constexpr int16_t kBoxClosed = -1;     // the close box of the window
inline constexpr int16_t kErrorBoxDone = 27;  // ErrorBox: OK, Enter or Esc

// The kinds of MessageBox: the icon file (looked for under IconPath) and the
// buttons. Kind -1..-6 has the buttons of 1..6 with the icon named in
// lines(0); any other kind counts as 1.
struct MessageBoxKind {
  const char* icon;    // nullptr: none
  const char* first;   // the first button's text
  const char* second;  // the second's; nullptr: one button only
};
inline constexpr std::array<MessageBoxKind, 7> kMessageBoxKinds = {{
    {nullptr, nullptr, nullptr},  // (0 counts as 1)
    {"QXINFO.ICN", "OK", nullptr},
    {"QXWARN.ICN", "OK", nullptr},
    {"QXSTOP.ICN", "Retry", "Cancel"},
    {"QXEROR.ICN", "OK", nullptr},
    {nullptr, "OK", "Cancel"},
    {nullptr, "Yes", "No"},
}};

inline constexpr char kMessageBoxTitle[] = "Message Box";  // for an empty title
inline constexpr char kErrorBoxTitle[] = "Error Message Box";

// The message box's window and its parts (screen pixels, edges included).
inline constexpr int kMessageBoxLeft = 104;
inline constexpr int kMessageBoxTop = 164;
inline constexpr int kMessageBoxRight = 536;
inline constexpr int kMessageBoxBottom = 320;
inline constexpr int kBoxIconDX = 20;  // the icon at (Left + 20, Top + 40)
inline constexpr int kBoxIconDY = 40;
inline constexpr int kBoxTextDY = 32;       // the first line's top at Top + 32
inline constexpr int kBoxTextBand = 60;     // a line is drawn while the lines above take <= 60 rows
inline constexpr int kBoxIconColumns = 12;  // text column Left / 8 + 12 beside an icon
inline constexpr int kBoxPlainColumns = 3;  // Left / 8 + 3 without one
inline constexpr std::size_t kBoxIconLineLength = 42;   // lines cut to 42 characters beside an icon
inline constexpr std::size_t kBoxPlainLineLength = 54;  // and to 54 without one
inline constexpr int kBoxButtonWidth = 76;
inline constexpr int kBoxFirstButtonDX = 28;    // buttons at (Left + 28, Top + 116)
inline constexpr int kBoxSecondButtonDX = 132;  // and (Left + 132, Top + 116)
inline constexpr int kBoxButtonDY = 116;

// The error box's window.
inline constexpr int kErrorBoxLeft = 128;
inline constexpr int kErrorBoxTop = 155;
inline constexpr int kErrorBoxRight = 528;
inline constexpr int kErrorBoxBottom = 310;
inline constexpr std::size_t kErrorBoxFieldLength = 38;  // message and position, padded or cut
inline constexpr int32_t kErrorTextColour = 4;           // red, or black on a red background

// Shows lines(1..) (lines(0) names the icon of a negative kind), line i in
// font fonts(i) (font 1 past the end of fonts), in a window titled `title`
// (blanks and NULs around it removed; empty: "Message Box"; the cleaned title
// is written back) with the buttons of `kind`, and waits for the user:
//   13  the first button, or Enter on either button;
//   27  the second button, or Esc (also a close request of the display);
//   -1  the window's close box.
// The window is (104, 164) to (536, 320) with the title bar, close box and
// border of WinOpen; while it is open the scheme's ActDialogBoxcolr and
// ActDialogBoxtextcolr are white (15) and black (0). The icon lies at
// (Left + 20, Top + 40) (a missing file shows none). The lines start at
// y = Top + 32, each the height of its font below the one before; a line is
// drawn only while the lines above it take at most 60 rows (four lines of the
// 16-row font, eight of the 8-row one); beside an icon they start at text
// column Left / 8 + 12 and are cut to 42 characters, without one at
// Left / 8 + 3 and cut to 54; they are drawn transparent in black, and what
// would pass the window's client area is not drawn. The buttons are 76 pixels
// wide at (Left + 28, Top + 116) and (Left + 132, Top + 116). Tab and
// Shift+Tab move between them.
// Afterwards lines and fonts hold one empty element 0, kind is 1, and the
// font, the dialog colours and the button block are as before the call.
// When WinOpen cannot open the window (seven windows are open and this is not
// the overflow box itself) nothing is shown and the result is 27.
int16_t MessageBox(std::vector<std::string>& lines, std::vector<int16_t>& fonts, std::string& title,
                   int16_t& kind);

// Shows the error box titled "Error Message Box": "Message: " and the message
// (the standard text of `code` when the message is blank, error_texts.h),
// "Code:    " and the code in decimal, and "Postion: " and the position when
// the position is not blank, in red on ActDialogBoxcolr (black when that is
// red), with one OK button. message and position are padded with blanks or
// cut to 38 characters in the caller's variables. The mouse is reset and
// shows the arrow (PointerStart, ui/kernel/toolkit_start.h); the keyboard is emptied before and
// after; the palette is the adapter's own while the box is shown and the caller's again afterwards.
// The window is (128, 155) to (528, 310) with a one-pixel outline for its
// border, the lines at text column (Left + 14) / 8 + 1 rounded (19) and
// y = Top + 30, + 50, + 70, the button at (Left + 28, Top + 116).
// Returns 27 (OK, Enter or Esc) or -1 (the close box). The font is restored.
int16_t ErrorBox(int16_t& code, std::string& message, std::string& position);

// Installs the controls layer's hooks in the kernel: the box that WinOpen
// shows when seven windows are open (a message box of kind 0 titled
// "Screen Overflow ERROR!" with its three lines in font 1, at window level
// 8), and MessageBox as the box of FatalError (ui/kernel/toolkit_start.h).
// A program calls it once before ToolkitInit. The kernel's reset removes
// them: call it again after KernelReset.
void InstallControlsHooks();

}  // namespace cardora::ui::controls
