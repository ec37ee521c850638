#include "platform/display.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/host/code_page_437.h"

namespace cardora::platform {

namespace {

// Set by the signal handlers; read where the program waits for input.
volatile std::sig_atomic_t g_close_signal = 0;

PointerShape DefaultPointer() {
  // A plain arrow: black outline, white inside, tip at the top left.
  PointerShape shape;
  for (int r = 0; r < 16; ++r) {
    uint16_t outline = 0;
    uint16_t inside = 0;
    if (r < 12) {
      int width = r + 1;
      outline = static_cast<uint16_t>(0xFFFF << (16 - std::min(width + 1, 16)));
      if (width > 1) inside = static_cast<uint16_t>(((1u << (width - 1)) - 1) << (16 - width));
    }
    shape.masks[r] = static_cast<uint16_t>(~outline);
    shape.masks[16 + r] = inside;
  }
  shape.hot_x = 0;
  shape.hot_y = 0;
  return shape;
}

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
  const double start_x = x1;
  const double start_y = y1;
  x1 = start_x + t0 * dx;
  y1 = start_y + t0 * dy;
  x2 = start_x + t1 * dx;
  y2 = start_y + t1 * dy;
  return true;
}

}  // namespace

void NoteCloseSignal() {
  g_close_signal = 1;
}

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

int LetterScanCode(char letter) {
  static constexpr uint8_t kScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (letter >= 'a' && letter <= 'z') return kScan[letter - 'a'];
  if (letter >= 'A' && letter <= 'Z') return kScan[letter - 'A'];
  return 0;
}

BiosKey BiosKey::FromCode(int code) {
  if (code > 0 && code < 256) return BiosKey{static_cast<uint8_t>(code), 0};
  if (code < 0 && code > -256) return BiosKey{0, static_cast<uint8_t>(-code)};
  return BiosKey{};
}

// ---------------------------------------------------------------------------

Display::Display() {
  for (auto& plane : spare_)
    plane.assign(kSparePlaneBytes, 0);
  mouse_.shape = DefaultPointer();
  SetMode(kModeText);
}

Display::~Display() = default;

bool Display::SetMode(int mode) {
  int height = 0;
  switch (mode) {
    case kModeText:
      height = 400;
      break;
    case kModeEga:
      height = kScreenHeightEga;
      break;
    case kModeVga:
      if (adapter_class_ == kAdapterEgaColour) return false;
      height = kScreenHeightVga;
      break;
    default:
      return false;
  }
  mode_ = mode;
  height_ = height;
  framebuffer_.assign(static_cast<std::size_t>(kScreenWidth) * height_, 0);
  palette_ = StandardVgaPalette();
  plane_op_ = PlaneOp::kReplace;
  text_chars_.fill(' ');
  text_attributes_.fill(7);
  text_attribute_ = 7;
  text_row_ = text_column_ = 1;
  mouse_.min_x = mouse_.min_y = 0;
  mouse_.max_x = kScreenWidth - 1;
  mouse_.max_y = height_ - 1;
  mouse_.x = std::clamp(mouse_.x, mouse_.min_x, mouse_.max_x);
  mouse_.y = std::clamp(mouse_.y, mouse_.min_y, mouse_.max_y);
  MarkDrawn();
  return true;
}

void Display::SetPaletteEntry(int colour, int red, int green, int blue) {
  if (colour < 0 || colour > 15) return;
  palette_[colour] = PaletteEntry{static_cast<uint8_t>(red & 63), static_cast<uint8_t>(green & 63),
                                  static_cast<uint8_t>(blue & 63)};
  MarkDrawn();
}

PaletteEntry Display::GetPaletteEntry(int colour) const {
  if (colour < 0 || colour > 15) return PaletteEntry{};
  return palette_[colour];
}

void Display::ResetPalette() {
  palette_ = StandardVgaPalette();
  MarkDrawn();
}

std::span<uint8_t> Display::MutableFramebuffer() {
  MarkDrawn();
  return framebuffer_;
}

void Display::Clear(int colour) {
  std::fill(framebuffer_.begin(), framebuffer_.end(), static_cast<uint8_t>(Colour16(colour)));
  MarkDrawn();
}

// --- drawing ---------------------------------------------------------------

void Display::ApplyPixel(int x, int y, int colour) {
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= height_ || mode_ == kModeText) return;
  uint8_t& pixel = framebuffer_[static_cast<std::size_t>(y) * kScreenWidth + x];
  auto c = static_cast<uint8_t>(Colour16(colour));
  switch (plane_op_) {
    case PlaneOp::kReplace:
      pixel = c;
      break;
    case PlaneOp::kAnd:
      pixel &= c;
      break;
    case PlaneOp::kOr:
      pixel |= c;
      break;
    case PlaneOp::kXor:
      pixel ^= c;
      break;
  }
  MarkDrawn();
}

void Display::SetPixel(int x, int y, int colour) {
  ApplyPixel(x, y, colour);
}

int Display::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= height_ || mode_ == kModeText) return -1;
  return framebuffer_[static_cast<std::size_t>(y) * kScreenWidth + x];
}

void Display::Line(int x1, int y1, int x2, int y2, int colour, uint16_t style) {
  // End points far off the screen are first moved onto its edge, so that the
  // walk below neither overflows nor takes long; the style runs on from where
  // the line would have started. Lines the toolkit draws never need this.
  constexpr int kFar = 1 << 15;
  auto far = [](int v, int size) { return v < -kFar || v > size + kFar; };
  unsigned phase = 0;
  if (far(x1, kScreenWidth) || far(x2, kScreenWidth) || far(y1, height_) || far(y2, height_)) {
    double ax = x1, ay = y1, bx = x2, by = y2;
    if (!ClipSegment(ax, ay, bx, by, -1.0, -1.0, kScreenWidth, height_)) return;
    const int nx1 = static_cast<int>(std::lround(ax));
    const int ny1 = static_cast<int>(std::lround(ay));
    const int64_t skipped = std::max(std::llabs(int64_t{nx1} - x1), std::llabs(int64_t{ny1} - y1));
    phase = static_cast<unsigned>(skipped & 15);
    x1 = nx1;
    y1 = ny1;
    x2 = static_cast<int>(std::lround(bx));
    y2 = static_cast<int>(std::lround(by));
  }
  int dx = std::abs(x2 - x1);
  int dy = -std::abs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1;
  int sy = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  int x = x1;
  int y = y1;
  // Far-off end points would take long to walk; the walk stops once the line
  // has left the screen for good (both coordinates moving away from it).
  for (unsigned i = phase;; ++i) {
    if (style & (0x8000u >> (i & 15))) ApplyPixel(x, y, colour);
    if (x == x2 && y == y2) break;
    if ((sx > 0 ? x >= kScreenWidth : x < 0) || (sy > 0 ? y >= height_ : y < 0)) break;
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

void Display::Box(int x1, int y1, int x2, int y2, int colour, uint16_t style) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  unsigned i = 0;
  auto plot = [&](int x, int y) {
    if (style & (0x8000u >> (i & 15))) ApplyPixel(x, y, colour);
    ++i;
  };
  // Whole outlines far off the screen are not walked.
  x1 = std::max(x1, -1), y1 = std::max(y1, -1);
  x2 = std::min(x2, kScreenWidth), y2 = std::min(y2, height_);
  if (x1 > x2 || y1 > y2) return;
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
  for (int x = x1; x <= x2; ++x)
    plot(x, y1);
  for (int y = y1 + 1; y <= y2; ++y)
    plot(x2, y);
  for (int x = x2 - 1; x >= x1; --x)
    plot(x, y2);
  for (int y = y2 - 1; y > y1; --y)
    plot(x1, y);
}

void Display::FilledBox(int x1, int y1, int x2, int y2, int colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kScreenWidth - 1);
  y2 = std::min(y2, height_ - 1);
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x)
      ApplyPixel(x, y, colour);
  }
}

void Display::Ellipse(double cx, double cy, double radius, int colour, double start_degrees,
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
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());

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
      bool inside = start <= end ? (a >= start && a <= end) : (a >= start || a <= end);
      if (!inside) continue;
    }
    ApplyPixel(centre_x + dx, centre_y + dy, colour);
  }
}

void Display::FloodFill(int x, int y, int fill_colour, int border_colour) {
  if (GetPixel(x, y) < 0) return;
  auto fill = static_cast<uint8_t>(Colour16(fill_colour));
  auto border = static_cast<uint8_t>(Colour16(border_colour));
  auto at = [&](int px, int py) -> uint8_t& {
    return framebuffer_[static_cast<std::size_t>(py) * kScreenWidth + px];
  };
  if (at(x, y) == border) return;
  std::vector<uint8_t> visited(framebuffer_.size(), 0);
  std::vector<std::pair<int, int>> stack;
  stack.emplace_back(x, y);
  auto open = [&](int px, int py) {
    return at(px, py) != border && !visited[static_cast<std::size_t>(py) * kScreenWidth + px];
  };
  while (!stack.empty()) {
    auto [sx, sy] = stack.back();
    stack.pop_back();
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
        if (o && !in_run) stack.emplace_back(px, ny);
        in_run = o;
      }
    }
  }
  MarkDrawn();
}

std::vector<uint8_t> Display::GetBlock(int x1, int y1, int x2, int y2) const {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kScreenWidth - 1);
  y2 = std::min(y2, (mode_ == kModeText ? 0 : height_) - 1);
  int width = x2 >= x1 ? x2 - x1 + 1 : 0;
  int height = y2 >= y1 ? y2 - y1 + 1 : 0;
  if (width == 0 || height == 0) width = height = 0;
  std::vector<uint8_t> image(BlockImageSize(width, height), 0);
  image[0] = static_cast<uint8_t>(width & 0xFF);
  image[1] = static_cast<uint8_t>(width >> 8);
  image[2] = static_cast<uint8_t>(height & 0xFF);
  image[3] = static_cast<uint8_t>(height >> 8);
  int row_bytes = BlockImageRowBytes(width);
  for (int r = 0; r < height; ++r) {
    uint8_t* row = &image[kBlockImageHeaderBytes + static_cast<std::size_t>(r) * 4 * row_bytes];
    for (int c = 0; c < width; ++c) {
      int colour = framebuffer_[static_cast<std::size_t>(y1 + r) * kScreenWidth + x1 + c];
      uint8_t bit = static_cast<uint8_t>(0x80 >> (c & 7));
      for (int p = 0; p < 4; ++p) {
        if (colour & (1 << p)) row[p * row_bytes + c / 8] |= bit;
      }
    }
  }
  return image;
}

bool Display::PutBlock(int x, int y, std::span<const uint8_t> image, PutAction action) {
  int width = 0;
  int height = 0;
  if (!BlockImageDimensions(image, width, height)) return false;
  if (static_cast<int>(action) > static_cast<int>(PutAction::kXor)) return false;
  if (mode_ == kModeText) return true;
  // Wholly off the screen: nothing to draw (and no arithmetic past the int range).
  if (x >= kScreenWidth || y >= height_ || int64_t{x} + width <= 0 || int64_t{y} + height <= 0) {
    return true;
  }
  int row_bytes = BlockImageRowBytes(width);
  for (int r = 0; r < height; ++r) {
    int py = y + r;
    if (py < 0 || py >= height_) continue;
    const uint8_t* row =
        &image[kBlockImageHeaderBytes + static_cast<std::size_t>(r) * 4 * row_bytes];
    for (int c = 0; c < width; ++c) {
      int px = x + c;
      if (px < 0 || px >= kScreenWidth) continue;
      uint8_t bit = static_cast<uint8_t>(0x80 >> (c & 7));
      uint8_t colour = 0;
      for (int p = 0; p < 4; ++p) {
        if (row[p * row_bytes + c / 8] & bit) colour |= static_cast<uint8_t>(1 << p);
      }
      uint8_t& pixel = framebuffer_[static_cast<std::size_t>(py) * kScreenWidth + px];
      switch (action) {
        case PutAction::kPset:
          pixel = colour;
          break;
        case PutAction::kPreset:
          pixel = static_cast<uint8_t>(~colour & 15);
          break;
        case PutAction::kAnd:
          pixel &= colour;
          break;
        case PutAction::kOr:
          pixel |= colour;
          break;
        case PutAction::kXor:
          pixel ^= colour;
          break;
      }
    }
  }
  MarkDrawn();
  return true;
}

void Display::DrawGlyph(int x, int y, uint8_t code, const FontTable& font, int foreground,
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
      framebuffer_[static_cast<std::size_t>(py) * kScreenWidth + px] = ink ? fg : bg;
    }
  }
  MarkDrawn();
}

void Display::DrawText(int x, int y, std::string_view text, const FontTable& font, int foreground,
                       int background) {
  for (char ch : text) {
    if (x >= kScreenWidth) break;
    DrawGlyph(x, y, static_cast<uint8_t>(ch), font, foreground, background);
    x += 8;
  }
}

// --- spare display memory ------------------------------------------------------

void Display::CopyToSpare(int left_byte, int top, int width_bytes, int rows, std::size_t store) {
  if (width_bytes <= 0 || rows <= 0 || mode_ == kModeText) return;
  for (int r = 0; r < rows; ++r) {
    const int64_t y = int64_t{top} + r;
    for (int b = 0; b < width_bytes; ++b) {
      std::size_t offset = store + static_cast<std::size_t>(r) * width_bytes + b;
      if (offset >= kSparePlaneBytes) return;
      const int64_t column = int64_t{left_byte} + b;
      if (y < 0 || y >= height_ || column < 0 || column >= kScreenWidth / 8) continue;
      const uint8_t* pixels =
          &framebuffer_[static_cast<std::size_t>(y) * kScreenWidth + column * 8];
      for (int p = 0; p < 4; ++p) {
        uint8_t byte = 0;
        for (int i = 0; i < 8; ++i) {
          if (pixels[i] & (1 << p)) byte |= static_cast<uint8_t>(0x80 >> i);
        }
        spare_[p][offset] = byte;
      }
    }
  }
}

void Display::CopyFromSpare(int left_byte, int top, int width_bytes, int rows, std::size_t store) {
  if (width_bytes <= 0 || rows <= 0 || mode_ == kModeText) return;
  for (int r = 0; r < rows; ++r) {
    const int64_t y = int64_t{top} + r;
    for (int b = 0; b < width_bytes; ++b) {
      std::size_t offset = store + static_cast<std::size_t>(r) * width_bytes + b;
      if (offset >= kSparePlaneBytes) return;
      const int64_t column = int64_t{left_byte} + b;
      if (y < 0 || y >= height_ || column < 0 || column >= kScreenWidth / 8) continue;
      uint8_t* pixels = &framebuffer_[static_cast<std::size_t>(y) * kScreenWidth + column * 8];
      for (int i = 0; i < 8; ++i) {
        uint8_t colour = 0;
        for (int p = 0; p < 4; ++p) {
          if (spare_[p][offset] & (0x80 >> i)) colour |= static_cast<uint8_t>(1 << p);
        }
        pixels[i] = colour;
      }
    }
  }
  MarkDrawn();
}

std::span<uint8_t> Display::SparePlane(int plane) {
  if (plane < 0 || plane > 3) return {};
  return spare_[plane];
}

void Display::MoveBytes(int left_byte, int top, int width_bytes, int rows, int dx_bytes,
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
  if (off(left_byte, top) || off(target_left, target_top)) return;
  int width = width_bytes * 8;
  int x0 = left_byte * 8;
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
      framebuffer_[static_cast<std::size_t>(y) * kScreenWidth + x] = static_cast<uint8_t>(v);
    }
  }
  MarkDrawn();
}

// --- text ------------------------------------------------------------------------

void Display::TextLocate(int row, int column) {
  text_row_ = std::clamp(row, 1, kTextRows);
  text_column_ = std::clamp(column, 1, kTextColumns);
}

void Display::TextSetColour(int foreground, int background) {
  text_attribute_ = static_cast<uint8_t>((foreground & 15) | ((background & 7) << 4));
}

void Display::TextClear() {
  text_chars_.fill(' ');
  text_attributes_.fill(text_attribute_);
  if (mode_ != kModeText) {
    Clear(text_attribute_ >> 4);
  }
  text_row_ = text_column_ = 1;
  MarkDrawn();
}

void Display::TextScrollUp() {
  std::copy(text_chars_.begin() + kTextColumns, text_chars_.end(), text_chars_.begin());
  std::copy(text_attributes_.begin() + kTextColumns, text_attributes_.end(),
            text_attributes_.begin());
  std::fill(text_chars_.end() - kTextColumns, text_chars_.end(), ' ');
  std::fill(text_attributes_.end() - kTextColumns, text_attributes_.end(), text_attribute_);
}

void Display::TextDrawCellGraphics(int row, int column) {
  std::size_t cell = static_cast<std::size_t>(row - 1) * kTextColumns + (column - 1);
  DrawGlyph((column - 1) * 8, (row - 1) * 16, text_chars_[cell], BuiltinFont8x16(),
            text_attributes_[cell] & 15, text_attributes_[cell] >> 4);
}

void Display::TextPrint(std::string_view text) {
  for (char ch : text) {
    if (ch == '\r') {
      text_column_ = 1;
      continue;
    }
    if (ch == '\n') {
      text_column_ = 1;
      if (++text_row_ > kTextRows) {
        TextScrollUp();
        text_row_ = kTextRows;
      }
      continue;
    }
    std::size_t cell = static_cast<std::size_t>(text_row_ - 1) * kTextColumns + (text_column_ - 1);
    text_chars_[cell] = static_cast<uint8_t>(ch);
    text_attributes_[cell] = text_attribute_;
    if (mode_ != kModeText) TextDrawCellGraphics(text_row_, text_column_);
    if (++text_column_ > kTextColumns) {
      text_column_ = 1;
      if (++text_row_ > kTextRows) {
        TextScrollUp();
        text_row_ = kTextRows;
      }
    }
  }
  MarkDrawn();
}

uint8_t Display::TextCharAt(int row, int column) const {
  if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) return 0;
  return text_chars_[static_cast<std::size_t>(row - 1) * kTextColumns + (column - 1)];
}

uint8_t Display::TextAttributeAt(int row, int column) const {
  if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) return 0;
  return text_attributes_[static_cast<std::size_t>(row - 1) * kTextColumns + (column - 1)];
}

std::string Display::TextScreenTranscript() const {
  std::string out;
  for (int row = 0; row < kTextRows; ++row) {
    std::string line(reinterpret_cast<const char*>(&text_chars_[row * kTextColumns]), kTextColumns);
    for (char& ch : line) {
      if (ch == 0) ch = ' ';
    }
    std::size_t end = line.find_last_not_of(' ');
    if (end == std::string::npos) continue;
    line.resize(end + 1);
    // Control bytes show as their symbols on the screen; in the terminal they
    // would act, so they are written as the symbols.
    for (char ch : line) {
      host::AppendUtf8(out, host::UnicodeFromCp437(static_cast<uint8_t>(ch)));
    }
    out += '\n';
  }
  return out;
}

// --- mouse -----------------------------------------------------------------------

int Display::MouseReset() {
  if (mouse_buttons_available_ == 0) return 0;
  PointerShape shape = DefaultPointer();
  mouse_ = MouseDriverState{};
  mouse_.shape = shape;
  mouse_.max_y = (mode_ == kModeText ? 400 : height_) - 1;
  mouse_.x = kScreenWidth / 2;
  mouse_.y = (mouse_.max_y + 1) / 2;
  MarkDrawn();
  return mouse_buttons_available_;
}

void Display::MouseShow() {
  if (mouse_buttons_available_ == 0) return;
  if (!mouse_.visible) MarkDrawn();
  mouse_.visible = true;
}

void Display::MouseHide() {
  if (mouse_buttons_available_ == 0) return;
  if (mouse_.visible) MarkDrawn();
  mouse_.visible = false;
}

MouseStatus Display::MouseState() {
  Poll();
  NoteMouseLooked();
  if (mouse_buttons_available_ == 0) return MouseStatus{};
  return MouseStatus{mouse_.x, mouse_.y, mouse_.enabled ? mouse_held_ : 0};
}

MouseReleaseInfo Display::MouseReleases(int button) {
  Poll();
  NoteMouseLooked();
  if (mouse_buttons_available_ == 0 || button < 0 || button > 2) return MouseReleaseInfo{};
  MouseReleaseInfo info = mouse_.releases[button];
  mouse_.releases[button].count = 0;
  return info;
}

void Display::MouseSetPosition(int x, int y) {
  if (mouse_buttons_available_ == 0) return;
  mouse_.x = std::clamp(x, mouse_.min_x, mouse_.max_x);
  mouse_.y = std::clamp(y, mouse_.min_y, mouse_.max_y);
  if (mouse_.visible) MarkDrawn();
}

void Display::MouseSetRange(int x1, int y1, int x2, int y2) {
  if (mouse_buttons_available_ == 0) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  int max_y = (mode_ == kModeText ? 400 : height_) - 1;
  mouse_.min_x = std::clamp(x1, 0, kScreenWidth - 1);
  mouse_.max_x = std::clamp(x2, 0, kScreenWidth - 1);
  mouse_.min_y = std::clamp(y1, 0, max_y);
  mouse_.max_y = std::clamp(y2, 0, max_y);
  MouseSetPosition(mouse_.x, mouse_.y);
}

void Display::MouseSetShape(const PointerShape& shape) {
  if (mouse_buttons_available_ == 0) return;
  mouse_.shape = shape;
  mouse_.shape.hot_x = std::clamp(shape.hot_x, -16, 16);
  mouse_.shape.hot_y = std::clamp(shape.hot_y, -16, 16);
  if (mouse_.visible) MarkDrawn();
}

void Display::MouseRestoreState(const MouseDriverState& state) {
  if (mouse_buttons_available_ == 0) return;
  mouse_ = state;
  MouseSetRange(state.min_x, state.min_y, state.max_x, state.max_y);
  MouseSetShape(state.shape);
  MarkDrawn();
}

void Display::MouseEnable(bool enabled) {
  if (mouse_buttons_available_ == 0) return;
  mouse_.enabled = enabled;
  MarkDrawn();
}

void Display::HostMouseMoved(int x, int y) {
  if (mouse_buttons_available_ == 0 || !mouse_.enabled) return;
  int nx = std::clamp(x, mouse_.min_x, mouse_.max_x);
  int ny = std::clamp(y, mouse_.min_y, mouse_.max_y);
  if (nx != mouse_.x || ny != mouse_.y) {
    mouse_.x = nx;
    mouse_.y = ny;
    if (mouse_.visible) frame_dirty_ = true;
  }
}

void Display::HostMouseButton(int button_index, bool down) {
  if (mouse_buttons_available_ == 0 || !mouse_.enabled || button_index < 0 || button_index > 2) {
    return;
  }
  int bit = 1 << button_index;
  if (down) {
    mouse_held_ |= bit;
  } else if (mouse_held_ & bit) {
    mouse_held_ &= ~bit;
    auto& release = mouse_.releases[button_index];
    ++release.count;
    release.x = mouse_.x;
    release.y = mouse_.y;
  }
}

// --- keyboard --------------------------------------------------------------------

bool Display::EnqueueKey(BiosKey key) {
  alt_alone_ = false;
  if (key_count_ >= kKeyBufferSize) return false;
  keys_[key_count_++] = key;
  return true;
}

void Display::SetAltHeld(bool held) {
  alt_held_ = held;
}

int Display::KeyCount() {
  Poll();
  NoteKeyboardLooked();
  return key_count_;
}

int Display::KeyPeek() {
  Poll();
  NoteKeyboardLooked();
  return key_count_ > 0 ? keys_[0].Code() : 0;
}

int Display::KeyReadCode() {
  Poll();
  NoteKeyboardLooked();
  if (key_count_ == 0) return 0;
  BiosKey key = keys_[0];
  std::copy(keys_.begin() + 1, keys_.begin() + key_count_, keys_.begin());
  --key_count_;
  return key.Code();
}

std::string Display::KeyRead() {
  Poll();
  if (key_count_ == 0) {
    NoteKeyboardLooked();
    return {};
  }
  BiosKey key = keys_[0];
  KeyReadCode();
  if (key.character != 0) return std::string(1, static_cast<char>(key.character));
  return std::string{'\0', static_cast<char>(key.scan)};
}

void Display::KeyFlush() {
  Poll();
  NoteKeyboardLooked();
  key_count_ = 0;
}

int Display::KeyPushBack(std::span<const BiosKey> keys) {
  int room = kKeyBufferSize - key_count_;
  int taken = std::min(static_cast<int>(keys.size()), room);
  if (taken <= 0) return 0;
  std::copy_backward(keys_.begin(), keys_.begin() + key_count_, keys_.begin() + key_count_ + taken);
  std::copy(keys.begin(), keys.begin() + taken, keys_.begin());
  key_count_ += taken;
  return taken;
}

bool Display::AltHeld() {
  Poll();
  NoteKeyboardLooked();
  return alt_held_;
}

bool Display::TakeAltAlone() {
  Poll();
  NoteKeyboardLooked();
  bool alone = alt_alone_;
  alt_alone_ = false;
  return alone;
}

// --- tones -----------------------------------------------------------------------

void Display::Tone(int frequency, double ticks) {
  if (!std::isfinite(ticks) || ticks <= 0) return;
  ticks = std::min(ticks, 65535.0);
  ToneEvent tone;
  tone.seconds = ticks / kTicksPerSecond;
  if (frequency < 37 || frequency > 32767) {
    tone.kind = ToneEvent::Kind::kRest;
  } else {
    tone.frequency = frequency;
  }
  SoundTone(tone);
}

void Display::Bell() {
  SoundTone(ToneEvent{ToneEvent::Kind::kBell, 800, 0.25});
}

void Display::Play(std::string_view tune) {
  for (const ToneEvent& tone : ParsePlayTune(tune))
    SoundTone(tone);
}

// --- frames and close requests -----------------------------------------------------

void Display::PresentIfDue() {
  // Show what was drawn since the last frame, at most about 60 times a second.
  if (!frame_dirty_) return;
  auto now = std::chrono::steady_clock::now();
  if (now - last_frame_time_ >= std::chrono::milliseconds(16)) {
    last_frame_time_ = now;
    Present();
  }
}

void Display::Poll() {
  PresentIfDue();
  // A poll that follows drawing does not sleep, so work that looks at the
  // keyboard between steps goes on at full speed; a waiting loop does.
  bool may_sleep = !drawn_since_poll_ && key_count_ == 0;
  drawn_since_poll_ = false;
  PumpEvents(may_sleep);
}

bool Display::CloseRequested() const {
  return g_close_signal != 0 || close_requested_;
}

void Display::RequestClose() {
  close_requested_ = true;
}

void Display::Present() {
  ShowFrame();
  frame_dirty_ = false;
}

void Display::MarkDrawn() {
  frame_dirty_ = true;
  drawn_since_poll_ = true;
}

int Display::FrameHeight() const {
  return height_;
}

void Display::ComposeIndices(std::vector<uint8_t>& indices) const {
  if (mode_ == kModeText) {
    indices.assign(static_cast<std::size_t>(kScreenWidth) * height_, 0);
    FontTable font = BuiltinFont8x16();
    for (int row = 0; row < kTextRows; ++row) {
      for (int column = 0; column < kTextColumns; ++column) {
        std::size_t cell = static_cast<std::size_t>(row) * kTextColumns + column;
        const uint8_t* glyph = font.Glyph(text_chars_[cell]);
        uint8_t fg = text_attributes_[cell] & 15;
        uint8_t bg = (text_attributes_[cell] >> 4) & 7;
        for (int r = 0; r < 16; ++r) {
          for (int c = 0; c < 8; ++c) {
            indices[static_cast<std::size_t>(row * 16 + r) * kScreenWidth + column * 8 + c] =
                (glyph[r] & (0x80 >> c)) ? fg : bg;
          }
        }
      }
    }
    return;
  }
  indices.assign(framebuffer_.begin(), framebuffer_.end());
  if (mouse_buttons_available_ == 0 || !mouse_.visible || !mouse_.enabled) return;
  int left = mouse_.x - mouse_.shape.hot_x;
  int top = mouse_.y - mouse_.shape.hot_y;
  for (int r = 0; r < 16; ++r) {
    int y = top + r;
    if (y < 0 || y >= height_) continue;
    for (int c = 0; c < 16; ++c) {
      int x = left + c;
      if (x < 0 || x >= kScreenWidth) continue;
      uint16_t bit = static_cast<uint16_t>(0x8000 >> c);
      uint8_t& pixel = indices[static_cast<std::size_t>(y) * kScreenWidth + x];
      if (!(mouse_.shape.masks[r] & bit)) pixel = 0;
      if (mouse_.shape.masks[16 + r] & bit) pixel ^= 15;
    }
  }
}

std::vector<uint8_t> Display::ComposeFrame() const {
  std::vector<uint8_t> indices;
  ComposeIndices(indices);
  std::vector<uint8_t> rgb(indices.size() * 3);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const PaletteEntry& entry = palette_[indices[i] & 15];
    rgb[i * 3] = EightBitFromSixBit(entry.red);
    rgb[i * 3 + 1] = EightBitFromSixBit(entry.green);
    rgb[i * 3 + 2] = EightBitFromSixBit(entry.blue);
  }
  return rgb;
}

void Display::ComposeFrameArgb(uint32_t* pixels, int pitch_pixels) const {
  ComposeIndices(compose_scratch_);
  uint32_t colours[16];
  for (int i = 0; i < 16; ++i) {
    colours[i] = 0xFF000000u | (uint32_t{EightBitFromSixBit(palette_[i].red)} << 16) |
                 (uint32_t{EightBitFromSixBit(palette_[i].green)} << 8) |
                 EightBitFromSixBit(palette_[i].blue);
  }
  for (int y = 0; y < height_; ++y) {
    const uint8_t* in = &compose_scratch_[static_cast<std::size_t>(y) * kScreenWidth];
    uint32_t* out = pixels + static_cast<std::ptrdiff_t>(y) * pitch_pixels;
    for (int x = 0; x < kScreenWidth; ++x)
      out[x] = colours[in[x] & 15];
  }
}

void Display::Shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  if (mode_ == kModeText) {
    std::string transcript = TextScreenTranscript();
    std::fwrite(transcript.data(), 1, transcript.size(), stdout);
    std::fflush(stdout);
  }
  ShutdownBackEnd();
}

}  // namespace cardora::platform
