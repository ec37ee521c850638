// The small controls built on the push button (buttons.h) and its block
// Kernel().button_params (ButtonParams, kernel_state.h): the check box with
// its round variant, the radio mark; the drop-down button of a combo box;
// and the progress bar, a plain drawing routine. The combo box itself, which
// joins an entry field to its drop-down list, lives with them in the
// controls layer (ui/controls/combo_box.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/kernel/kernel_state.h"

namespace cardora::ui::kernel {

// The check mark drawn in a marked box, by the box's Bevel: 0 a tick of five
// lines (the last in DarkGrey), 1 and 2 a filled square, 3 a cross.
inline constexpr int16_t kCheckMarkTick = 0;
inline constexpr int16_t kCheckMarkSquare = 2;
inline constexpr int16_t kCheckMarkCross = 3;

// BoxKind of a check box.
inline constexpr int16_t kBoxSquare = 0;
inline constexpr int16_t kBoxRadio = 1;

// The box is 13 x 13 pixels at X, Y: (X, Y) to (X + 13, Y + 13), edges
// included, and that is its hot area; a radio mark is a circle of radius 7
// centred at (X + 7, Y + 7), and a press on it counts inside the 15 x 15
// square (X, Y) to (X + 14, Y + 14).
inline constexpr int kCheckBoxSize = 13;
inline constexpr int kRadioMarkSize = 14;

// A check box (BoxKind 0) or a radio mark (BoxKind 1) with a label, over
// ButtonParams:
//   colours   the label in ActDialogBoxtextcolr and the box's face in
//             ButtonFace when Colour is 0 or less, else Colour % 256 on
//             Colour / 256;
//   label     drawn transparent at text column X / CharWidth + 4 (to the
//             nearest), y = Y + ((Height - CharHeight) / 2 + 1) to the
//             nearest, where a Height of 0 counts as the box's 13; HotKey
//             underlined. L = label length x CharWidth + CharHeight;
//   Outline   -1: an outline (X - 4, Y - 4) to (X + L + 12, Y + 18) in
//             Outlinecolr (and the square box's face is outlined as a
//             button face with Outline is);
//   FrameStyle -1 sunken / -2 raised: lines from (X - 5, Y - 5) to
//             (X + L + 13, Y + 19), top and left DarkGrey and bottom and
//             right White (-1), or the reverse (-2);
//   mark      in ChkBoxcolr when Marked is -1, drawn over in the face colour
//             when it is 0 (the square box: the style of its Bevel, above;
//             the radio mark: a dot of radius 3 at the centre).
// A drawing call (any of DrawButton, RegisterArea, ShowPressed -1) draws the
// box, the label, the outline, the frame and the mark (DrawButton), registers
// (X, Y) to (X + 13, Y + 13) with tab stop TabStop and state Enabled and
// enables or disables it (RegisterArea), draws the mark as Marked has it
// (ShowPressed), and returns 0.
//
// Otherwise the box waits for the user (Alt released first; with FocusRect a
// dotted rectangle (X - 3, Y - 3) to (X + L + 11, Y + 17) in Outlinecolr):
//   -2  a left press on the box released on it (the square box shows the
//       press look of a button meanwhile): Marked switches, unless NoUncheck
//       is -1 and the box is marked, and the mark is drawn again;
//   -3  Space: the same switch (LastKey 32); Esc, Enter or a key without a
//       character code: nothing switches, the key in LastKey and the
//       keyboard queue emptied; a close request of the display counts as Esc;
//    0  Tab / Shift+Tab: Focus moved to the next / previous area (commands
//       -4 / -5, LastKey 9 / -15); a left press elsewhere that the hot-area
//       hit test gave to another area (or a window move or the close box);
//   -4  a right click while RightButtonExit is -1.
// Other characters are taken from the queue and dropped; a press on nothing
// is waited out.
// On the way out the focus rectangle is drawn over in the top window's client
// colour, RightButtonExit is 0 and the block is reset as Button resets it
// (NoUncheck and FrameStyle to 0 too) unless KeepParams is -1 (then 0) --
// except for Marked, which keeps the box's state, so that the caller can read
// what the user chose and pass it to the next call.
int16_t CheckBox(std::string_view label);

// The same as CheckBox with BoxKind 1. The radio mark is drawn as a circle
// of radius 6 at the centre filled with the face colour, arcs of radius 5
// from 60 to 200 degrees in White and from 240 to 340 degrees in LightGrey,
// an outline circle of radius 7 in Outlinecolr, and the dot.
int16_t RadioMark(std::string_view label);

// The drop-down button of a combo box: 19 x 20 at x, y (the face (x, y) to
// (x + 19, y + 20)) with the icon QXCMB.ICN while Enabled is -1 and
// QXCMBR.ICN when it is 0, an outline and no bevel, not a tab stop, and
// NextFocus = Focus - 1 (a click elsewhere gives the focus back to the
// field before it). mode -1 draws the button and registers its hot area;
// with FrameStyle -1 (the combo's field has a sunken frame and the button
// touches it) it also draws three edge lines that join the field's frame:
// (x - 1, y - 1) to (x + 20, y - 1) in DarkGrey, (x + 20, y) to (x + 20,
// y + 20) and (x - 1, y + 21) to (x + 20, y + 21) in White. Returns 0.
// Any other mode runs the button (Button): when it is pressed the result is
// -2 and Focus is one more than NextFocus (the button's own); other results
// are Button's. The block is reset as Button resets it.
inline constexpr char kComboIcon[] = "QXCMB.ICN";
inline constexpr char kComboDisabledIcon[] = "QXCMBR.ICN";
inline constexpr int kComboButtonWidth = 19;
inline constexpr int kComboButtonHeight = 20;
int16_t ComboButton(int x, int y, int16_t mode);

// What ProgressBar returns.
inline constexpr int16_t kProgressDrawn = 0;
inline constexpr int16_t kProgressNoTotal = 11;
inline constexpr int kProgressBarHeight = 28;

// A progress bar at x, y, width pixels wide and 28 high: p = done / total x
// 100 to the nearest integer (100 when done equals total). The part from
// x + width x p / 100 to x + width is filled in barColour / 256, then x to
// there in barColour % 256 (the filled part is kept within the bar when p
// lies outside 0..100); frame -1: an outline (x - 1, y - 1) to
// (x + width + 1, y + 29) in Outlinecolr. The text p followed by "%" at
// (x + width / 2 - 8, y + 7), transparent, in textColour / 256 while p is at
// most 50, else in textColour % 256. Returns 0, or 11 and draws nothing when
// total is 0.
int16_t ProgressBar(int x, int y, int width, float done, float total, int32_t barColour,
                    int32_t textColour, int16_t frame);

}  // namespace cardora::ui::kernel
