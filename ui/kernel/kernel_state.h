// The window kernel's whole state, in one place: the window parameter block
// and table, the hot-area block and table, the button parameter block, the
// switches that several controls share and the hooks that the controls layer
// installs. One instance for the program (Kernel()); KernelReset() puts every
// field back to the default written here, in the structs.
//
// Conventions of the kernel (they hold for every routine of ui/kernel):
//   - booleans are 16-bit: -1 true, 0 false;
//   - coordinates are screen pixels, rectangles include both edges;
//   - colours are 32-bit: 0-15, or for text foreground + 256 x background;
//   - time is counted in clock ticks (18.2 a second);
//   - a parameter block is filled by the caller, read by the routine and reset
//     by it to the defaults below unless its KeepParams is -1 (then it is kept
//     for that one call and KeepParams goes back to 0).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cardora::ui::kernel {

inline constexpr int16_t kTrue = -1;
inline constexpr int16_t kFalse = 0;

// Exit codes shared by the controls.
inline constexpr int16_t kExitTab = 9;          // focus moved to the next hot area
inline constexpr int16_t kExitShiftTab = -15;   // focus moved back
inline constexpr int16_t kExitKey = -3;         // a key the control does not handle (LastKey)
inline constexpr int16_t kExitPressed = -2;     // a pressed button, or a click taken elsewhere
inline constexpr int16_t kExitRightClick = -4;  // right click while RightButtonExit is -1
inline constexpr int16_t kExitNone = 0;

// ---------------------------------------------------------------------------
// Windows

// At most 7 windows are open at a time; level 8 is kept for the box that
// reports the overflow. Level 0 is the whole screen.
inline constexpr int16_t kMaxWindows = 7;
inline constexpr int16_t kOverflowLevel = 8;
inline constexpr std::size_t kWinTableEntries = 9;  // levels 0..8
inline constexpr std::size_t kTitleLength = 60;     // WinParams.Title is cut to this

// What the caller fills before WinOpen. Reset after WinOpen (everything but
// the rectangle) unless KeepParams is -1.
struct WinParams {
  int16_t Left = 0;  // the outer rectangle, edges included
  int16_t Top = 0;
  int16_t Right = 0;
  int16_t Bottom = 0;
  // 0: an outline about the coloured title area, and title-bar drags move
  // the window; -1: a line under the title bar instead, no drags.
  int16_t TitleStyle = 0;
  int16_t NoCloseBox = 0;   // 0: close box at the left of the title bar; else none
  int16_t NoTitleBar = 0;   // 0: title bar; any other value: none
  int16_t BorderStyle = 0;  // 0: border of Borderwid pixels; -1: one-pixel outline; else none
  int32_t BackColour = 0;   // client background; 0 or less: ActDialogBoxcolr
  int16_t Kind = 0;         // 0: plain client area; -1, -2: raised panel in PanelColour
  int16_t TitleAlign = 0;   // -1 left, 0 centred, > 0 pixels from the title area's left
  std::string Title;        // first 60 characters used, blanks and NULs trimmed
  int16_t KeepParams = 0;
  std::array<int16_t, 6> Reserved{};  // cleared by WinOpen, without effect
};

// One open window level, as WinOpen recorded it.
struct WinTableEntry {
  int16_t Left = 0;
  int16_t Top = 0;
  int16_t Right = 0;
  int16_t Bottom = 0;
  int16_t TitleStyle = 0;
  int16_t NoCloseBox = 0;
  int16_t NoTitleBar = 0;
  int16_t BorderStyle = 0;
  int16_t TitleAlign = 0;
  std::string Title;         // trimmed; an empty title stays empty
  int32_t ClientColour = 0;  // background of the client area
  // Focus of the hot-area block when the next window was opened over this one.
  int16_t SavedFocus = 0;
};

// Entry 0: the whole screen (all coordinates 0, no title bar, no close box,
// no border).
WinTableEntry WholeScreenEntry();

// ---------------------------------------------------------------------------
// Hot areas

inline constexpr int16_t kHotAreaSlots = 255;  // slots 1..255

// Hot-area states (column State, and Tag1 of the block).
inline constexpr int16_t kAreaEnabled = -1;
inline constexpr int16_t kAreaDisabled = 0;
inline constexpr int16_t kAreaClickOnly = -2;  // clickable, skipped by Tab moves

// The parameter block of HotAreas (hot_areas.h).
struct HotAreaBlock {
  int16_t Left = 0;  // rectangle of the area a command is about
  int16_t Top = 0;
  int16_t Right = 0;
  int16_t Bottom = 0;
  int16_t NewLeft = 0;  // new rectangle for command -10
  int16_t NewTop = 0;
  int16_t NewRight = 0;
  int16_t NewBottom = 0;
  int16_t Tag2 = -1;  // tab stop of a new area (-1: takes part in Tab moves)
  int16_t Tag1 = -1;  // state of a new area: -1 enabled, 0 disabled, -2 click only
  int16_t Command = 0;
  int16_t AreaId = 0;    // slot of the last registered area, or the slot to fetch
  int16_t WinCount = 0;  // open windows = level of the top window
  // Position of the focused area in the top window's run, from 1; 0 after a
  // window move, -1 after a close-box press.
  int16_t Focus = 0;
  int16_t PrevFocus = 0;  // Focus as it was when HotAreas was last entered
  int16_t MouseX = 0;     // last mouse state read by the kernel
  int16_t MouseY = 0;
  int16_t MouseButtons = 0;  // bit 0 left, bit 1 right, bit 2 middle
  int16_t MovedLeft = 0;     // the new window rectangle after a title-bar drag
  int16_t MovedTop = 0;
  int16_t MovedRight = 0;
  int16_t MovedBottom = 0;
};

// One slot of the table; free when Left and Right are both 0.
struct HotAreaSlot {
  int16_t Left = 0;
  int16_t Top = 0;
  int16_t Right = 0;
  int16_t Bottom = 0;
  int16_t Level = 0;    // window level the area belongs to
  int16_t Slot = 0;     // its own slot number
  int16_t State = 0;    // as Tag1
  int16_t TabStop = 0;  // as Tag2

  bool IsFree() const { return Left == 0 && Right == 0; }
};

struct HotAreaTable {
  // Index 0 is unused; slots 1..255.
  std::array<HotAreaSlot, kHotAreaSlots + 1> Slots{};
  // The top window's run of consecutive slots (command -6); 0, 0 = none known.
  int16_t RunFirst = 0;
  int16_t RunLast = 0;
  // Set by the first registration of all (which sets Focus to 1).
  bool Created = false;
};

// ---------------------------------------------------------------------------
// Buttons

// The parameter block of Button and the controls built on it. The comment
// gives the value the block gets back after a call ("kept": left as the call
// found it).
struct ButtonParams {
  int16_t DrawButton = 0;       // -1: draw the face and return; reset 0
  int16_t RegisterArea = 0;     // -1: register the hot area and return; reset 0
  int16_t ShowPressed = 0;      // -1: play the keyboard press look; reset 0
  int16_t KeepParams = 0;       // -1: keep the block for one call; 0 after use
  int16_t TabStop = -1;         // Tag2 of the hot area; reset -1
  int16_t Enabled = -1;         // -1 enabled, 0 disabled; reset -1
  int16_t FocusRect = -1;       // -1: dotted rectangle 3 pixels in while waiting; reset -1
  int16_t ReturnWhileHeld = 0;  // -1: return at once while a press is held; reset 0
  int16_t X = 0;                // top-left corner; kept
  int16_t Y = 0;
  int16_t Latch = 0;       // 0 ordinary; -1 / -2 the two states of a latching button; kept
  int16_t Height = 0;      // 0: CharHeight + 10; reset 0
  int16_t Width = 0;       // 0: (length of the text + 2) x CharWidth; reset 0
  int16_t Bevel = 2;       // 0 none, 1 etched, 2 raised, 3 double raised; reset 2
  int16_t FocusFrame = 0;  // -1: drawn 1 pixel smaller inside an outline while waiting; reset 0
  int32_t Colour = 0;      // text + 256 x face; 0 or less: black on ButtonFace; reset 0
  int16_t Marked = 0;      // check box state; reset 0
  int16_t Outline = 0;     // -1: one-pixel outline about the face; kept
  int16_t FontNo = 0;      // font of the text, selected on entry; kept
  int16_t FrameStyle = 0;  // check box frame: -1 sunken, -2 raised; reset 0
  int16_t NextFocus = 0;   // > 0: Focus after a press or a click outside; reset 0
  int16_t BoxKind = 0;     // check box: 0 square, 1 radio mark; reset 0
  int16_t HotKey = 0;      // underlined character of the text (1-based), 0 none; kept
  int16_t Icon = 0;        // -1: draw IconFile on the face; reset 0
  int16_t IconDX = 0;      // icon offset from X, Y; reset 0
  int16_t IconDY = 0;
  int16_t IconAction = 0;  // 0 PSET, 1 PRESET, 2 AND, 3 OR, 4 XOR; reset 0
  std::string IconFile;    // trimmed, not cut (a path of any length); IconPath put in front
                           // when no such file exists; reset blank
  int16_t NoUncheck = 0;   // -1: a marked check box is not cleared by a press; reset 0
};

// The block after a call: the reset values above, with the kept fields of
// `used` (X, Y, Latch, Outline, FontNo, HotKey).
ButtonParams ButtonParamsAfterCall(const ButtonParams& used);

// A press on a face that is being tracked across calls (ReturnWhileHeld):
// which face, and the face's interior as it was before the press look.
struct PressUnderWay {
  int16_t Left = 0;
  int16_t Top = 0;
  int16_t Right = 0;
  int16_t Bottom = 0;
  int16_t Latch = 0;
  int32_t FaceColour = 0;
  std::vector<uint8_t> Interior;  // block image, 2 pixels in
};

// ---------------------------------------------------------------------------
// Hooks of the controls layer

// The texts of the box that reports a window overflow.
struct OverflowBoxText {
  std::string Title;
  std::vector<std::string> Lines;
};
// Shows a message box of kind 0 with the title and the lines, all lines in
// font 1, and returns once the user has closed it. The box opens as window
// level 8.
using OverflowBoxHook = std::function<void(const OverflowBoxText&)>;

// A message box that the kernel asks the controls layer for (the fatal
// error's box): the title, lines(1..) with fonts(i) the font of line i
// (lines(0) names the icon of a negative kind), and the kind (1..6, as the
// message box knows them).
struct MessageBoxRequest {
  std::string Title;
  std::vector<std::string> Lines;
  std::vector<int16_t> Fonts;
  int16_t Kind = 1;
};
// Shows the box and returns the user's answer (13 the first button or
// Enter, 27 the second or Esc, -1 the close box).
using MessageBoxHook = std::function<int16_t(MessageBoxRequest&)>;

// ---------------------------------------------------------------------------
// The state

struct KernelState {
  WinParams win_params;
  // Entries 0..8 by window level; entry 0 is the whole screen.
  std::array<WinTableEntry, kWinTableEntries> win_table{WholeScreenEntry()};
  // -1 after a finished window move: the next pop and push do not redraw the
  // window below (the push clears it).
  int16_t SkipActivation = 0;
  // Set while the overflow box is on the screen, so that it may open level 8.
  bool OverflowBoxShown = false;

  HotAreaBlock hot_area_block;
  HotAreaTable hot_area_table;

  ButtonParams button_params;
  // -1 while a press on a face is tracked across calls.
  int16_t ButtonPressed = 0;
  PressUnderWay press;

  // Switches read by several controls.
  int16_t HitTestOff = 0;       // non-zero: the hit test (command -2) does nothing
  int16_t RightButtonExit = 0;  // -1: a right click ends the running control with -4
  // The key that ended the last control: its character code, the negative
  // scan code of a key without one, -1 for Alt alone, 0 none.
  int16_t LastKey = 0;

  // DoubleClickTest: the tick of the release that may begin a double click.
  bool DoubleClickArmed = false;
  int32_t DoubleClickStart = 0;

  // Start-up (toolkit_start.h): the adapter's class, asked once (-1: not
  // yet), and the bit masks 1, 2, 4, ..., 128 of the pixels of a byte, filled
  // when VideoCheck sets a mode.
  int32_t AdapterClass = -1;
  std::array<uint8_t, 8> BitMasks{};

  // The number of the error the error trap took (error_trap.h); 0: none.
  int16_t PendingError = 0;

  // Installed by the controls layer; empty until then.
  OverflowBoxHook overflow_box;
  MessageBoxHook message_box;
};

// The one instance.
KernelState& Kernel();

// Every field of the kernel back to its default, hooks included (the controls
// layer installs its hooks again when it starts). A press under way is
// forgotten, not drawn back.
void KernelReset();

}  // namespace cardora::ui::kernel
