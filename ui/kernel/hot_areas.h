// Hot areas: the table that ties the controls of a window together. Each
// control registers its rectangle; Tab and Shift+Tab move the focus through
// the top window's areas; a click outside the running control is looked up
// here and turned into a new focus. The caller's loop runs the control that
// Focus names, looks at its exit code and at Focus, and runs the next one.
//
// HotAreas works on Kernel().hot_area_block (kernel_state.h): the caller
// sets Command (and the fields the command reads) and calls it. On entry
// PrevFocus = Focus. It returns -2 (a hit: an area was found, or a click, a
// window move or the close box changed the focus) or 0.
//
//   -1  register the rectangle Left..Bottom for the top window (level
//       WinCount) with state Tag1 and tab stop Tag2: when the top window
//       already has an area of that rectangle nothing changes, else the
//       lowest free slot takes it. AreaId = its slot, NewLeft..NewBottom = 0,
//       Tag1 = Tag2 = -1, Command = 0. The first registration of all sets
//       Focus to 1. A full table registers nothing (AreaId 0).
//   -2  hit test of the click at MouseX, MouseY (below); nothing while
//       HitTestOff is non-zero.
//   -3  read the mouse into MouseX, MouseY, MouseButtons, then free every
//       slot of the top window; returns -2.
//   -4  Focus to the next area of the top window's run whose state and tab
//   -5  stop are both -1 (-5: the previous one), wrapping at the run's ends;
//       with no such area Focus stays as it was. With no run known the whole
//       table counts as the run.
//   -6  find the top window's run: the first slot of level WinCount and the
//       consecutive slots of that level after it (RunFirst..RunLast of the
//       table; none when the window has no areas).
//   -7  record the top window's rectangle, TitleStyle, NoCloseBox,
//       NoTitleBar, BorderStyle and TitleAlign from WinParams in its WinTable
//       entry; Command stays -7.
//   -8  the top window's slot of the rectangle Left..Bottom gets state -1
//   -9  (-9: 0); -2 when there is one.
//   -10 the top window's slot of the rectangle Left..Bottom gets
//       NewLeft..NewBottom, Tag1 and Tag2 (a new rectangle of 0s frees it);
//       Command = 0.
//   -11 Focus = ButtonParams.NextFocus (a value below 1 made 1 first);
//       Command = 0.
//   -12 fetch slot AreaId (1..255): its rectangle into Left..Bottom, its
//       level into Command, its state and tab stop into Tag1 and Tag2,
//       NewLeft..NewBottom = 0; returns -2. Another AreaId does nothing.
//   other values do nothing.
//
// Focus counts areas from 1 in the top window's run: the area of slot s has
// Focus s - RunFirst + 1.
//
// The hit test (-2), with z = 20 when the top window has a close box and 3
// without, b = Borderwid (0 while WinParams asks for another BorderStyle than
// 0), and the window's rectangle from WinTable:
//   1. Title bar (a window with one; Left + z + b < x < Right - b and
//      Top + b + 2 < y < Top + b + 20): TitleStyle not 0 refuses (returns 0).
//      MoveSizeCheck 0 drags the outline at once (WinDragOutline);
//      -1 waits: buttons up while still in that zone start the drag in click
//      mode, the pointer leaving first goes on with step 2; other values go
//      on with step 2. A drag that ends with 13 sets MovedLeft..MovedBottom
//      and Focus = 0 and returns -2; a cancelled one returns 0.
//   2. Outside the close-box zone (Left + Borderwid < x < Left + Borderwid +
//      z, Top + Borderwid < y < Top + Borderwid + 20, a window with a title
//      bar): the first slot of the run with Left < x < Right and Top < y <
//      Bottom (edges excluded) and state -1 or -2 becomes Focus: -2. None:
//      0; with two windows or more open a click outside the top window is
//      refused first.
//   3. In the close-box zone: with a close box it is tracked (WinCloseBox);
//      a release inside gives Focus -1 and -2, else 0. Without one, refused.
// A refusal plays "L48N62L48N52" and waits for the buttons to come up.
#pragma once

#include <cstdint>

#include "ui/kernel/kernel_state.h"

namespace cardora::ui::kernel {

inline constexpr int16_t kHotRegister = -1;
inline constexpr int16_t kHotHitTest = -2;
inline constexpr int16_t kHotDropWindow = -3;
inline constexpr int16_t kHotFocusNext = -4;
inline constexpr int16_t kHotFocusPrevious = -5;
inline constexpr int16_t kHotFindRun = -6;
inline constexpr int16_t kHotRecordWindow = -7;
inline constexpr int16_t kHotEnable = -8;
inline constexpr int16_t kHotDisable = -9;
inline constexpr int16_t kHotChange = -10;
inline constexpr int16_t kHotSetFocus = -11;
inline constexpr int16_t kHotFetch = -12;

// What HotAreas returns.
inline constexpr int16_t kHotHit = -2;
inline constexpr int16_t kHotNoHit = 0;

// Carries out hot_area_block.Command (above).
int16_t HotAreas();

// Sets Command and carries it out.
int16_t HotAreasCommand(int16_t command);

// The focus moves of Tab and Shift+Tab (commands -4 and -5).
inline void FocusNext() {
  (void)HotAreasCommand(kHotFocusNext);
}
inline void FocusPrevious() {
  (void)HotAreasCommand(kHotFocusPrevious);
}

// Registers the rectangle for the top window with the given state and tab
// stop (command -1); returns the slot (AreaId), 0 when the table is full.
int16_t HotAreaRegister(int left, int top, int right, int bottom, int16_t state = kAreaEnabled,
                        int16_t tab_stop = kTrue);

// Puts the rectangle into the block, for the command that follows.
void HotAreaBlockPlace(int left, int top, int right, int bottom);

// A control's Enabled carried out on the area of the block's rectangle:
// kTrue enables it (command -5), 0 disables it (-4), any other value leaves
// it as it is.
void HotAreaApplyEnabled(int16_t enabled);

}  // namespace cardora::ui::kernel
