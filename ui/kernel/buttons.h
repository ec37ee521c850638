// Push buttons: a bevelled face with a text and an optional icon that
// registers itself as a hot area and, when run, waits for the user. The
// arrow buttons of the scroll bars and the small controls (check box, radio
// mark, combo button) are built on it. Every setting comes from
// Kernel().button_params (ButtonParams, kernel_state.h).
//
// The face of a button at X, Y of Width x Height is the rectangle (X, Y) to
// (X + Width, Y + Height), edges included (so "OK" in the 8x14 font, with the
// default sizes 32 x 24, has a face of 33 x 25 pixels). It is drawn as:
//   1. filled with the face colour (Colour / 256 when Colour is positive,
//      else ButtonFace); FocusFrame -1: an outline 1 pixel outside in
//      Outlinecolr; Outline -1: an outline of the rectangle in Outlinecolr;
//   2. one pixel in: top and left edges White, bottom and right edges (from
//      1 pixel further in) ButtonShadow;
//   3. Icon -1: the icon IconFile at (X + IconDX, Y + IconDY) with IconAction
//      (IconFile trimmed; when no file of that name exists IconPath is put in
//      front; then the data directory is looked in; a missing icon shows none);
//   4. the text, centred (right of the icon when there is room, else under
//      it), HotKey underlined, black on the face colour or Colour;
//   5. the Bevel 3 pixels in (1 etched, 2 raised, 3 double raised);
//   and for Latch -1 the interior (2 pixels in) with its colours inverted.
// The press look: the interior moved 1 pixel right and down, the top and left
// inner edges in Outlinecolr, the bottom and right ones in the face colour
// (Latch -1: the interior put back un-inverted and the top-left edge
// doubled). The normal look puts the face back pixel for pixel.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/kernel/kernel_state.h"

namespace cardora::ui::kernel {

// Button's results are the controls' exit codes (kernel_state.h):
//   -2  pressed: a mouse press released on the face, or Space or Enter;
//    9  Tab: Focus moved to the next area (command -4);
//  -15  Shift+Tab: Focus moved back (command -5);
//   -3  Esc, Alt alone or a key without a character code (other than
//       Shift+Tab): the key in LastKey and the keyboard queue emptied; a
//       close request of the display ends the wait the same way, as Esc (27);
//   -4  a right click while RightButtonExit is -1 (MouseButtons set to 0);
//    0  a drawing or registering call; a click elsewhere that the hit test
//       took (another Focus, a window move, the close box) or that NextFocus
//       answered; with ReturnWhileHeld, a press held on the face or a click
//       that found nothing.
// Other characters are taken from the queue and dropped.
//
// Steps: the font FontNo is selected when another is current; Width and
// Height 0 take their defaults (and are written back); the rectangle, TabStop
// and Enabled go into the hot-area block. DrawButton draws the face,
// RegisterArea registers it (command -1), Enabled -1 / 0 sets the area's
// state (commands -8 / -9), ShowPressed (without RegisterArea) plays the
// keyboard press; any of the three returns 0 at once. Otherwise Button
// waits: Alt released first; with FocusFrame the face is drawn 1 pixel
// smaller inside a frame of its full size; with FocusRect a dotted rectangle
// (line style 52428) 3 pixels in marks the focus while no button is down. A
// left press on the face (edges included) is tracked: released on it gives
// -2 (a latching button switches Latch between -1 and -2 and is drawn in its
// new state), dragged off it goes back to waiting; with ReturnWhileHeld a
// held press returns 0 at once and the next call goes on tracking it
// (ButtonPressed -1). A left press off the face: NextFocus > 0 returns 0,
// otherwise the hit test runs. A keyboard press shows the press look, waits
// 5 ticks and shows the normal look.
// At the end: NextFocus > 0 sets Focus to it (command -11) after -2 or a
// click off the face; the focus rectangle is taken away (the bevel drawn
// again); with FocusFrame the face is drawn again at full size; the block is
// reset (ButtonParamsAfterCall) unless KeepParams is -1 (then set to 0);
// RightButtonExit = 0.
int16_t Button(std::string_view text);

// Draws the face per ButtonParams (DrawButton -1); with ShowPressed plays the
// keyboard press; with a press under way on this face tracks it. Returns -2
// when a tracked press was released on the face, else 0. Sizes of 0 take
// their defaults. The block is not reset.
int16_t ButtonDraw(std::string_view text);

// The four arrow buttons: 19 x 19 pixels at x, y with the icon QXDNARW.ICN,
// QXLFARW.ICN, QXRTARW.ICN or QXUPARW.ICN from IconPath at (5, 5), an
// outline, no bevel, no focus rectangle. mode -1 draws the button; any other
// mode tracks a press that the caller found on it, as ReturnWhileHeld does:
// each call returns at once while the press is held, the face showing the
// press look until the release or until the pointer leaves it. They return
// 0 (the scroll bars do their own hit testing) and leave ButtonParams as
// the caller had it.
inline constexpr char kArrowDownIcon[] = "QXDNARW.ICN";
inline constexpr char kArrowLeftIcon[] = "QXLFARW.ICN";
inline constexpr char kArrowRightIcon[] = "QXRTARW.ICN";
inline constexpr char kArrowUpIcon[] = "QXUPARW.ICN";
inline constexpr int kArrowButtonSize = 19;
int16_t ArrowButtonDown(int x, int y, int16_t mode);
int16_t ArrowButtonLeft(int x, int y, int16_t mode);
int16_t ArrowButtonRight(int x, int y, int16_t mode);
int16_t ArrowButtonUp(int x, int y, int16_t mode);

// --- building blocks for the controls built on the button ---------------

// A face on the screen, as ButtonParams and the text give it.
struct ButtonFace {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int32_t face_colour = 0;
  int16_t latch = 0;
};

// The face of the block (sizes of 0 taken as their defaults for the text).
ButtonFace ButtonFaceOf(const ButtonParams& params, std::string_view text);

// Draws the face (steps 1-5 above) with the block's settings.
void ButtonFaceDraw(const ButtonParams& params, const ButtonFace& face, std::string_view text);

// What tracking a press found.
enum class PressOutcome {
  kReleasedOnFace,  // the button came up on the face (-2)
  kLeftFace,        // the pointer left the face (or a close request): normal look again
  kHeld,            // return_while_held: still held on the face, press look kept
};
// Tracks a left press on the face: shows the press look (unless this face's
// press is already under way), then polls until the button comes up or the
// pointer leaves; with return_while_held it returns after one look at the
// mouse. A release on a latching face switches params.Latch and draws the
// face in its new state.
PressOutcome ButtonTrackPress(ButtonParams& params, const ButtonFace& face, std::string_view text,
                              bool return_while_held);

}  // namespace cardora::ui::kernel
