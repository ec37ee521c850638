// The parts of a scroll bar as the controls draw them: the stand-alone bars
// (scroll_bars.h) and the bars of the text box (text_box.h). A bar runs
// along its axis from `start` over `length` pixels and is 19 pixels broad:
//   arrows  the kernel's 19 x 19 arrow buttons at the two ends (start, and
//           start + length - 19);
//   track   outlined in Outlinecolr from start + 19 to start + length - 20,
//           filled with Scrollbarcolr;
//   thumb   a raised box (DrawBevelBox) that moves over the length - 40
//           pixels from start + 20: track / (max / page) pixels long to the
//           nearest integer, at least 8 and at most the whole track (a page
//           of 0 or less counts as 1, one above max as max; a max / page that
//           is not a positive number gives the whole track), starting
//           (value - min) x (track - thumb) / (max - min) pixels in (value
//           taken within min .. max; at the start when max - min is not
//           positive).
// The vertical bar is the horizontal one turned by a quarter: x and y swap.
#pragma once

#include <cstdint>

namespace cardora::ui::controls {

// The bar's breadth (the arrow buttons' size) and the stretch at each end
// that an arrow and the track's outline take.
inline constexpr int kScrollBarBreadth = 19;
inline constexpr int kScrollBarEndStretch = 20;

enum ScrollBarPart {
  kScrollOutside,
  kScrollArrowLess,  // left / up arrow
  kScrollArrowMore,  // right / down arrow
  kScrollTrackLess,  // the track before the thumb
  kScrollTrackMore,  // the track after it
  kScrollThumb,
  kScrollElsewhere,  // on the bar but none of the above (the track's outline)
};

inline bool IsScrollArrow(int part) {
  return part == kScrollArrowLess || part == kScrollArrowMore;
}

struct ScrollBarGeometry {
  bool vertical = false;
  int start = 0;   // first pixel along the axis
  int length = 0;  // pixels along the axis
  int across = 0;  // the other coordinate of its first row or column
  int track = 0;   // pixels the thumb moves over: length - 40
  int thumb_length = 0;
  int thumb_start = 0;
};

struct ScrollBarRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// The bar with its top-left corner at left, top, `length` pixels along its
// axis, the thumb for `value` in min .. max with `page` shown at a time.
ScrollBarGeometry ScrollBarGeometryOf(bool vertical, int left, int top, int length, double value,
                                      double min, double max, double page);

// The screen rectangle of along a1..a2 and across offsets c1..c2.
ScrollBarRect ScrollBarToScreen(const ScrollBarGeometry& g, int a1, int a2, int c1 = 0,
                                int c2 = kScrollBarBreadth - 1);

// Its hot area: start .. start + length along, 0 .. 19 across.
ScrollBarRect ScrollBarArea(const ScrollBarGeometry& g);

// The part under the pointer at x, y.
int ScrollBarPartAt(const ScrollBarGeometry& g, int x, int y);

// Draws (mode -1) or tracks (any other mode) the arrow of the part.
void ScrollBarArrow(const ScrollBarGeometry& g, int part, int16_t mode);

// Draws the track and the thumb at its place; returns the thumb's face colour.
int32_t DrawScrollBarTrack(const ScrollBarGeometry& g);

}  // namespace cardora::ui::controls
