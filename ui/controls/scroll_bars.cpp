#include "ui/controls/scroll_bars.h"

#include <algorithm>
#include <cmath>

#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "ui/controls/controls_drawing.h"
#include "ui/kernel/buttons.h"
#include "ui/kernel/hot_areas.h"
#include "ui/kernel/input.h"
#include "ui/kernel/kernel_state.h"
#include "ui/screen/drawing.h"
#include "ui/screen/screen_state.h"
#include "ui/screen/shapes_3d.h"

namespace cardora::ui::controls {
namespace {

namespace keys = platform::keys;
using kernel::Kernel;
using kernel::kTrue;

// The breadth of the bar's drawn parts (the arrow buttons' size) and the
// stretch at each end that the arrows and the track's outline take.
constexpr int kBreadth = kernel::kArrowButtonSize;
constexpr int kEndStretch = 20;

enum Part {
  kOutside,
  kArrowLess,  // left / up arrow
  kArrowMore,  // right / down arrow
  kTrackLess,  // the track before the thumb
  kTrackMore,  // the track after it
  kThumb,
  kElsewhere,  // on the bar but none of the above (the track's outline)
};

bool IsArrow(int part) {
  return part == kArrowLess || part == kArrowMore;
}

// The bar along its own axis: `along` runs from start over length pixels,
// `across` is the other coordinate of its first row or column.
struct Geometry {
  bool vertical = false;
  int start = 0;
  int length = 0;
  int across = 0;
  int track = 0;  // pixels the thumb moves over: length - 40
  int thumb_length = 0;
  int thumb_start = 0;
};

struct Rect {
  int left, top, right, bottom;
};

// The screen rectangle of along a1..a2 and across offsets c1..c2.
Rect ToScreen(const Geometry& g, int a1, int a2, int c1 = 0, int c2 = kBreadth - 1) {
  if (g.vertical) return {g.across + c1, a1, g.across + c2, a2};
  return {a1, g.across + c1, a2, g.across + c2};
}

int ThumbLength(const ScrollParams& p, int track) {
  float page = p.PageSize;
  if (!(page > 0)) page = 1;
  if (page > p.Max) page = p.Max;
  const double pages = static_cast<double>(p.Max) / page;
  int length = track;
  if (pages > 0 && std::isfinite(pages))
    length = static_cast<int>(std::nearbyint(static_cast<double>(track) / pages));
  return std::clamp(length, 8, std::max(track, 8));
}

Geometry GeometryOf(const ScrollParams& p, bool vertical) {
  Geometry g;
  g.vertical = vertical;
  g.start = vertical ? p.Top : p.Left;
  g.length = vertical ? p.Height : p.Width;
  g.across = vertical ? p.Left : p.Top;
  g.track = g.length - 2 * kEndStretch;
  g.thumb_length = ThumbLength(p, g.track);
  const double range = static_cast<double>(p.Max) - p.Min;
  double offset = 0;
  if (range > 0 && std::isfinite(p.Value)) {
    const double value = std::clamp<double>(p.Value, p.Min, p.Max);
    offset = (value - p.Min) * (g.track - g.thumb_length) / range;
  }
  g.thumb_start = g.start + kEndStretch + static_cast<int>(std::nearbyint(offset));
  return g;
}

// The hot area: (Left, Top) to (Left + Width, Top + 19), turned for a
// vertical bar.
Rect AreaOf(const Geometry& g) {
  return ToScreen(g, g.start, g.start + g.length, 0, kBreadth);
}

int PartAt(const Geometry& g, int x, int y) {
  const int along = g.vertical ? y : x;
  const int across = (g.vertical ? x : y) - g.across;
  if (across < 0 || across > kBreadth - 1 || along < g.start || along > g.start + g.length - 1)
    return kOutside;
  if (along < g.start + kBreadth) return kArrowLess;
  if (along >= g.start + g.length - kBreadth) return kArrowMore;
  if (along < g.start + kEndStretch || along > g.start + g.length - kEndStretch - 1)
    return kElsewhere;
  if (along < g.thumb_start) return kTrackLess;
  if (along > g.thumb_start + g.thumb_length - 1) return kTrackMore;
  return kThumb;
}

void ArrowButton(const Geometry& g, int part, int16_t mode) {
  if (part == kArrowLess) {
    if (g.vertical) {
      kernel::ArrowButtonUp(g.across, g.start, mode);
    } else {
      kernel::ArrowButtonLeft(g.start, g.across, mode);
    }
  } else if (g.vertical) {
    kernel::ArrowButtonDown(g.across, g.start + g.length - kBreadth, mode);
  } else {
    kernel::ArrowButtonRight(g.start + g.length - kBreadth, g.across, mode);
  }
}

// The track and the thumb at its place; returns the thumb's face colour.
int32_t DrawTrackAndThumb(const Geometry& g) {
  const Rect track = ToScreen(g, g.start + kEndStretch - 1, g.start + g.length - kEndStretch);
  FillRect(track.left, track.top, track.right, track.bottom,
           screen::Screen().colour_scheme.Scrollbarcolr);
  OutlineRect(track.left, track.top, track.right, track.bottom,
              screen::Screen().colour_scheme.Outlinecolr);
  const Rect thumb = ToScreen(g, g.thumb_start, g.thumb_start + g.thumb_length - 1);
  int32_t face = 0;
  screen::DrawBevelBox(thumb.left, thumb.top, thumb.right, thumb.bottom, 0, face);
  return face;
}

// The focus mark 3 pixels inside the thumb: dotted, or drawn over in the
// face colour.
void FocusMark(const Geometry& g, bool shown) {
  const Rect mark =
      ToScreen(g, g.thumb_start + 3, g.thumb_start + g.thumb_length - 4, 3, kBreadth - 4);
  if (shown) screen::Screen().draw_state.LineStyle = screen::kLineStyleDotted;
  OutlineRect(mark.left, mark.top, mark.right, mark.bottom,
              shown ? screen::Screen().colour_scheme.Outlinecolr
                    : screen::Screen().colour_scheme.ButtonFace);
}

// Value set to `value` within Min .. Max; true when it changed.
bool SetValue(ScrollParams& p, double value) {
  if (!std::isfinite(value)) return false;
  const double low = std::min(p.Min, p.Max);
  const double high = std::max(p.Min, p.Max);
  const float clamped = static_cast<float>(std::clamp(value, low, high));
  if (clamped == p.Value) return false;
  p.Value = clamped;
  return true;
}

bool StepForPart(ScrollParams& p, int part) {
  switch (part) {
    case kArrowLess:
      return SetValue(p, static_cast<double>(p.Value) - p.SmallStep);
    case kArrowMore:
      return SetValue(p, static_cast<double>(p.Value) + p.SmallStep);
    case kTrackLess:
      return SetValue(p, static_cast<double>(p.Value) - p.LargeStep);
    case kTrackMore:
      return SetValue(p, static_cast<double>(p.Value) + p.LargeStep);
    default:
      return false;
  }
}

// Whether the key is one that sets Value; `changed` tells whether it did.
bool KeyChangesValue(ScrollParams& p, bool vertical, int16_t key, bool& changed) {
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
  auto moved = [&] {
    g = GeometryOf(p, vertical);
    DrawTrackAndThumb(g);
    if (mark) FocusMark(g, true);
    return p.Value != start_value;
  };
  for (;;) {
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
    const bool ours = SameBar(press, p, vertical);
    if (ours && IsArrow(press.Part)) ArrowButton(g, press.Part, 0);  // the face follows the press
    if (!kernel::LeftDown(mouse)) {
      press.Active = false;
      ignoring = false;
    } else if (!ignoring) {
      const int part = PartAt(g, mouse.x, mouse.y);
      if (!ours) {
        if (part == kOutside) {
          if (kernel::HotAreasCommand(kernel::kHotHitTest) == kernel::kHotHit) break;
          ignoring = true;
        } else {
          press.Active = true;
          press.Vertical = vertical;
          press.Left = p.Left;
          press.Top = p.Top;
          press.Part = part;
          press.Pacing.Start();
          if (IsArrow(part)) ArrowButton(g, part, 0);
        }
      }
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
  if (mark) FocusMark(g, false);
  kernel::KeyFlush();
  // Only a change leaves a held press to go on repeating in the next call.
  if (result != kernel::kExitPressed) press.Active = false;
  return result;
}

int16_t ScrollBar(bool vertical) {
  ScrollParams& p = Controls().scroll_params;
  const Geometry g = GeometryOf(p, vertical);
  const bool enabled = p.Enabled != kernel::kFalse;
  if (p.DrawBar == kTrue) {
    if (enabled) {
      ArrowButton(g, kArrowLess, -1);
      ArrowButton(g, kArrowMore, -1);
      DrawTrackAndThumb(g);
    } else {
      const Rect bar = ToScreen(g, g.start, g.start + g.length - 1);
      FillRect(bar.left, bar.top, bar.right, bar.bottom,
               screen::Screen().colour_scheme.ActDialogBoxcolr);
    }
  }
  if (p.RegisterArea == kTrue) {
    const Rect area = AreaOf(g);
    kernel::HotAreaRegister(area.left, area.top, area.right, area.bottom, p.Enabled, p.TabStop);
    (void)kernel::HotAreasCommand(enabled ? kernel::kHotEnable : kernel::kHotDisable);
  }
  if (p.DrawThumb == kTrue && p.DrawBar != kTrue && enabled) DrawTrackAndThumb(g);

  int16_t result = kernel::kExitNone;
  if (p.DrawBar != kTrue && p.RegisterArea != kTrue && p.DrawThumb != kTrue && enabled)
    result = Wait(p, vertical);

  if (p.KeepParams == kTrue) {
    p.KeepParams = 0;
  } else {
    p = ScrollParamsAfterCall(p);
  }
  Kernel().RightButtonExit = 0;
  return result;
}

}  // namespace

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
