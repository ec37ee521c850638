/*
 * Carries out the commands that make a window's controls reachable by click and by Tab, working on
 * the shared KernelState. A caller fills hot_area_block, sets Command and calls HotAreas, which
 * passes the larger commands to the helpers above it. Rectangles are kept in hot_area_table,
 * marked with the window level WinCount. After registering, kHotFindRun has to run before a hit
 * test can find an area, because HitArea searches just RunFirst to RunLast. The title bar and
 * close box are judged from win_table, which kHotRecordWindow fills.
 */
#include "ui/kernel/hot_areas.h"

#include "ui/kernel/input.h"
#include "ui/kernel/windows.h"
#include "ui/screen/screen_state.h"

namespace cardora::ui::kernel {

namespace {

bool SameRectangle(const HotAreaSlot& slot, const HotAreaBlock& block) {
  return slot.Left == block.Left && slot.Top == block.Top && slot.Right == block.Right &&
         slot.Bottom == block.Bottom;
}

// The top window's used slot of the block's rectangle, 0 when none.
int16_t SlotOfRectangle(const KernelState& kernel) {
  const HotAreaBlock& block = kernel.hot_area_block;
  for (int16_t s = 1; s <= kHotAreaSlots; ++s) {
    const HotAreaSlot& slot = kernel.hot_area_table.Slots[s];
    // The level must match too: a window underneath may hold an equal rectangle, and its area must
    // not be changed in place of this one.
    if (!slot.IsFree() && slot.Level == block.WinCount && SameRectangle(slot, block)) return s;
  }
  return 0;
}

// Takes its input from the block and leaves its answer there.
void Register(KernelState& kernel) {
  HotAreaBlock& block = kernel.hot_area_block;
  HotAreaTable& table = kernel.hot_area_table;
  if (!table.Created) {
    table.Created = true;
    block.Focus = 1;
  }
  // An area registered again (a control drawn anew) keeps its one slot.
  int16_t found = SlotOfRectangle(kernel);
  if (found == 0) {
    for (int16_t s = 1; s <= kHotAreaSlots && found == 0; ++s) {
      if (table.Slots[s].IsFree()) found = s;
    }
    if (found != 0) {
      table.Slots[found] = HotAreaSlot{block.Left,     block.Top, block.Right, block.Bottom,
                                       block.WinCount, found,     block.Tag1,  block.Tag2};
    }
  }
  // 0 when the table is full, as slots count from 1.
  block.AreaId = found;
  block.NewLeft = block.NewTop = block.NewRight = block.NewBottom = 0;
  // The next registration thus starts as enabled and a tab stop unless the caller says otherwise,
  // and a repeated HotAreas call finds no command.
  block.Tag1 = block.Tag2 = kTrue;
  block.Command = 0;
}

// With slots 1 and 2 at level 1, slot 4 free, slots 3 and 5 at level 2 and WinCount 2, the run
// becomes 3 to 5.
void FindRun(KernelState& kernel) {
  HotAreaTable& table = kernel.hot_area_table;
  const int16_t level = kernel.hot_area_block.WinCount;
  table.RunFirst = table.RunLast = 0;
  for (int16_t s = 1; s <= kHotAreaSlots; ++s) {
    const HotAreaSlot& slot = table.Slots[s];
    if (slot.IsFree()) continue;
    if (table.RunFirst == 0) {
      if (slot.Level == level) table.RunFirst = table.RunLast = s;
      continue;
    }
    // Free slots inside the run (areas taken away) do not end it.
    if (slot.Level != level) break;
    table.RunLast = s;
  }
}

// The run that focus moves go through: the top window's, or the whole table
// when none is known.
void RunBounds(const HotAreaTable& table, int& first, int& last) {
  if (table.RunFirst == 0) {
    first = 1;
    last = kHotAreaSlots;
  } else {
    first = table.RunFirst;
    last = table.RunLast;
  }
}

// Focus is a position in the run, not a slot. In a run of slots 5 to 8, Next from Focus 4 steps to
// 5, wraps to 1 and looks at slot 5.
void MoveFocus(KernelState& kernel, int step) {
  HotAreaBlock& block = kernel.hot_area_block;
  const HotAreaTable& table = kernel.hot_area_table;
  int first = 0, last = 0;
  RunBounds(table, first, last);
  const int count = last - first + 1;
  int position = block.Focus;
  // A Focus outside the run, such as 0 after a window move or -1 after the close box, starts just
  // before the first or just after the last area.
  if (position < 1 || position > count) position = step > 0 ? 0 : count + 1;
  // One full cycle at most: with no area to go to, Focus stays.
  for (int i = 0; i < count; ++i) {
    position += step;
    if (position > count) position = 1;
    if (position < 1) position = count;
    const HotAreaSlot& slot = table.Slots[first - 1 + position];
    // Both must be exactly kTrue, so a click-only area is passed over here although HitArea
    // accepts it.
    if (!slot.IsFree() && slot.State == kTrue && slot.TabStop == kTrue) {
      block.Focus = static_cast<int16_t>(position);
      return;
    }
  }
}

// Step 2 of the hit test: the first area of the run under the click.
int16_t HitArea(KernelState& kernel, int x, int y) {
  HotAreaBlock& block = kernel.hot_area_block;
  const HotAreaTable& table = kernel.hot_area_table;
  // Unlike MoveFocus, this does not fall back to the whole table: with no run known, no area is
  // hit.
  if (table.RunFirst != 0) {
    for (int s = table.RunFirst; s <= table.RunLast; ++s) {
      const HotAreaSlot& slot = table.Slots[s];
      if (slot.IsFree()) continue;
      if (!StrictlyInside(x, y, slot.Left, slot.Top, slot.Right, slot.Bottom)) continue;
      // A disabled area does not end the search, so an enabled one overlapping it can still take
      // the click.
      if (slot.State != kAreaEnabled && slot.State != kAreaClickOnly) continue;
      // Slot 7 in a run that starts at 5 becomes Focus 3.
      block.Focus = static_cast<int16_t>(s - table.RunFirst + 1);
      return kHotHit;
    }
  }
  // With a single window open, a click outside it is ignored without a refusal.
  if (block.WinCount > 1) {
    const WinTableEntry& top = kernel.win_table[block.WinCount];
    if (!InsideOrOnEdge(x, y, top.Left, top.Top, top.Right, top.Bottom)) Refuse();
  }
  return kHotNoHit;
}

int16_t HitTest(KernelState& kernel) {
  HotAreaBlock& block = kernel.hot_area_block;
  const WinTableEntry& top = kernel.win_table[block.WinCount];
  const int x = block.MouseX;
  const int y = block.MouseY;
  const bool title_bar = top.NoTitleBar == 0;
  // Room kept free at the left end of the title bar, for the close box or, without one, a narrow
  // margin.
  const int z = top.NoCloseBox == 0 ? 20 : 3;
  const int b = kernel.win_params.BorderStyle == 0 ? screen::Screen().colour_scheme.Borderwid : 0;

  // For Left 100, Top 50, a close box and a border of 2, this covers x from 123 up to the right
  // border and y from 55 to 71.
  auto in_drag_zone = [&](int px, int py) {
    return top.Left + z + b < px && px < top.Right - b && top.Top + b + 2 < py &&
           py < top.Top + b + 20;
  };
  if (title_bar && in_drag_zone(x, y)) {
    bool drag = false;
    if (top.TitleStyle != 0) {
      Refuse();
      return kHotNoHit;
    }
    // With any value besides 0 and -1, drag stays false and the click goes on to the areas.
    if (screen::Screen().colour_scheme.MoveSizeCheck == 0) {
      drag = true;
    } else if (screen::Screen().colour_scheme.MoveSizeCheck == -1) {
      // Waits to learn whether this is a click or a press that moves away. If input closes
      // meanwhile, drag stays false and the loop cannot hang.
      while (!InputClosed()) {
        platform::MouseStatus mouse = MouseRead();
        if (!in_drag_zone(mouse.x, mouse.y)) break;
        if (mouse.buttons == 0) {
          drag = true;
          break;
        }
      }
    }
    if (drag) {
      int16_t left = top.Left, top_y = top.Top, right = top.Right, bottom = top.Bottom;
      if (WinDragOutline(left, top_y, right, bottom) != kDragAccepted) return kHotNoHit;
      block.MovedLeft = left;
      block.MovedTop = top_y;
      block.MovedRight = right;
      block.MovedBottom = bottom;
      // Focus 0 belongs to no area, so together with kHotHit it tells the caller that the window
      // is to be moved to MovedLeft..MovedBottom.
      block.Focus = 0;
      return kHotHit;
    }
  }

  // Borderwid counts here whatever the BorderStyle, unlike b above.
  const int bw = screen::Screen().colour_scheme.Borderwid;
  const bool close_zone = title_bar && top.Left + bw < x && x < top.Left + bw + z &&
                          top.Top + bw < y && y < top.Top + bw + 20;
  if (!close_zone) return HitArea(kernel, x, y);
  if (top.NoCloseBox != 0) {
    Refuse();
    return kHotNoHit;
  }
  const WindowGeometry g = WindowGeometryOf(top);
  if (WinCloseBox(g.close_box_x, g.close_box_y, int16_t{0}) != kCloseBoxReleasedInside)
    return kHotNoHit;
  // -1 is the caller's sign that the user closed the window; nothing is freed here.
  block.Focus = -1;
  return kHotHit;
}

}  // namespace

int16_t HotAreas() {
  KernelState& kernel = Kernel();
  HotAreaBlock& block = kernel.hot_area_block;
  HotAreaTable& table = kernel.hot_area_table;
  // Saved before any command runs, so the caller can compare it with Focus afterwards.
  block.PrevFocus = block.Focus;
  switch (block.Command) {
    case kHotRegister:
      Register(kernel);
      return kHotNoHit;
    case kHotHitTest:
      if (kernel.HitTestOff != 0) return kHotNoHit;
      return HitTest(kernel);
    case kHotDropWindow:
      (void)MouseRead();
      for (int s = 1; s <= kHotAreaSlots; ++s) {
        if (table.Slots[s].Level == block.WinCount) table.Slots[s] = HotAreaSlot{};
      }
      // The bounds pointed at slots just freed; kHotFindRun must set them anew for the window that
      // is now on top.
      table.RunFirst = table.RunLast = 0;
      return kHotHit;
    case kHotFocusNext:
    case kHotFocusPrevious:
      MoveFocus(kernel, block.Command == kHotFocusNext ? 1 : -1);
      return kHotNoHit;
    case kHotFindRun:
      FindRun(kernel);
      return kHotNoHit;
    case kHotRecordWindow: {
      const WinParams& params = kernel.win_params;
      // The entry is a copy, so later changes to WinParams for another window do not disturb this
      // window's hit test.
      WinTableEntry& entry = kernel.win_table[block.WinCount];
      entry.Left = params.Left;
      entry.Top = params.Top;
      entry.Right = params.Right;
      entry.Bottom = params.Bottom;
      entry.TitleStyle = params.TitleStyle;
      entry.NoCloseBox = params.NoCloseBox;
      entry.NoTitleBar = params.NoTitleBar;
      entry.BorderStyle = params.BorderStyle;
      entry.TitleAlign = params.TitleAlign;
      return kHotNoHit;
    }
    case kHotEnable:
    case kHotDisable: {
      const int16_t s = SlotOfRectangle(kernel);
      if (s == 0) return kHotNoHit;
      table.Slots[s].State = block.Command == kHotEnable ? kAreaEnabled : kAreaDisabled;
      return kHotHit;
    }
    case kHotChange: {
      const int16_t s = SlotOfRectangle(kernel);
      if (s != 0) {
        HotAreaSlot& slot = table.Slots[s];
        slot.Left = block.NewLeft;
        slot.Top = block.NewTop;
        slot.Right = block.NewRight;
        slot.Bottom = block.NewBottom;
        // State and tab stop are overwritten along with the rectangle, so the caller must set Tag1
        // and Tag2 even for a mere move.
        slot.State = block.Tag1;
        slot.TabStop = block.Tag2;
      }
      block.Command = 0;
      return kHotNoHit;
    }
    case kHotSetFocus: {
      // A reference, so the raised value is also written back to button_params.
      int16_t& next = kernel.button_params.NextFocus;
      if (next < 1) next = 1;
      block.Focus = next;
      block.Command = 0;
      return kHotNoHit;
    }
    case kHotFetch: {
      if (block.AreaId < 1 || block.AreaId > kHotAreaSlots) return kHotNoHit;
      const HotAreaSlot& slot = table.Slots[block.AreaId];
      block.Left = slot.Left;
      block.Top = slot.Top;
      block.Right = slot.Right;
      block.Bottom = slot.Bottom;
      // Command now holds the level, so a new command has to be set before the next call.
      block.Command = slot.Level;
      block.Tag1 = slot.State;
      block.Tag2 = slot.TabStop;
      block.NewLeft = block.NewTop = block.NewRight = block.NewBottom = 0;
      return kHotHit;
    }
    default:
      return kHotNoHit;
  }
}

int16_t HotAreasCommand(int16_t command) {
  Kernel().hot_area_block.Command = command;
  return HotAreas();
}

// Coordinates must fit int16_t, as the casts drop the higher bits.
void HotAreaBlockPlace(int left, int top, int right, int bottom) {
  HotAreaBlock& block = Kernel().hot_area_block;
  block.Left = static_cast<int16_t>(left);
  block.Top = static_cast<int16_t>(top);
  block.Right = static_cast<int16_t>(right);
  block.Bottom = static_cast<int16_t>(bottom);
}

// Acts on the rectangle already in the block, so HotAreaBlockPlace or a registration has to come
// first.
void HotAreaApplyEnabled(int16_t enabled) {
  if (enabled == kTrue) {
    (void)HotAreasCommand(kHotEnable);
  } else if (enabled == 0) {
    (void)HotAreasCommand(kHotDisable);
  }
}

int16_t HotAreaRegister(int left, int top, int right, int bottom, int16_t state, int16_t tab_stop) {
  HotAreaBlockPlace(left, top, right, bottom);
  HotAreaBlock& block = Kernel().hot_area_block;
  block.Tag1 = state;
  block.Tag2 = tab_stop;
  (void)HotAreasCommand(kHotRegister);
  // Read after the command, which put the slot here; an area registered before gives its old slot
  // and keeps its old state and tab stop.
  return block.AreaId;
}

}  // namespace cardora::ui::kernel
