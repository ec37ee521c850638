// Windows: stacked rectangles with an optional border, title bar and close
// box. Only the top window is active (drawn in the active colours, taking
// the input); opening a window saves the screen under it and closing puts
// that screen back, so the windows below are never redrawn. A window is not
// kept as an object: the caller draws its contents after WinOpen and again
// whenever it opens the window anew (after a move).
//
// Geometry, with b = Borderwid when the window has a border (BorderStyle 0)
// and 0 otherwise (WindowGeometry below computes it):
//   title area        (Left + b + 1, Top + b + 1) to (Right - b - 1, Top + b + 19),
//                     the title always in font 1 (8x14);
//   line under title  y = Top + b + 20, from Left + b + 1 to Right - b - 1;
//   client area       (Left + b + 1, Top + b + 20) to (Right - b - 1, Bottom - b - 1);
//   close box         16 x 16 at (Left + b + 2, Top + b + 2).
// A border of width b takes the columns Left .. Left + b (outline, strip,
// inner outline) and the same on the other sides.
//
// Moving a window (the protocol between the kernel and its callers): a
// finished title-bar drag makes the hit test (hot_areas.h) report -2 with
// Focus 0 and the new rectangle in MovedLeft..MovedBottom of the hot-area
// block. The caller pops the window's level with WinStack (the screen under
// the old place comes back), puts the new rectangle into WinParams, opens the
// window again and draws its contents. A close-box press is reported as -2
// with Focus -1; the caller then closes the window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/kernel/kernel_state.h"

namespace cardora::ui::kernel {

// WinOpen's results.
inline constexpr int16_t kWinOpened = 0;
inline constexpr int16_t kWinOverflow = 6;  // 7 windows are open; nothing was opened

// WinStack modes.
inline constexpr int16_t kWinPush = 0;
inline constexpr int16_t kWinPop = -1;

// WinTitleBar states.
inline constexpr int16_t kTitleActive = 0;
inline constexpr int16_t kTitleInactive = -1;
inline constexpr int16_t kTitleTextOnly = -2;

// WinCloseBox: the mode that draws it, and the tracking results.
inline constexpr int16_t kCloseBoxDraw = -1;
inline constexpr int16_t kCloseBoxReleasedInside = -2;
inline constexpr int16_t kCloseBoxLeft = -1;
inline constexpr int16_t kCloseBoxNotInside = 0;

// WinDragOutline's results.
inline constexpr int16_t kDragAccepted = 13;
inline constexpr int16_t kDragCancelled = 27;

// The title shown for a window opened with an empty one (it is not stored).
inline constexpr char kNoTitle[] = "NO Title";
// The outline of a window drag: this colour, drawn with XOR.
inline constexpr int32_t kDragOutlineColour = 11;

// The texts of the overflow box.
inline constexpr char kOverflowTitle[] = "Screen Overflow ERROR!";
OverflowBoxText OverflowBoxTexts();

// The parts of a window, from its rectangle and flags.
struct WindowGeometry {
  int border = 0;  // b
  int title_left = 0, title_top = 0, title_right = 0, title_bottom = 0;
  int title_line_y = 0;  // the line under the title bar
  int client_left = 0, client_top = 0, client_right = 0, client_bottom = 0;
  int close_box_x = 0, close_box_y = 0;
};
WindowGeometry WindowGeometryOf(int left, int top, int right, int bottom, int16_t border_style);
WindowGeometry WindowGeometryOf(const WinTableEntry& entry);

// Opens a window from WinParams: saves the screen under its rectangle (with
// the window below redrawn as inactive first), draws the client area, the
// border and the active title bar ("NO Title" for an empty title), and
// records it in WinTable at the new level. Then resets WinParams (all but
// the rectangle) unless KeepParams is -1, which is set back to 0.
// Returns 0; 6 when 7 windows are open: the overflow box (OverflowBoxHook of
// the controls layer) is shown once, or nothing when no hook is installed,
// and nothing is opened.
int16_t WinOpen();

// Closes the top window (WinStack pop); WinParams.TitleAlign = 0 unless
// KeepParams is -1. Returns 0.
int16_t WinClose();

// mode 0 pushes a level for the rectangle: unless SkipActivation, the top
// window is redrawn as inactive (border in InActBordercolr, title bar state
// -1 with its stored title); WinCount + 1; the old top's SavedFocus = Focus;
// SkipActivation = 0; the screen under the rectangle is saved. mode -1 pops
// one: the last saved screen goes back where it was taken (whatever
// rectangle is passed), the top window's hot areas are dropped, WinCount - 1
// (not below 0), the run of the new top window is found and its SavedFocus
// becomes Focus; unless SkipActivation it is redrawn as active. mode is set
// back to 0. Levels must pair: the last pushed is the first popped.
void WinStack(int left, int top, int right, int bottom, int16_t& mode);
inline void WinStack(int left, int top, int right, int bottom, int16_t&& mode) {
  WinStack(left, top, right, bottom, mode);
}

// Draws the title bar of the window at level WinCount (nothing when it has
// none) for the rectangle: state 0 active, -1 inactive, -2 only the coloured
// part and the text, drawn as active, and the trimmed text stored as the
// window's title. Alignment and flags come from the WinTable entry. A text
// wider than the coloured part is cut. The font is font 1 while the text is
// drawn; the previous font is selected again. WinParams.TitleAlign = 0
// unless KeepParams is -1.
void WinTitleBar(int left, int top, int right, int bottom, int16_t state, std::string_view title);

// A border: the outline of the rectangle in Outlinecolr, strips of `width`
// pixels from it inwards in `colour`, an outline at the strips' inner edge
// (width pixels in) in Outlinecolr and, for a positive width, eight corner
// marks across the strips at width + 20 from each corner. A negative width
// draws no corner marks and is made positive in the caller's variable; 0
// draws only the outline.
void WinFrame(int left, int top, int right, int bottom, int16_t& width, int32_t colour);
inline void WinFrame(int left, int top, int right, int bottom, int16_t&& width, int32_t colour) {
  WinFrame(left, top, right, bottom, width, colour);
}

// The close box at x, y (16 x 16). mode -1 draws it (and mode becomes 0).
// Otherwise tracks a press: when the pointer is not in the box, 0 at once;
// else the box is drawn pressed until the buttons come up or the pointer
// leaves, then drawn normal: -2 released inside, -1 left.
int16_t WinCloseBox(int x, int y, int16_t& mode);
inline int16_t WinCloseBox(int x, int y, int16_t&& mode) {
  return WinCloseBox(x, y, mode);
}

// Fills (left + 1, top + 20) to (right - 1, bottom - 1) with Workspacecolr
// and returns that colour in `colour`.
void WinClearClient(int left, int top, int right, int bottom, int32_t& colour);

// Moves an outline of the rectangle (XOR, colour 11) with the mouse; the
// pointer is held in a range that keeps the outline on the screen.
// MoveSizeCheck 0: the outline follows while the button is held and the
// release accepts. -1: after the button comes up the outline follows until
// a left click or Enter (accept) or a right click or Esc (cancel); the click
// that ends it is waited out. On accept Left goes to a multiple of 8 (down
// for a remainder of 0-4, up for 5-7; where that would push Right past the
// screen's edge, to the last multiple of 8 that fits), the size is kept, the
// new rectangle is written into the four arguments, SkipActivation = -1 and
// the result is 13. A cancel (or a close request) gives 27 and changes
// nothing. The outline leaves no trace; the pointer range is the whole
// screen again afterwards.
int16_t WinDragOutline(int16_t& left, int16_t& top, int16_t& right, int16_t& bottom);

// What the settings reader does last (configuration.h, IniRead): WinTable
// entry 0 = the whole screen and the hot-area block in its idle state (all
// fields at their defaults, WinCount kept).
void WindowSetupAfterSettings();

// Installs the box that WinOpen shows when 7 windows are open (the controls
// layer's message box); an empty hook removes it.
void SetOverflowBoxHook(OverflowBoxHook hook);

}  // namespace cardora::ui::kernel
