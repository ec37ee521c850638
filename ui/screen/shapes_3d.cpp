/*
 * Draws raised and sunken panels, engraved frames and button faces on the current display. Each
 * routine checks its rectangle before it touches the screen, so a refused one draws nothing and
 * still returns 0. The pointer object is made after that check and lives until the routine
 * returns, so it spans all the drawing. Later lines overwrite earlier pixels, which makes the
 * order of fill, outline and edges matter.
 */
#include "ui/screen/shapes_3d.h"

#include "platform/display.h"
#include "ui/screen/drawing.h"
#include "ui/screen/screen_state.h"

namespace cardora::ui::screen {
namespace {

using platform::CurrentDisplay;

constexpr int kLimit = 32767;
// The range is symmetric, so -32768 is refused as well; the 64-bit argument holds the sum of two
// ints without overflow.
bool InRange(int64_t value) {
  return value >= -kLimit && value <= kLimit;
}
bool RectangleInRange(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  return InRange(x1) && InRange(y1) && InRange(x2) && InRange(y2);
}

// Top and left edges in `light`, right and bottom in `dark`, `inset` pixels
// inside the rectangle.
void Edges(int x1, int y1, int x2, int y2, int inset, int light, int dark) {
  platform::GraphicsScreen& graphics = CurrentDisplay().Graphics();
  const int left = x1 + inset, top = y1 + inset, right = x2 - inset, bottom = y2 - inset;
  graphics.Line(left, top, right, top, light);
  graphics.Line(left, top, left, bottom, light);
  // Drawn after the light lines, so the top-right and bottom-left corner pixels, which both
  // colours share, end up dark.
  graphics.Line(right, top, right, bottom, dark);
  graphics.Line(left, bottom, right, bottom, dark);
}

}  // namespace

int16_t DrawPanel3D(int x, int y, int w, int h, int16_t style, int16_t outline, int32_t& colour) {
  // Comes before the range check, so the caller gets LightGrey back even when nothing is drawn.
  if (colour == -1) colour = Screen().named_colours.LightGrey;
  // The far corner is checked before it is made an int, so that it cannot overflow.
  if (!RectangleInRange(x, y, int64_t{x} + w, int64_t{y} + h)) return 0;
  const int x2 = x + w, y2 = y + h;
  PointerHiddenWhileDrawing pointer;
  platform::GraphicsScreen& graphics = CurrentDisplay().Graphics();
  const bool sunken = style == -1;
  const NamedColours& named = Screen().named_colours;
  const int light = static_cast<int>(sunken ? named.DarkGrey : named.White);
  const int dark = static_cast<int>(sunken ? named.White : named.DarkGrey);
  graphics.FilledBox(x, y, x2, y2, colour);
  int edge_inset = 0;
  // With x 100 and w 60, a raised panel has its outline at 100 and 160 and its edges at 101 and
  // 159; a sunken one swaps the two.
  if (outline == -1) {
    const int outline_inset = sunken ? 1 : 0;
    edge_inset = sunken ? 0 : 1;
    graphics.Box(x + outline_inset, y + outline_inset, x2 - outline_inset, y2 - outline_inset,
                 Screen().colour_scheme.Outlinecolr);
  }
  Edges(x, y, x2, y2, edge_inset, light, dark);
  return 0;
}

int16_t DrawFrame3D(int x, int y, int w, int h, int32_t colour1, int32_t colour2) {
  // The second box reaches one pixel further, so x 32700 with w 67 is refused: 32768 is past the
  // limit.
  if (!RectangleInRange(x, y, int64_t{x} + w + 1, int64_t{y} + h + 1)) return 0;
  const int x2 = x + w, y2 = y + h;
  if (colour1 == -1) colour1 = Screen().named_colours.White;
  if (colour2 == -1) colour2 = Screen().named_colours.DarkGrey;
  PointerHiddenWhileDrawing pointer;
  platform::GraphicsScreen& graphics = CurrentDisplay().Graphics();
  graphics.Box(x, y, x2, y2, colour2);
  graphics.Box(x + 1, y + 1, x2 + 1, y2 + 1, colour1);
  return 0;
}

int16_t DrawBevelBox(int left, int top, int right, int bottom, int16_t style, int32_t& colour) {
  const ColourScheme& scheme = Screen().colour_scheme;
  // Set before any check, so that a refused style or rectangle still reports the face colour.
  colour = scheme.ButtonFace;
  if ((style != 0 && style != 1) || !RectangleInRange(left, top, right, bottom)) return 0;
  PointerHiddenWhileDrawing pointer;
  platform::GraphicsScreen& graphics = CurrentDisplay().Graphics();
  graphics.FilledBox(left, top, right, bottom, scheme.ButtonFace);
  graphics.Box(left, top, right, bottom, scheme.Outlinecolr);
  if (style == 0) {
    const int white = static_cast<int>(Screen().named_colours.White);
    Edges(left, top, right, bottom, 1, white, static_cast<int>(Screen().named_colours.DarkGrey));
    // Edges left these two corners dark.
    graphics.SetPixel(left + 1, bottom - 1, white);
    graphics.SetPixel(right - 1, top + 1, white);
  } else {
    graphics.Line(left + 1, top + 1, right - 1, top + 1, scheme.Outlinecolr);
    graphics.Line(left + 1, top + 1, left + 1, bottom - 1, scheme.Outlinecolr);
  }
  return 0;
}

}  // namespace cardora::ui::screen
