// The 3-D shapes windows and controls are drawn with. Each hides the pointer
// while it draws (drawing.h) and returns 0. Rectangles run from (x, y) to
// (x + w, y + h), edges included.
#pragma once

#include <cstdint>

namespace cardora::ui::screen {

// A panel filled with `colour` (-1: LightGrey, written back into the caller's
// variable). style 0 raised: top and left edges White, right and bottom
// DarkGrey; style -1 sunken: the reverse. outline -1: a raised panel gets an
// outline of the whole rectangle in Outlinecolr and its edges 1 pixel inside
// it; a sunken panel gets the outline 1 pixel inside and its edges on the
// rectangle. Other styles draw as raised.
int16_t DrawPanel3D(int x, int y, int w, int h, int16_t style, int16_t outline, int32_t& colour);
inline int16_t DrawPanel3D(int x, int y, int w, int h, int16_t style, int16_t outline,
                           int32_t&& colour) {
  return DrawPanel3D(x, y, w, h, style, outline, colour);
}

// An engraved frame: an outline of the rectangle in colour2 (-1: DarkGrey),
// then one of the same size 1 pixel right and down in colour1 (-1: White).
int16_t DrawFrame3D(int x, int y, int w, int h, int32_t colour1, int32_t colour2);

// A button face: the rectangle filled with ButtonFace and outlined in
// Outlinecolr. style 0 raised: inside the outline top and left edges White,
// bottom and right DarkGrey, the bottom-left and top-right corner pixels
// White. style 1 pressed: a second Outlinecolr line along the top and the
// left inside the outline. Other styles draw nothing. The face colour is
// returned in `colour`.
int16_t DrawBevelBox(int left, int top, int right, int bottom, int16_t style, int32_t& colour);
inline int16_t DrawBevelBox(int left, int top, int right, int bottom, int16_t style,
                            int32_t&& colour) {
  return DrawBevelBox(left, top, right, bottom, style, colour);
}

}  // namespace cardora::ui::screen
