/*
 * Keeps a framebuffer of one byte per pixel, a 16-entry palette and a current plane operation, and
 * draws into them in software. Pixels, lines, boxes and ellipses go through ApplyPixel, which
 * clips and applies the plane operation; fills, glyphs, block images and moves do their own
 * clipping and write pixels directly, ignoring that operation. Block images store each row as four
 * bit planes, converted by the two plane-byte functions. Changes are reported through changes_,
 * and StartMode resets all of this state together.
 */
#include "platform/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace cardora::platform {

namespace {

// Keeps the low four bits, so out-of-range numbers wrap instead of failing: 17 becomes 1 and -1
// becomes 15.
int Colour16(int colour) {
  return colour & 15;
}

// Clips the segment to the rectangle (Liang-Barsky); false when it misses.
bool ClipSegment(double& x1, double& y1, double& x2, double& y2, double left, double top,
                 double right, double bottom) {
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  double t0 = 0.0;
  double t1 = 1.0;
  // The part of the segment with p t <= q.
  auto keep = [&](double p, double q) {
    if (p == 0.0) return q >= 0.0;
    const double t = q / p;
    if (p < 0.0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
    return true;
  };
  if (!keep(-dx, x1 - left) || !keep(dx, right - x1) || !keep(-dy, y1 - top) ||
      !keep(dy, bottom - y1)) {
    return false;
  }
  // The start is saved because both new end points are measured from it, and x1 and y1 are
  // overwritten first.
  const double start_x = x1;
  const double start_y = y1;
  x1 = start_x + t0 * dx;
  y1 = start_y + t0 * dy;
  x2 = start_x + t1 * dx;
  y2 = start_y + t1 * dy;
  return true;
}

}  // namespace

// Components run from 0 to 63. Bits 0, 1 and 2 of the colour number add 42 to blue, green and red,
// and bit 3 adds 21 to all three, so 9 is {21, 21, 63}. Entry 6 is the exception: its green is 21
// instead of 42, which gives brown rather than dark yellow.
Palette StandardVgaPalette() {
  return Palette{{{0, 0, 0},
                  {0, 0, 42},
                  {0, 42, 0},
                  {0, 42, 42},
                  {42, 0, 0},
                  {42, 0, 42},
                  {42, 21, 0},
                  {42, 42, 42},
                  {21, 21, 21},
                  {21, 21, 63},
                  {21, 63, 21},
                  {21, 63, 63},
                  {63, 21, 21},
                  {63, 21, 63},
                  {63, 63, 21},
                  {63, 63, 63}}};
}

// Reads the width and height as little-endian 16-bit numbers: bytes 0x80, 0x02 give 128 + 512 =
// 640. Both outputs stay 0 on failure. An image shorter than its header demands is refused, while
// extra bytes at the end are accepted.
bool BlockImageDimensions(std::span<const uint8_t> image, int& width, int& height) {
  width = height = 0;
  if (image.size() < kBlockImageHeaderBytes) return false;
  int w = image[0] | (image[1] << 8);
  int h = image[2] | (image[3] << 8);
  if (image.size() < BlockImageSize(w, h)) return false;
  width = w;
  height = h;
  return true;
}

// Works on whole colour numbers, which equals doing the operation on each plane separately. With
// kXor a second drawing of the same colour restores the pixel: 5 ^ 15 = 10, and 10 ^ 15 = 5.
uint8_t CombinePixel(PlaneOp op, uint8_t screen, uint8_t colour) {
  switch (op) {
    case PlaneOp::kReplace:
      return colour;
    case PlaneOp::kAnd:
      return screen & colour;
    case PlaneOp::kOr:
      return screen | colour;
    case PlaneOp::kXor:
      return screen ^ colour;
  }
  return colour;
}

// Bit p of a colour goes to plane p, and the first pixel goes to the highest bit. A single pixel
// of colour 5 therefore sets 0x80 in planes 0 and 2. With fewer than 8 pixels the remaining low
// bits stay 0; pixels past the eighth are ignored.
PlaneBytes PlaneBytesOfPixels(std::span<const uint8_t> pixels) {
  PlaneBytes planes{};
  const std::size_t count = std::min<std::size_t>(pixels.size(), 8);
  for (std::size_t i = 0; i < count; ++i) {
    const auto bit = static_cast<uint8_t>(0x80 >> i);
    for (int p = 0; p < 4; ++p) {
      if (pixels[i] & (1 << p)) planes[p] |= bit;
    }
  }
  return planes;
}

// The inverse of PlaneBytesOfPixels: it gathers one bit from each plane into a colour of 0 to 15,
// and writes no more pixels than the span holds.
void PixelsOfPlaneBytes(const PlaneBytes& planes, std::span<uint8_t> pixels) {
  const std::size_t count = std::min<std::size_t>(pixels.size(), 8);
  for (std::size_t i = 0; i < count; ++i) {
    const auto bit = static_cast<uint8_t>(0x80 >> i);
    uint8_t colour = 0;
    for (int p = 0; p < 4; ++p) {
      if (planes[p] & bit) colour |= static_cast<uint8_t>(1 << p);
    }
    pixels[i] = colour;
  }
}

// ---------------------------------------------------------------------------

GraphicsScreen::GraphicsScreen(FrameChanges& changes) : changes_(changes) {
  StartMode(kModeText, kScreenHeightText);
}

// Assigning the buffer may move it, so a span taken from MutableFramebuffer before a mode change
// must not be used after it. Text mode gets a framebuffer too.
void GraphicsScreen::StartMode(int mode, int height) {
  mode_ = mode;
  height_ = height;
  framebuffer_.assign(static_cast<std::size_t>(kScreenWidth) * height_, 0);
  palette_ = StandardVgaPalette();
  plane_op_ = PlaneOp::kReplace;
  changes_.Drawn();
}

// A colour number outside 0 to 15 is ignored, whereas components are cut to six bits, so 64
// becomes 0.
void GraphicsScreen::SetPaletteEntry(int colour, int red, int green, int blue) {
  if (colour < 0 || colour > 15) return;
  palette_[colour] = PaletteEntry{static_cast<uint8_t>(red & 63), static_cast<uint8_t>(green & 63),
                                  static_cast<uint8_t>(blue & 63)};
  changes_.Drawn();
}

PaletteEntry GraphicsScreen::GetPaletteEntry(int colour) const {
  if (colour < 0 || colour > 15) return PaletteEntry{};
  return palette_[colour];
}

void GraphicsScreen::ResetPalette() {
  palette_ = StandardVgaPalette();
  changes_.Drawn();
}

// The change is noted when the span is handed out, not when it is written. A caller that keeps the
// span and writes again after a frame was shown must take it anew for the change to be noticed.
std::span<uint8_t> GraphicsScreen::MutableFramebuffer() {
  changes_.Drawn();
  return framebuffer_;
}

void GraphicsScreen::Clear(int colour) {
  std::fill(framebuffer_.begin(), framebuffer_.end(), static_cast<uint8_t>(Colour16(colour)));
  changes_.Drawn();
}

// --- drawing ---------------------------------------------------------------

void GraphicsScreen::ApplyPixel(int x, int y, int colour) {
  // Callers rely on this test to discard points outside the screen; the shapes deliberately
  // produce some.
  if (!OnScreen(x, y)) return;
  uint8_t& pixel = PixelAt(x, y);
  pixel = CombinePixel(plane_op_, pixel, static_cast<uint8_t>(Colour16(colour)));
  changes_.Drawn();
}

void GraphicsScreen::SetPixel(int x, int y, int colour) {
  ApplyPixel(x, y, colour);
}

int GraphicsScreen::GetPixel(int x, int y) const {
  // -1 cannot be mistaken for a colour; FloodFill and MoveBytes use it to recognise positions off
  // the screen.
  if (!OnScreen(x, y)) return -1;
  return framebuffer_[static_cast<std::size_t>(y) * kScreenWidth + x];
}

void GraphicsScreen::Line(int x1, int y1, int x2, int y2, int colour, uint16_t style) {
  // End points far off the screen are first moved onto its edge, so that the
  // walk below neither overflows nor takes long; the style runs on from where
  // the line would have started. Lines the toolkit draws never need this.
  constexpr int kFar = 1 << 15;
  auto far = [](int v, int size) { return v < -kFar || v > size + kFar; };
  unsigned phase = 0;
  if (far(x1, kScreenWidth) || far(x2, kScreenWidth) || far(y1, height_) || far(y2, height_)) {
    double ax = x1, ay = y1, bx = x2, by = y2;
    // The clip rectangle is one pixel larger than the screen on each side, so the moved end points
    // lie just outside the visible area.
    if (!ClipSegment(ax, ay, bx, by, -1.0, -1.0, kScreenWidth, height_)) return;
    const int nx1 = static_cast<int>(std::lround(ax));
    const int ny1 = static_cast<int>(std::lround(ay));
    // The walk takes one step per unit of the longer axis, so the larger distance is the number of
    // steps left out. The style repeats every 16 steps, hence the low four bits. A level line from
    // x = -40000 is moved to x = -1: 39999 steps are skipped, the phase is 15, and x = 0 gets
    // phase 0, as 40000 is a multiple of 16. The 64-bit type keeps the difference from
    // overflowing.
    const int64_t skipped = std::max(std::llabs(int64_t{nx1} - x1), std::llabs(int64_t{ny1} - y1));
    phase = static_cast<unsigned>(skipped & 15);
    x1 = nx1;
    y1 = ny1;
    x2 = static_cast<int>(std::lround(bx));
    y2 = static_cast<int>(std::lround(by));
  }
  int dx = std::abs(x2 - x1);
  // dy is kept negative, so one error term serves all slopes in the walk below.
  int dy = -std::abs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1;
  int sy = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  int x = x1;
  int y = y1;
  // Far-off end points would take long to walk; the walk stops once the line
  // has left the screen for good (both coordinates moving away from it).
  for (unsigned i = phase;; ++i) {
    // The highest style bit belongs to the first pixel. The counter also advances over gaps and
    // pixels off the screen, so clipping does not shift the pattern.
    if (style & (0x8000u >> (i & 15))) ApplyPixel(x, y, colour);
    if (x == x2 && y == y2) break;
    if ((sx > 0 ? x >= kScreenWidth : x < 0) || (sy > 0 ? y >= height_ : y < 0)) break;
    // Both tests must use the same e2, taken before either step, so that one pass can move
    // diagonally. From (0, 0) to (3, 1) the error starts at 2, and the walk visits (0, 0), (1, 0),
    // (2, 1) and (3, 1).
    int e2 = 2 * error;
    if (e2 >= dy) {
      error += dy;
      x += sx;
    }
    if (e2 <= dx) {
      error += dx;
      y += sy;
    }
  }
}

void GraphicsScreen::Box(int x1, int y1, int x2, int y2, int colour, uint16_t style) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // One counter runs through all four sides, so the style continues around the corners.
  unsigned i = 0;
  auto plot = [&](int x, int y) {
    if (style & (0x8000u >> (i & 15))) ApplyPixel(x, y, colour);
    ++i;
  };
  // Whole outlines far off the screen are not walked.
  x1 = std::max(x1, -1), y1 = std::max(y1, -1);
  // Edges beyond the screen are pulled to the line just outside it, where ApplyPixel discards
  // them; an edge that was hidden does not appear at the border. A box wholly to one side ends up
  // with its corners reversed and is dropped.
  x2 = std::min(x2, kScreenWidth), y2 = std::min(y2, height_);
  if (x1 > x2 || y1 > y2) return;
  // A box of a single row or column is drawn in one pass, because the outline walk would go back
  // over the same pixels and kXor would erase them.
  if (y1 == y2) {
    for (int x = x1; x <= x2; ++x)
      plot(x, y1);
    return;
  }
  if (x1 == x2) {
    for (int y = y1; y <= y2; ++y)
      plot(x1, y);
    return;
  }
  // Clockwise from the top left corner. The loop bounds give each corner to just one side, so no
  // pixel is combined twice.
  for (int x = x1; x <= x2; ++x)
    plot(x, y1);
  for (int y = y1 + 1; y <= y2; ++y)
    plot(x2, y);
  for (int x = x2 - 1; x >= x1; --x)
    plot(x, y2);
  for (int y = y2 - 1; y > y1; --y)
    plot(x1, y);
}

void GraphicsScreen::FilledBox(int x1, int y1, int x2, int y2, int colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // After clamping, a box wholly off the screen has a start greater than its end, and the loops do
  // not run.
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kScreenWidth - 1);
  y2 = std::min(y2, height_ - 1);
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x)
      ApplyPixel(x, y, colour);
  }
}

// The radius is the longer half-axis: an aspect of 0.5 halves the height, and an aspect of 2
// halves the width. Aspects of zero or less count as 1. The outline is computed for one quadrant,
// mirrored, stripped of duplicates and then filtered by angle.
void GraphicsScreen::Ellipse(double cx, double cy, double radius, int colour, double start_degrees,
                             double end_degrees, double aspect) {
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(radius) ||
      !std::isfinite(start_degrees) || !std::isfinite(end_degrees) || !std::isfinite(aspect)) {
    return;
  }
  radius = std::fabs(radius);
  if (aspect <= 0) aspect = 1.0;
  double rx_real = aspect <= 1.0 ? radius : radius / aspect;
  double ry_real = aspect <= 1.0 ? radius * aspect : radius;
  // Nothing larger than a few screens is worth drawing.
  if (rx_real > 4096 || ry_real > 4096 || std::fabs(cx) > 8192 || std::fabs(cy) > 8192) return;
  int centre_x = static_cast<int>(std::lround(cx));
  int centre_y = static_cast<int>(std::lround(cy));
  int rx = static_cast<int>(std::lround(rx_real));
  int ry = static_cast<int>(std::lround(ry_real));

  // First-quadrant points of the midpoint ellipse, mirrored.
  std::vector<std::pair<int, int>> quadrant;
  // A half-axis that rounds to 0 leaves a straight line, or a single point when both do.
  if (rx == 0 || ry == 0) {
    for (int x = 0; x <= rx; ++x)
      quadrant.emplace_back(x, 0);
    for (int y = 0; y <= ry; ++y)
      quadrant.emplace_back(0, y);
  } else {
    double rx2 = static_cast<double>(rx) * rx;
    double ry2 = static_cast<double>(ry) * ry;
    int x = 0;
    int y = ry;
    double px = 0;
    double py = 2 * rx2 * y;
    double p = ry2 - rx2 * ry + 0.25 * rx2;
    // In the flatter part of the curve x advances on each step and the sign of p decides whether y
    // drops. px and py hold 2 * ry2 * x and 2 * rx2 * y; the part ends when they meet.
    while (px < py) {
      quadrant.emplace_back(x, y);
      ++x;
      px += 2 * ry2;
      if (p < 0) {
        p += ry2 + px;
      } else {
        --y;
        py -= 2 * rx2;
        p += ry2 + px - py;
      }
    }
    // The steeper part needs a new decision value, because now y drops on each step and the sign
    // decides whether x advances.
    p = ry2 * (x + 0.5) * (x + 0.5) + rx2 * (y - 1.0) * (y - 1.0) - rx2 * ry2;
    while (y >= 0) {
      quadrant.emplace_back(x, y);
      --y;
      py -= 2 * rx2;
      if (p > 0) {
        p += rx2 - py;
      } else {
        ++x;
        px += 2 * ry2;
        p += rx2 - py + px;
      }
    }
  }
  std::vector<std::pair<int, int>> points;  // (dx, dy), screen y downwards
  points.reserve(quadrant.size() * 4);
  for (auto [x, y] : quadrant) {
    points.emplace_back(x, y);
    points.emplace_back(-x, y);
    points.emplace_back(x, -y);
    points.emplace_back(-x, -y);
  }
  // Mirroring repeats the points on the axes, and a repeated point would cancel itself under kXor.
  // With both half-axes 1 the quadrant is (0, 1) and (1, 0); mirroring makes eight entries, of
  // which four are distinct. Sorting comes first because std::unique removes only neighbouring
  // duplicates.
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());

  // Decided before the reduction below, which turns 360 into 0 and would leave only a single angle
  // of a full ellipse.
  bool whole = end_degrees - start_degrees >= 360.0 || start_degrees - end_degrees >= 360.0 ||
               (start_degrees == 0.0 && end_degrees == 360.0);
  double start = std::fmod(start_degrees, 360.0);
  if (start < 0) start += 360.0;
  double end = std::fmod(end_degrees, 360.0);
  if (end < 0) end += 360.0;
  for (auto [dx, dy] : points) {
    if (!whole) {
      // Angle of the point on the ellipse, counter-clockwise from the right.
      double a =
          std::atan2(-dy / std::max(ry_real, 0.5), dx / std::max(rx_real, 0.5)) * 180.0 / M_PI;
      if (a < 0) a += 360.0;
      // When start exceeds end the arc passes through 0 degrees: from 270 to 90 it takes angles
      // from 270 up or to 90 down, the right half.
      bool inside = start <= end ? (a >= start && a <= end) : (a >= start || a <= end);
      if (!inside) continue;
    }
    ApplyPixel(centre_x + dx, centre_y + dy, colour);
  }
}

void GraphicsScreen::FloodFill(int x, int y, int fill_colour, int border_colour) {
  if (GetPixel(x, y) < 0) return;
  auto fill = static_cast<uint8_t>(Colour16(fill_colour));
  auto border = static_cast<uint8_t>(Colour16(border_colour));
  auto at = [&](int px, int py) -> uint8_t& { return PixelAt(px, py); };
  if (at(x, y) == border) return;
  // Filled pixels need not have the border colour, so colour alone would leave them open and the
  // fill would not end. The marks also let an area that already has the fill colour be crossed.
  std::vector<uint8_t> visited(framebuffer_.size(), 0);
  std::vector<std::pair<int, int>> stack;
  stack.emplace_back(x, y);
  auto open = [&](int px, int py) {
    return at(px, py) != border && !visited[static_cast<std::size_t>(py) * kScreenWidth + px];
  };
  while (!stack.empty()) {
    auto [sx, sy] = stack.back();
    stack.pop_back();
    // Another seed may have filled this run since the entry was pushed.
    if (!open(sx, sy)) continue;
    int left = sx;
    while (left > 0 && open(left - 1, sy))
      --left;
    int right = sx;
    while (right < kScreenWidth - 1 && open(right + 1, sy))
      ++right;
    for (int px = left; px <= right; ++px) {
      visited[static_cast<std::size_t>(sy) * kScreenWidth + px] = 1;
      at(px, sy) = fill;
    }
    for (int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= height_) continue;
      bool in_run = false;
      for (int px = left; px <= right; ++px) {
        bool o = open(px, ny);
        // One seed for each open run is enough, since the run is widened to its full extent when
        // popped. With open pixels at 3, 4 and 7 in the neighbouring row, only 3 and 7 are pushed.
        if (o && !in_run) stack.emplace_back(px, ny);
        in_run = o;
      }
    }
  }
  changes_.Drawn();
}

std::vector<uint8_t> GraphicsScreen::GetBlock(int x1, int y1, int x2, int y2) const {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kScreenWidth - 1);
  // In text mode the height counts as 0, which leads to an empty image with a 0 by 0 header.
  y2 = std::min(y2, (mode_ == kModeText ? 0 : height_) - 1);
  int width = x2 >= x1 ? x2 - x1 + 1 : 0;
  int height = y2 >= y1 ? y2 - y1 + 1 : 0;
  if (width == 0 || height == 0) width = height = 0;
  std::vector<uint8_t> image(BlockImageSize(width, height), 0);
  image[0] = static_cast<uint8_t>(width & 0xFF);
  image[1] = static_cast<uint8_t>(width >> 8);
  image[2] = static_cast<uint8_t>(height & 0xFF);
  image[3] = static_cast<uint8_t>(height >> 8);
  const int row_bytes = BlockImageRowBytes(width);
  for (int r = 0; r < height; ++r) {
    uint8_t* row = &image[kBlockImageHeaderBytes + static_cast<std::size_t>(r) * 4 * row_bytes];
    const uint8_t* pixels = &framebuffer_[static_cast<std::size_t>(y1 + r) * kScreenWidth + x1];
    for (int b = 0; b < row_bytes; ++b) {
      // The last byte of a row may cover fewer than 8 pixels: in a row 10 wide the second byte
      // takes 2, and its unused bits stay 0.
      const auto count = static_cast<std::size_t>(std::min(8, width - 8 * b));
      const PlaneBytes planes = PlaneBytesOfPixels({pixels + 8 * b, count});
      for (int p = 0; p < 4; ++p)
        row[p * row_bytes + b] = planes[p];
    }
  }
  return image;
}

// False means a malformed image or an unknown action. A valid image that has nothing to draw, in
// text mode or wholly off the screen, still returns true.
bool GraphicsScreen::PutBlock(int x, int y, std::span<const uint8_t> image, PutAction action) {
  int width = 0;
  int height = 0;
  if (!BlockImageDimensions(image, width, height)) return false;
  if (static_cast<int>(action) > static_cast<int>(PutAction::kXor)) return false;
  if (mode_ == kModeText) return true;
  // Wholly off the screen: nothing to draw (and no arithmetic past the int range).
  if (x >= kScreenWidth || y >= height_ || int64_t{x} + width <= 0 || int64_t{y} + height <= 0) {
    return true;
  }
  // PRESET is a replace of the inverted colours; the other actions are the
  // plane operations.
  const bool invert = action == PutAction::kPreset;
  const PlaneOp op = action == PutAction::kAnd   ? PlaneOp::kAnd
                     : action == PutAction::kOr  ? PlaneOp::kOr
                     : action == PutAction::kXor ? PlaneOp::kXor
                                                 : PlaneOp::kReplace;
  const int row_bytes = BlockImageRowBytes(width);
  for (int r = 0; r < height; ++r) {
    const int py = y + r;
    if (py < 0 || py >= height_) continue;
    const uint8_t* row =
        &image[kBlockImageHeaderBytes + static_cast<std::size_t>(r) * 4 * row_bytes];
    for (int b = 0; b < row_bytes; ++b) {
      std::array<uint8_t, 8> colours{};
      PixelsOfPlaneBytes(
          {row[b], row[row_bytes + b], row[2 * row_bytes + b], row[3 * row_bytes + b]}, colours);
      // The width test drops the padding bits of the last byte, which would otherwise be drawn as
      // pixels beyond the image.
      for (int i = 0; i < 8 && 8 * b + i < width; ++i) {
        const int px = x + 8 * b + i;
        if (px < 0 || px >= kScreenWidth) continue;
        // The mask keeps the inverted colour within 0 to 15: 5 becomes 10.
        const uint8_t colour = invert ? static_cast<uint8_t>(~colours[i] & 15) : colours[i];
        uint8_t& pixel = PixelAt(px, py);
        pixel = CombinePixel(op, pixel, colour);
      }
    }
  }
  changes_.Drawn();
  return true;
}

// A negative background leaves the pixels without ink as they are. Glyph rows are one byte each,
// with the highest bit at the left.
void GraphicsScreen::DrawGlyph(int x, int y, uint8_t code, const FontTable& font, int foreground,
                               int background) {
  if (!font.valid() || mode_ == kModeText) return;
  if (x >= kScreenWidth || y >= height_ || x <= -8 || y <= -font.height) return;
  const uint8_t* rows = font.Glyph(code);
  auto fg = static_cast<uint8_t>(Colour16(foreground));
  bool transparent = background < 0;
  auto bg = static_cast<uint8_t>(Colour16(background));
  for (int r = 0; r < font.height; ++r) {
    int py = y + r;
    if (py < 0 || py >= height_) continue;
    for (int c = 0; c < 8; ++c) {
      int px = x + c;
      if (px < 0 || px >= kScreenWidth) continue;
      bool ink = rows[r] & (0x80 >> c);
      if (!ink && transparent) continue;
      PixelAt(px, py) = ink ? fg : bg;
    }
  }
  changes_.Drawn();
}

void GraphicsScreen::DrawText(int x, int y, std::string_view text, const FontTable& font,
                              int foreground, int background) {
  // Each byte is one glyph, with no treatment of line ends. The cast keeps codes from 128 up from
  // turning negative where char is signed. Characters left of the screen draw nothing but still
  // advance x.
  for (char ch : text) {
    if (x >= kScreenWidth) break;
    DrawGlyph(x, y, static_cast<uint8_t>(ch), font, foreground, background);
    x += 8;
  }
}

// Horizontal positions and distances count bytes of 8 pixels, vertical ones count rows. The source
// keeps its contents except where the target overlaps it.
void GraphicsScreen::MoveBytes(int left_byte, int top, int width_bytes, int rows, int dx_bytes,
                               int dy_rows) {
  if (width_bytes <= 0 || rows <= 0 || mode_ == kModeText) return;
  if (width_bytes > kScreenWidth / 8 || rows > height_) {
    width_bytes = std::min(width_bytes, kScreenWidth / 8);
    rows = std::min(rows, height_);
  }
  // A source or a target wholly off the screen moves nothing.
  const int64_t target_left = int64_t{left_byte} + dx_bytes;
  const int64_t target_top = int64_t{top} + dy_rows;
  auto off = [&](int64_t byte, int64_t row) {
    return byte >= kScreenWidth / 8 || byte + width_bytes <= 0 || row >= height_ || row + rows <= 0;
  };
  // Past this test the positions are within about a screen of the origin, so the multiplications
  // by 8 below cannot overflow.
  if (off(left_byte, top) || off(target_left, target_top)) return;
  int width = width_bytes * 8;
  int x0 = left_byte * 8;
  // The whole source is copied before anything is written, so overlapping areas move correctly in
  // any direction. Pixels from off the screen are stored as -1 and leave their target unchanged.
  std::vector<int16_t> copy(static_cast<std::size_t>(width) * rows, -1);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < width; ++c) {
      int v = GetPixel(x0 + c, top + r);
      copy[static_cast<std::size_t>(r) * width + c] = static_cast<int16_t>(v);
    }
  }
  int nx = x0 + dx_bytes * 8;
  int ny = top + dy_rows;
  for (int r = 0; r < rows; ++r) {
    int y = ny + r;
    if (y < 0 || y >= height_) continue;
    for (int c = 0; c < width; ++c) {
      int x = nx + c;
      int16_t v = copy[static_cast<std::size_t>(r) * width + c];
      if (x < 0 || x >= kScreenWidth || v < 0) continue;
      PixelAt(x, y) = static_cast<uint8_t>(v);
    }
  }
  changes_.Drawn();
}

}  // namespace cardora::platform
