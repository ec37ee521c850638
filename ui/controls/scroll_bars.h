// Stand-alone scroll bars: the user sets a value between Min and Max with the
// arrow buttons, the track and the keyboard. HScrollBar and VScrollBar are
// one control turned by a quarter: what is said below of the horizontal bar
// holds for the vertical one with x and y, Width and Height, Left / Right
// and Up / Down swapped. Settings come from Controls().scroll_params
// (ScrollParams, controls_state.h).
//
// Geometry of the horizontal bar (the hot area is (Left, Top) to
// (Left + Width, Top + 19)):
//   arrow buttons  19 x 19: ArrowButtonLeft at (Left, Top), ArrowButtonRight
//                  at (Left + Width - 19, Top);
//   track          outlined in Outlinecolr from x = Left + 19 to
//                  Left + Width - 20, rows Top .. Top + 18, filled with
//                  Scrollbarcolr; the thumb moves over its Width - 40 pixels
//                  from x = Left + 20;
//   thumb          a raised box (DrawBevelBox) of (Width - 40) / (Max /
//                  PageSize) pixels to the nearest integer, at least 8 and at
//                  most the whole track (a PageSize of 0 or less counts as 1,
//                  one above Max as Max; a Max / PageSize that is not a
//                  positive number gives the whole track); it starts at
//                  Left + 20 + (Value - Min) x (track - thumb) / (Max - Min),
//                  Value taken within Min .. Max, or at Left + 20 when Max -
//                  Min is not positive.
//
// Results:
//   -2   the user changed Value (the caller updates its view and calls
//        again; a mouse button still held on an arrow or the track goes on
//        repeating in that call, after Mousewait ticks from the press);
//   -3   a key the bar does not handle, in LastKey (a close request of the
//        display counts as Esc, 27); the keyboard queue is emptied;
//    9   Tab: the focus moved to the next hot area (LastKey 9);
//  -15   Shift+Tab: the focus moved back (LastKey -15);
//   -4   a right click while RightButtonExit is -1;
//    0   a drawing or registering call; a disabled bar; a left press off the
//        bar that the hot-area hit test gave to another area (or a window
//        move or the close box).
//
// A call: DrawBar -1 draws the track, both arrows and the thumb (a disabled
// bar, Enabled 0: the bar filled with ActDialogBoxcolr); RegisterArea -1
// registers the hot area (tab stop TabStop, state Enabled) and enables or
// disables it (commands -8 / -9); DrawThumb -1 draws the track and the thumb
// at Value. Any of them returns 0, and so does a disabled bar. Otherwise the
// bar empties the keyboard queue, waits for Alt to come up, draws the focus
// mark (FocusMark -1: a dotted rectangle 3 pixels inside the thumb) and
// waits:
//   keys   Left / Right: Value -/+ SmallStep; Page Up / Page Down: -/+
//          LargeStep; Home: Min; End: Max; never beyond Min and Max. Tab and
//          Shift+Tab move the focus (commands -4 / -5) and end; other keys end
//          with -3;
//   mouse  a left press on an arrow: -/+ SmallStep; in the track before or
//          after the thumb: -/+ LargeStep; held, it repeats once a tick after
//          Mousewait ticks, while the pointer stays on the part it began on
//          (the track stops repeating when the thumb reaches the pointer); a
//          left press off the bar goes to the hit test (command -2), which
//          ends the call when another area takes it.
// After each change the thumb moves, and the call ends with -2 as soon as
// Value differs from its value at the start. On the way out the focus mark
// is drawn over in the thumb's face colour, the keyboard queue is emptied,
// the block is reset unless KeepParams is -1 (which becomes 0) and
// RightButtonExit is 0.
#pragma once

#include <cstdint>

#include "ui/controls/controls_state.h"

namespace cardora::ui::controls {

int16_t HScrollBar();
int16_t VScrollBar();

// The block after a call: the values ScrollParams starts with for the
// switches, the rest as `used` had it.
ScrollParams ScrollParamsAfterCall(const ScrollParams& used);

}  // namespace cardora::ui::controls
