#include "ui/screen/drawing.h"

#include <cmath>

#include "platform/display.h"
#include "ui/screen/screen_state.h"

namespace cardora::ui::screen {
namespace {

using platform::CurrentDisplay;
using platform::PlaneOp;

// Coordinates are 16-bit in the toolkit; anything beyond is no place on any
// screen and is not drawn (it would only cost time in the line walkers).
constexpr int kCoordinateLimit = 32767;

bool InRange(int value) {
  return value >= -kCoordinateLimit && value <= kCoordinateLimit;
}
bool InRange(double value) {
  return std::isfinite(value) && value >= -kCoordinateLimit && value <= kCoordinateLimit;
}

// The display's operation for a PlaneOp value; values outside 1..3 replace.
PlaneOp DisplayPlaneOp(int16_t plane_op) {
  switch (plane_op) {
    case 1:
      return PlaneOp::kAnd;
    case 2:
      return PlaneOp::kOr;
    case 3:
      return PlaneOp::kXor;
    default:
      return PlaneOp::kReplace;
  }
}

// The display's style mask for a LineStyle value (only its low 16 bits count).
uint16_t StyleMask(int32_t line_style) {
  return static_cast<uint16_t>(line_style & 0xFFFF);
}

// The style mask of the next line or box: a logical operation always draws
// solid.
uint16_t OneShotStyle() {
  const DrawState& state = Screen().draw_state;
  return state.PlaneOp == 0 ? StyleMask(state.LineStyle) : platform::kSolidLine;
}

// Lines and boxes: the one-shot settings go back to solid and replace.
void EndLineOrBox() {
  Screen().draw_state.LineStyle = kLineStyleSolid;
  Screen().draw_state.PlaneOp = 0;
}

// Runs a figure drawing with the plane operation selected (when it is one),
// then selects replace again.
template <typename Draw>
void WithPlaneOp(Draw draw) {
  platform::GraphicsScreen& graphics = CurrentDisplay().Graphics();
  const PlaneOp op = DisplayPlaneOp(Screen().draw_state.PlaneOp);
  if (op != PlaneOp::kReplace) graphics.SetPlaneOp(op);
  draw();
  if (op != PlaneOp::kReplace) graphics.SetPlaneOp(PlaneOp::kReplace);
}

}  // namespace

PointerHiddenWhileDrawing::PointerHiddenWhileDrawing()
    : hidden_(Screen().draw_state.NoMouseHide == 0) {
  if (hidden_) CurrentDisplay().Mouse().Hide();
}

PointerHiddenWhileDrawing::~PointerHiddenWhileDrawing() {
  if (hidden_) CurrentDisplay().Mouse().Show();
}

int16_t DrawLine(int x1, int y1, int x2, int y2, int32_t colour) {
  if (InRange(x1) && InRange(y1) && InRange(x2) && InRange(y2)) {
    PointerHiddenWhileDrawing pointer;
    platform::GraphicsScreen& graphics = CurrentDisplay().Graphics();
    const uint16_t style = OneShotStyle();
    WithPlaneOp([&] { graphics.Line(x1, y1, x2, y2, colour, style); });
  }
  EndLineOrBox();
  return 0;
}

int16_t DrawBox(int x1, int y1, int x2, int y2, int32_t colour, int16_t& fill) {
  if (InRange(x1) && InRange(y1) && InRange(x2) && InRange(y2)) {
    PointerHiddenWhileDrawing pointer;
    platform::GraphicsScreen& graphics = CurrentDisplay().Graphics();
    const uint16_t style = OneShotStyle();
    WithPlaneOp([&] {
      if (fill != 0) {
        graphics.FilledBox(x1, y1, x2, y2, colour);
      } else {
        graphics.Box(x1, y1, x2, y2, colour, style);
      }
    });
  }
  fill = 0;
  EndLineOrBox();
  return 0;
}

int16_t DrawCircle(float cx, float cy, float r, int32_t colour) {
  if (InRange(static_cast<double>(cx)) && InRange(static_cast<double>(cy)) &&
      InRange(static_cast<double>(r)) && r >= 0.0f) {
    PointerHiddenWhileDrawing pointer;
    WithPlaneOp([&] { CurrentDisplay().Graphics().Circle(cx, cy, r, colour); });
  }
  return 0;
}

int16_t DrawEllipse(float cx, float cy, float rx, float ry, int32_t colour) {
  if (InRange(static_cast<double>(cx)) && InRange(static_cast<double>(cy)) &&
      InRange(static_cast<double>(rx)) && InRange(static_cast<double>(ry)) && rx > 0.0f &&
      ry >= 0.0f) {
    PointerHiddenWhileDrawing pointer;
    // The display's aspect keeps the given radius on the longer axis.
    const double aspect = static_cast<double>(ry) / rx;
    const double radius = aspect > 1.0 ? ry : rx;
    WithPlaneOp(
        [&] { CurrentDisplay().Graphics().Ellipse(cx, cy, radius, colour, 0.0, 360.0, aspect); });
  }
  return 0;
}

int16_t DrawArc(float x1, float y1, float x2, float /*y2*/, int32_t colour, float start,
                float end) {
  const double r = (static_cast<double>(x2) - x1) / 2.0;
  const double cx = x1 + r;
  const double cy = y1 + r;
  if (InRange(cx) && InRange(cy) && InRange(r) && r >= 0.0 && std::isfinite(start) &&
      std::isfinite(end)) {
    PointerHiddenWhileDrawing pointer;
    WithPlaneOp([&] { CurrentDisplay().Graphics().Arc(cx, cy, r, colour, start, end); });
  }
  return 0;
}

int16_t FloodFill(int x, int y, int32_t colour) {
  PointerHiddenWhileDrawing pointer;
  CurrentDisplay().Graphics().FloodFill(x, y, colour, colour);
  return 0;
}

int16_t ScreenGet(int x1, int y1, int x2, int y2, std::vector<uint8_t>& image) {
  PointerHiddenWhileDrawing pointer;
  image = CurrentDisplay().Graphics().GetBlock(x1, y1, x2, y2);
  return 0;
}

int16_t ScreenPut(int x, int y, std::span<const uint8_t> image, int16_t action) {
  if (action < 0 || action > 4 || !InRange(x) || !InRange(y)) return 0;
  PointerHiddenWhileDrawing pointer;
  CurrentDisplay().Graphics().PutBlock(x, y, image, static_cast<platform::PutAction>(action));
  return 0;
}

}  // namespace cardora::ui::screen
