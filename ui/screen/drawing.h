// The toolkit's drawing primitives on the current display.
//
// Every routine hides the mouse pointer while it draws and shows it again
// afterwards (the driver's show and hide do not nest), unless
// Screen().draw_state.NoMouseHide is -1 because the caller has hidden it
// already. Lines and boxes take the one-shot line style and plane operation of
// the DrawState and put them back to solid and replace; circles, arcs and
// ellipses use the plane operation and leave it as it is. Colours are colour
// numbers 0-15 (taken modulo 16 by the display). Every routine returns 0.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace cardora::ui::screen {

// One-shot settings used by the next drawing call; the one instance is
// Screen().draw_state (screen_state.h).
struct DrawState {
  // 16-bit pattern of the next line or box outline (bit 15 first): -1 solid,
  // 52428 dotted. Reset to -1 by every line and box call.
  int32_t LineStyle = -1;
  // Logical operation of the next line, box, circle, arc or ellipse with the
  // screen: 0 replace, 1 AND, 2 OR, 3 XOR (other values replace). A line or
  // box with an operation other than replace is always solid. Reset to 0 by
  // every line and box call.
  int16_t PlaneOp = 0;
  // -1: the next text call draws only the glyph pixels. Reset to 0 by text
  // calls.
  int16_t TextTransparent = 0;
  // -1: drawing routines do not hide and show the pointer. Kept.
  int16_t NoMouseHide = 0;

  friend bool operator==(const DrawState&, const DrawState&) = default;
};

inline constexpr int32_t kLineStyleSolid = -1;
inline constexpr int32_t kLineStyleDotted = 52428;

// Hides the pointer for the lifetime of the object and shows it at the end,
// unless the DrawState's NoMouseHide is set (looked at when the object is
// made).
class PointerHiddenWhileDrawing {
 public:
  PointerHiddenWhileDrawing();
  ~PointerHiddenWhileDrawing();
  PointerHiddenWhileDrawing(const PointerHiddenWhileDrawing&) = delete;
  PointerHiddenWhileDrawing& operator=(const PointerHiddenWhileDrawing&) = delete;

 private:
  bool hidden_;
};

// A line from (x1, y1) to (x2, y2) in LineStyle and PlaneOp.
int16_t DrawLine(int x1, int y1, int x2, int y2, int32_t colour);

// fill -1 (any non-zero value): the filled rectangle; 0: its outline in
// LineStyle. The fill argument is set back to 0.
int16_t DrawBox(int x1, int y1, int x2, int y2, int32_t colour, int16_t& fill);
// The same for a constant fill.
inline int16_t DrawBox(int x1, int y1, int x2, int y2, int32_t colour, int16_t&& fill) {
  return DrawBox(x1, y1, x2, y2, colour, fill);
}

// A circle with centre (cx, cy) and radius r.
int16_t DrawCircle(float cx, float cy, float r, int32_t colour);
// An ellipse with centre (cx, cy), horizontal radius rx and vertical radius ry.
int16_t DrawEllipse(float cx, float cy, float rx, float ry, int32_t colour);
// An arc of the circle inscribed in the square from x1 to x2: centre
// (x1 + r, y1 + r), r = (x2 - x1) / 2, from `start` to `end` degrees (0 = right,
// counter-clockwise). y2 is not read.
int16_t DrawArc(float x1, float y1, float x2, float y2, int32_t colour, float start, float end);

// Fills from (x, y) over every pixel up to pixels of `colour`, with that colour.
int16_t FloodFill(int x, int y, int32_t colour);

// The rectangle (corners in any order, clipped to the screen) as a block image
// (the format of platform/display.h).
int16_t ScreenGet(int x1, int y1, int x2, int y2, std::vector<uint8_t>& image);
// The image back at (x, y) with action 0 PSET, 1 PRESET, 2 AND, 3 OR, 4 XOR;
// other actions and malformed images draw nothing.
int16_t ScreenPut(int x, int y, std::span<const uint8_t> image, int16_t action);

}  // namespace cardora::ui::screen
