/*
 * Runs a horizontal or vertical scroll bar from the shared scroll_params. A call with a draw or
 * register flag set does that work and returns; a call with none waits for the user if the bar is
 * enabled. The wait ends at the first change of Value, so a caller follows a held button by
 * calling again, and scroll_press carries the press from one call to the next. After each call the
 * parameters are reset apart from place, range, value and steps, unless KeepParams asks for them
 * to stay.
 */
#include "ui/controls/scroll_bars.h"

#include <algorithm>
#include <cmath>

#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "ui/controls/controls_drawing.h"
#include "ui/controls/scroll_bar_parts.h"
#include "ui/kernel/buttons.h"
#include "ui/kernel/hot_areas.h"
#include "ui/kernel/input.h"
#include "ui/kernel/kernel_state.h"
#include "ui/screen/drawing.h"
#include "ui/screen/screen_state.h"

namespace cardora::ui::controls {
namespace {

namespace keys = platform::keys;
using kernel::Kernel;
using kernel::kTrue;

using Geometry = ScrollBarGeometry;
using Rect = ScrollBarRect;

constexpr int kBreadth = kScrollBarBreadth;

// Only the size along the axis is read, since the breadth is fixed: Height for a vertical bar,
// Width for a horizontal one.
Geometry GeometryOf(const ScrollParams& p, bool vertical) {
  return ScrollBarGeometryOf(vertical, p.Left, p.Top, vertical ? p.Height : p.Width, p.Value, p.Min,
                             p.Max, p.PageSize);
}

// The focus mark 3 pixels inside the thumb: dotted, or drawn over in the
// face colour.
void FocusMark(const Geometry& g, bool shown) {
  // A thumb at 92 .. 107 gets its mark at 95 .. 104. The shortest thumb, 8 pixels, still leaves a
  // mark 2 pixels long.
  const Rect mark =
      ScrollBarToScreen(g, g.thumb_start + 3, g.thumb_start + g.thumb_length - 4, 3, kBreadth - 4);
  if (shown) screen::Screen().draw_state.LineStyle = screen::kLineStyleDotted;
  OutlineRect(mark.left, mark.top, mark.right, mark.bottom,
              shown ? screen::Screen().colour_scheme.Outlinecolr
                    : screen::Screen().colour_scheme.ButtonFace);
}

// Value set to `value` within Min .. Max; true when it changed.
bool SetValue(ScrollParams& p, double value) {
  // An infinite or NaN target is refused here, so it never reaches Value.
  if (!std::isfinite(value)) return false;
  // Min and Max may come in either order; sorting them gives std::clamp valid bounds.
  const double low = std::min(p.Min, p.Max);
  const double high = std::max(p.Min, p.Max);
  // The comparison is made after narrowing to float, so a step too small to alter the stored
  // number counts as no change. From 95 with a step of 10 and Max 100, the first step stores 100
  // and returns true, the next returns false.
  const float clamped = static_cast<float>(std::clamp(value, low, high));
  if (clamped == p.Value) return false;
  p.Value = clamped;
  return true;
}

// The thumb and the outline have no step, so a press held on them leaves Value alone.
bool StepForPart(ScrollParams& p, int part) {
  switch (part) {
    case kScrollArrowLess:
      return SetValue(p, static_cast<double>(p.Value) - p.SmallStep);
    case kScrollArrowMore:
      return SetValue(p, static_cast<double>(p.Value) + p.SmallStep);
    case kScrollTrackLess:
      return SetValue(p, static_cast<double>(p.Value) - p.LargeStep);
    case kScrollTrackMore:
      return SetValue(p, static_cast<double>(p.Value) + p.LargeStep);
    default:
      return false;
  }
}

// Whether the key is one that sets Value; `changed` tells whether it did.
bool KeyChangesValue(ScrollParams& p, bool vertical, int16_t key, bool& changed) {
  // Only the arrow keys along the bar's own axis count. The other pair returns false, which makes
  // Wait leave with kExitKey.
  const int less = vertical ? keys::kUp : keys::kLeft;
  const int more = vertical ? keys::kDown : keys::kRight;
  const double value = p.Value;
  if (key == less) {
    changed = SetValue(p, value - p.SmallStep);
  } else if (key == more) {
    changed = SetValue(p, value + p.SmallStep);
  } else if (key == keys::kPgUp) {
    changed = SetValue(p, value - p.LargeStep);
  } else if (key == keys::kPgDn) {
    changed = SetValue(p, value + p.LargeStep);
  } else if (key == keys::kHome) {
    changed = SetValue(p, p.Min);
  } else if (key == keys::kEnd) {
    changed = SetValue(p, p.Max);
  } else {
    return false;
  }
  return true;
}

// A bar is recognised by direction and top-left corner alone, so a press survives a new value,
// range or length between calls, but not a move of the bar.
bool SameBar(const ScrollPress& press, const ScrollParams& p, bool vertical) {
  return press.Active && press.Vertical == vertical && press.Left == p.Left && press.Top == p.Top;
}

// The bar waits for the user (step 5 of a call); returns the result.
int16_t Wait(ScrollParams& p, bool vertical) {
  kernel::KernelState& k = Kernel();
  ScrollPress& press = Controls().scroll_press;
  Geometry g = GeometryOf(p, vertical);
  const float start_value = p.Value;
  const bool mark = p.FocusMark == kTrue;
  kernel::KeyFlush();
  kernel::AltWaitRelease();
  if (mark) FocusMark(g, true);

  // A press that began off the bar (or went to the hit test) is let alone
  // until the button comes up.
  bool ignoring = false;
  int16_t result = kernel::kExitNone;
  // The geometry is refreshed first, because both drawing and the loop's later hit tests use it.
  // Redrawing the track paints over the focus mark, so the mark has to follow.
  auto moved = [&] {
    g = GeometryOf(p, vertical);
    DrawScrollBarTrack(g);
    if (mark) FocusMark(g, true);
    return p.Value != start_value;
  };
  for (;;) {
    // Closed input looks to the caller just like a press of Esc.
    if (kernel::InputClosed()) {
      k.LastKey = keys::kEsc;
      result = kernel::kExitKey;
      break;
    }
    const platform::MouseStatus mouse = kernel::MouseRead();
    if (kernel::RightDown(mouse) && k.RightButtonExit == kTrue) {
      k.hot_area_block.MouseButtons = 0;
      result = kernel::kExitRightClick;
      break;
    }
    // A press left active by the previous call on this bar is picked up here without a new click.
    // The arrow is handled before the release below clears Active, so it also gets a call in the
    // pass that sees the button up.
    const bool ours = SameBar(press, p, vertical);
    if (ours && IsScrollArrow(press.Part))
      ScrollBarArrow(g, press.Part, 0);  // the face follows the press
    if (!kernel::LeftDown(mouse)) {
      press.Active = false;
      ignoring = false;
    } else if (!ignoring) {
      const int part = ScrollBarPartAt(g, mouse.x, mouse.y);
      if (!ours) {
        if (part == kScrollOutside) {
          // A hit on a hot area leaves with kExitNone. Without one, the press is ignored until
          // release, so dragging it onto the bar starts nothing.
          if (kernel::HotAreasCommand(kernel::kHotHitTest) == kernel::kHotHit) break;
          ignoring = true;
        } else {
          press.Active = true;
          press.Vertical = vertical;
          press.Left = p.Left;
          press.Top = p.Top;
          press.Part = part;
          // Pacing starts only for a new press; one carried over from an earlier call keeps its
          // rhythm.
          press.Pacing.Start();
          if (IsScrollArrow(part)) ScrollBarArrow(g, part, 0);
        }
      }
      // SameBar is asked again because `ours` predates a press recorded just above. Sliding off
      // the pressed part pauses the steps. Paging stops once the thumb reaches the pointer: with
      // the pointer at 120 on a 200 pixel bar, range 0 .. 100 and a 16 pixel thumb, value 60 puts
      // the thumb at 106 .. 121 and the part becomes kScrollThumb.
      if (SameBar(press, p, vertical) && part == press.Part && press.Pacing.Due() &&
          StepForPart(p, part) && moved()) {
        result = kernel::kExitPressed;
        break;
      }
    }

    const int16_t key = kernel::KeyRead();
    if (key == 0) continue;
    (void)kernel::KeyTake();
    bool changed = false;
    if (KeyChangesValue(p, vertical, key, changed)) {
      if (changed && moved()) {
        result = kernel::kExitPressed;
        break;
      }
      // A scroll key that changes nothing, such as End at Max, is used up here and does not end
      // the wait.
      continue;
    }
    k.LastKey = key;
    if (key == keys::kTab) {
      kernel::FocusNext();
      result = kernel::kExitTab;
    } else if (key == keys::kShiftTab) {
      kernel::FocusPrevious();
      result = kernel::kExitShiftTab;
    } else {
      result = kernel::kExitKey;
    }
    break;
  }
  // The mark is erased at the place in `g`, which is why `moved` must keep it current.
  if (mark) FocusMark(g, false);
  kernel::KeyFlush();
  // Only a change leaves a held press to go on repeating in the next call.
  if (result != kernel::kExitPressed) press.Active = false;
  return result;
}

int16_t ScrollBar(bool vertical) {
  ScrollParams& p = Controls().scroll_params;
  const Geometry g = GeometryOf(p, vertical);
  // Any value but kFalse enables the bar, whereas the draw and register flags act only when
  // exactly kTrue.
  const bool enabled = p.Enabled != kernel::kFalse;
  if (p.DrawBar == kTrue) {
    if (enabled) {
      ScrollBarArrow(g, kScrollArrowLess, -1);
      ScrollBarArrow(g, kScrollArrowMore, -1);
      DrawScrollBarTrack(g);
    } else {
      // A disabled bar is painted over in the dialog colour, arrows included.
      const Rect bar = ScrollBarToScreen(g, g.start, g.start + g.length - 1);
      FillRect(bar.left, bar.top, bar.right, bar.bottom,
               screen::Screen().colour_scheme.ActDialogBoxcolr);
    }
  }
  if (p.RegisterArea == kTrue) {
    const Rect area = ScrollBarArea(g);
    kernel::HotAreaRegister(area.left, area.top, area.right, area.bottom, p.Enabled, p.TabStop);
    (void)kernel::HotAreasCommand(enabled ? kernel::kHotEnable : kernel::kHotDisable);
  }
  // DrawBar has already drawn the thumb, so DrawThumb matters only without it.
  if (p.DrawThumb == kTrue && p.DrawBar != kTrue && enabled) DrawScrollBarTrack(g);

  int16_t result = kernel::kExitNone;
  // A disabled bar returns kExitNone at once instead of waiting.
  if (p.DrawBar != kTrue && p.RegisterArea != kTrue && p.DrawThumb != kTrue && enabled)
    result = Wait(p, vertical);

  // KeepParams lasts for one call: it clears itself and leaves the other parameters, including the
  // draw flags, as they were.
  if (p.KeepParams == kTrue) {
    p.KeepParams = 0;
  } else {
    p = ScrollParamsAfterCall(p);
  }
  // Cleared whatever KeepParams says, so a right click ends a wait only if the caller asks for it
  // before that call.
  Kernel().RightButtonExit = 0;
  return result;
}

}  // namespace

// Starts from a default ScrollParams, so the fields not copied, such as the draw flags, Enabled
// and FocusMark, return to their defaults. A new field that should outlast a call must be copied
// here.
ScrollParams ScrollParamsAfterCall(const ScrollParams& used) {
  ScrollParams after;
  after.Left = used.Left;
  after.Top = used.Top;
  after.Height = used.Height;
  after.Width = used.Width;
  after.PageSize = used.PageSize;
  after.Value = used.Value;
  after.Min = used.Min;
  after.Max = used.Max;
  after.SmallStep = used.SmallStep;
  after.LargeStep = used.LargeStep;
  return after;
}

int16_t HScrollBar() {
  return ScrollBar(false);
}

int16_t VScrollBar() {
  return ScrollBar(true);
}

}  // namespace cardora::ui::controls
