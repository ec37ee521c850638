/*
 * Works out where every part of a scroll bar lies, then draws the parts and finds the one under a
 * point. ScrollBarGeometryOf does the sizing in positions along and across the bar;
 * ScrollBarToScreen turns those into x and y for either direction. The geometry is a snapshot, so
 * it must be built again after a change of value, range or place, before drawing or hit testing.
 */
#include "ui/controls/scroll_bar_parts.h"

#include <algorithm>
#include <cmath>

#include "ui/controls/controls_drawing.h"
#include "ui/kernel/buttons.h"
#include "ui/screen/screen_state.h"
#include "ui/screen/shapes_3d.h"

namespace cardora::ui::controls {

namespace {

constexpr int kShortestThumb = 8;

// With max 100, page 10 and a track of 160 there are 10 pages, so the thumb is 16 pixels long. A
// max of 0 pulls page down to 0 as well, and 0 / 0 fails the finite test, which leaves the whole
// track.
int ThumbLength(double max, double page, int track) {
  // Written as a negation so that a NaN page also becomes 1.
  if (!(page > 0)) page = 1;
  if (page > max) page = max;
  const double pages = max / page;
  int length = track;
  if (pages > 0 && std::isfinite(pages))
    length = static_cast<int>(std::nearbyint(static_cast<double>(track) / pages));
  // std::clamp needs its low bound not above its high one, so the upper bound is raised to 8 when
  // the track is shorter than that.
  return std::clamp(length, kShortestThumb, std::max(track, kShortestThumb));
}

}  // namespace

ScrollBarGeometry ScrollBarGeometryOf(bool vertical, int left, int top, int length, double value,
                                      double min, double max, double page) {
  ScrollBarGeometry g;
  g.vertical = vertical;
  g.start = vertical ? top : left;
  g.length = length;
  g.across = vertical ? left : top;
  g.track = g.length - 2 * kScrollBarEndStretch;
  g.thumb_length = ThumbLength(max, page, g.track);
  const double range = max - min;
  double offset = 0;
  // The test keeps the division from a zero range and std::clamp from reversed bounds; a value
  // that is not finite leaves the thumb at the start.
  if (range > 0 && std::isfinite(value)) {
    value = std::clamp(value, min, max);
    // Only the room the thumb leaves free is shared out. For a length of 200, a thumb of 16 and
    // value 50 in 0 .. 100, the offset is 50 x 144 / 100 = 72 and the thumb starts at start + 92.
    offset = (value - min) * (g.track - g.thumb_length) / range;
  }
  g.thumb_start = g.start + kScrollBarEndStretch + static_cast<int>(std::nearbyint(offset));
  return g;
}

ScrollBarRect ScrollBarToScreen(const ScrollBarGeometry& g, int a1, int a2, int c1, int c2) {
  if (g.vertical) return {g.across + c1, a1, g.across + c2, a2};
  return {a1, g.across + c1, a2, g.across + c2};
}

ScrollBarRect ScrollBarArea(const ScrollBarGeometry& g) {
  return ScrollBarToScreen(g, g.start, g.start + g.length, 0, kScrollBarBreadth);
}

// The tests run from the ends inward, so the thumb comparisons see only track pixels. With start 0
// and length 200, the arrows are 0 .. 18 and 181 .. 199, the outline 19 and 180, and the track 20
// .. 179.
int ScrollBarPartAt(const ScrollBarGeometry& g, int x, int y) {
  const int along = g.vertical ? y : x;
  const int across = (g.vertical ? x : y) - g.across;
  if (across < 0 || across > kScrollBarBreadth - 1 || along < g.start ||
      along > g.start + g.length - 1)
    return kScrollOutside;
  if (along < g.start + kScrollBarBreadth) return kScrollArrowLess;
  if (along >= g.start + g.length - kScrollBarBreadth) return kScrollArrowMore;
  if (along < g.start + kScrollBarEndStretch ||
      along > g.start + g.length - kScrollBarEndStretch - 1)
    return kScrollElsewhere;
  if (along < g.thumb_start) return kScrollTrackLess;
  if (along > g.thumb_start + g.thumb_length - 1) return kScrollTrackMore;
  return kScrollThumb;
}

// Any part other than kScrollArrowLess selects the far arrow, so callers with an arbitrary part
// must check IsScrollArrow first.
void ScrollBarArrow(const ScrollBarGeometry& g, int part, int16_t mode) {
  if (part == kScrollArrowLess) {
    if (g.vertical) {
      kernel::ArrowButtonUp(g.across, g.start, mode);
    } else {
      kernel::ArrowButtonLeft(g.start, g.across, mode);
    }
  } else if (g.vertical) {
    kernel::ArrowButtonDown(g.across, g.start + g.length - kScrollBarBreadth, mode);
  } else {
    kernel::ArrowButtonRight(g.start + g.length - kScrollBarBreadth, g.across, mode);
  }
}

// The fill covers the thumb's old place, so moving the thumb needs no separate erase. The thumb
// must come last to lie on top.
int32_t DrawScrollBarTrack(const ScrollBarGeometry& g) {
  const ScrollBarRect track = ScrollBarToScreen(g, g.start + kScrollBarEndStretch - 1,
                                                g.start + g.length - kScrollBarEndStretch);
  FillRect(track.left, track.top, track.right, track.bottom,
           screen::Screen().colour_scheme.Scrollbarcolr);
  OutlineRect(track.left, track.top, track.right, track.bottom,
              screen::Screen().colour_scheme.Outlinecolr);
  const ScrollBarRect thumb =
      ScrollBarToScreen(g, g.thumb_start, g.thumb_start + g.thumb_length - 1);
  int32_t face = 0;
  screen::DrawBevelBox(thumb.left, thumb.top, thumb.right, thumb.bottom, 0, face);
  return face;
}

}  // namespace cardora::ui::controls
