// The graphics screen of a display: the framebuffer, its palette and every
// drawing operation on it.
//
// The framebuffer is 640 x Height() bytes, one per pixel, each a colour number
// 0-15. Coordinates are screen pixels, (0, 0) top left, rectangles include
// both edges. Drawing outside the screen is clipped; no call fails on a bad
// coordinate or colour (colours are taken modulo 16). In text mode the
// framebuffer holds 640 x 400 zeros and drawing does nothing (the text screen
// is platform/text_screen.h).
//
// Reached through the display: CurrentDisplay().Graphics(). The mode is set
// with Display::SetMode, since a mode set resets the text screen and the
// mouse range as well.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/builtin_fonts.h"
#include "platform/device_link.h"

namespace cardora::platform {

// ---------------------------------------------------------------------------
// Modes, sizes, adapter

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeightVga = 480;
inline constexpr int kScreenHeightEga = 350;
// Rows of the text mode's frame: 25 rows of the 8x16 font.
inline constexpr int kScreenHeightText = 400;

// Screen modes by their BIOS-style numbers.
inline constexpr int kModeText = 0;  // 80x25 text, drawn with the 8x16 font (640x400)
inline constexpr int kModeEga = 9;   // 640x350, 16 colours
inline constexpr int kModeVga = 12;  // 640x480, 16 colours

// Answers of the adapter query: VGA on a colour display, or EGA on a colour
// display (CARDORA_ADAPTER=ega: only 640x350 can be set).
inline constexpr int kAdapterVgaColour = 32;
inline constexpr int kAdapterEgaColour = 8;

// ---------------------------------------------------------------------------
// Palette

// A palette entry: red, green, blue of 0-63 each.
struct PaletteEntry {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};
using Palette = std::array<PaletteEntry, 16>;

// The adapter's own palette at every mode set: the standard 16-colour VGA
// palette (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown,
// 7 light grey, 8 dark grey, 9-15 the light colours, 15 white).
Palette StandardVgaPalette();

// 8-bit screen value of a 6-bit palette component (0 -> 0, 63 -> 255).
inline uint8_t EightBitFromSixBit(uint8_t value) {
  return static_cast<uint8_t>(((value & 63) * 255 + 31) / 63);
}

// ---------------------------------------------------------------------------
// How drawing combines with the screen

// Logical operation of line, box, filled box, circle, arc, ellipse and pixel
// drawing with the screen (the plane operation of the display).
enum class PlaneOp : uint8_t { kReplace = 0, kAnd = 1, kOr = 2, kXor = 3 };

// Action of a block put.
enum class PutAction : uint8_t {
  kPset = 0,    // the image's colours replace the screen
  kPreset = 1,  // the inverted colours (15 - c) replace the screen
  kAnd = 2,     // screen AND image colour
  kOr = 3,      // screen OR image colour
  kXor = 4,     // screen XOR image colour
};

// The one rule of every drawing: the pixel that results when `colour` (0-15)
// is drawn with `op` over the pixel `screen`.
uint8_t CombinePixel(PlaneOp op, uint8_t screen, uint8_t colour);

// Style mask of a solid line; 52428 (0xCCCC) draws alternate pairs of pixels.
inline constexpr uint16_t kSolidLine = 0xFFFF;
inline constexpr uint16_t kDottedLine = 52428;

// ---------------------------------------------------------------------------
// Plane bytes
//
// A byte of colour plane p holds bit p of eight neighbouring pixels, the most
// significant bit the leftmost pixel: colour = b0 + 2 b1 + 4 b2 + 8 b3. This
// is the order of block images, the spare display memory and the screen save
// areas.

using PlaneBytes = std::array<uint8_t, 4>;

// The four plane bytes of up to 8 pixels (colour numbers); the bits of pixels
// past the end are 0.
PlaneBytes PlaneBytesOfPixels(std::span<const uint8_t> pixels);
// The colours of up to 8 pixels from their four plane bytes, written to
// `pixels` (as many as it holds, at most 8).
void PixelsOfPlaneBytes(const PlaneBytes& planes, std::span<uint8_t> pixels);

// ---------------------------------------------------------------------------
// Block-image format (the format of block get and put and of icon files)
//
//   bytes 0-1   width in pixels, 16-bit little-endian
//   bytes 2-3   height in rows, 16-bit little-endian
//   then, for each row from the top, the row's bytes of colour plane 0, then
//   plane 1, then plane 2, then plane 3; each plane row is (width + 7) / 8
//   bytes in the plane-byte order above; bits past the width in the last byte
//   are 0 when written and ignored when read.
//
// Total length: 4 + height x 4 x ((width + 7) / 8) bytes.

inline constexpr int kBlockImageHeaderBytes = 4;
inline int BlockImageRowBytes(int width) {
  return (width + 7) / 8;
}
inline std::size_t BlockImageSize(int width, int height) {
  if (width <= 0 || height <= 0) return kBlockImageHeaderBytes;
  return kBlockImageHeaderBytes +
         static_cast<std::size_t>(height) * 4 * static_cast<std::size_t>(BlockImageRowBytes(width));
}
// Width and height from an image's header; false when the buffer is shorter
// than the header or than the length the header implies.
bool BlockImageDimensions(std::span<const uint8_t> image, int& width, int& height);

// ---------------------------------------------------------------------------
// The graphics screen

class GraphicsScreen {
 public:
  // Text mode, standard palette, plane operation replace. Every change is
  // recorded in `changes`.
  explicit GraphicsScreen(FrameChanges& changes);
  GraphicsScreen(const GraphicsScreen&) = delete;
  GraphicsScreen& operator=(const GraphicsScreen&) = delete;

  // --- mode ----------------------------------------------------------------

  int Mode() const { return mode_; }
  int Width() const { return kScreenWidth; }
  // Rows of the screen: 480 or 350; 400 in text mode.
  int Height() const { return height_; }
  bool IsTextMode() const { return mode_ == kModeText; }

  // --- palette ---------------------------------------------------------------

  // Components are taken modulo 64; colour numbers outside 0-15 do nothing.
  void SetPaletteEntry(int colour, int red, int green, int blue);
  PaletteEntry GetPaletteEntry(int colour) const;
  const Palette& CurrentPalette() const { return palette_; }
  void ResetPalette();  // the standard VGA palette

  // --- framebuffer -------------------------------------------------------------

  // Height() rows of 640 bytes, colour numbers 0-15.
  std::span<const uint8_t> Framebuffer() const { return framebuffer_; }
  // For drawing that writes pixels itself; counts as drawing.
  std::span<uint8_t> MutableFramebuffer();
  void Clear(int colour = 0);

  // --- drawing (graphics modes) -------------------------------------------------

  // The plane operation used by every following pixel, line, box, filled box,
  // circle, arc and ellipse until it is set again.
  void SetPlaneOp(PlaneOp op) { plane_op_ = op; }
  PlaneOp CurrentPlaneOp() const { return plane_op_; }

  void SetPixel(int x, int y, int colour);
  // Colour at x, y; -1 off the screen or in text mode.
  int GetPixel(int x, int y) const;
  // A line from (x1, y1) to (x2, y2); bit 15 of the style decides the first
  // pixel, bit 14 the next, and so on around. Each pixel is drawn once.
  void Line(int x1, int y1, int x2, int y2, int colour, uint16_t style = kSolidLine);
  // The outline of the rectangle; the style runs on along the four sides (top,
  // right, bottom, left). Corner pixels are drawn once, so XOR twice restores.
  void Box(int x1, int y1, int x2, int y2, int colour, uint16_t style = kSolidLine);
  // The whole rectangle, solid.
  void FilledBox(int x1, int y1, int x2, int y2, int colour);
  // Circle, arc and ellipse: centre, radius, colour, start and end angle in
  // degrees (0 = right, counter-clockwise as seen on the screen; an arc from
  // start to end, crossing 0 when end < start; 0 to 360, or any span of 360 or
  // more, is the whole figure), aspect = vertical / horizontal radius (aspect
  // up to 1: the horizontal radius is `radius`; above 1: the vertical radius
  // is `radius`). Centre and radii are taken to the nearest pixel. Each pixel
  // is drawn once, so XOR twice restores.
  void Ellipse(double cx, double cy, double radius, int colour, double start_degrees = 0.0,
               double end_degrees = 360.0, double aspect = 1.0);
  void Circle(double cx, double cy, double radius, int colour) { Ellipse(cx, cy, radius, colour); }
  void Arc(double cx, double cy, double radius, int colour, double start_degrees,
           double end_degrees) {
    Ellipse(cx, cy, radius, colour, start_degrees, end_degrees);
  }
  // Fills from (x, y) over every 4-connected pixel not of the border colour
  // (replacing, whatever the plane operation). Nothing when the start lies off
  // the screen or on the border colour.
  void FloodFill(int x, int y, int fill_colour, int border_colour);

  // Block get: the rectangle (corners in any order, clipped to the screen) as
  // a block image; a rectangle wholly off the screen gives a 0 x 0 image.
  std::vector<uint8_t> GetBlock(int x1, int y1, int x2, int y2) const;
  // Block put at x, y (top left); parts off the screen are clipped. False and
  // nothing drawn when the image is malformed (shorter than its header says)
  // or the action is not one of the five.
  bool PutBlock(int x, int y, std::span<const uint8_t> image, PutAction action);

  // Glyph drawing: character code `code` of the table with its top-left corner
  // at pixel x, y; foreground and background colours, background -1 leaves
  // the pixels under the glyph's blank bits untouched. Replaces, whatever the
  // plane operation. Clipped.
  void DrawGlyph(int x, int y, uint8_t code, const FontTable& font, int foreground, int background);
  // The bytes of `text` one after the other, 8 pixels apart.
  void DrawText(int x, int y, std::string_view text, const FontTable& font, int foreground,
                int background);

  // Moves a byte-aligned rectangle (`width_bytes` bytes of 8 pixels, `rows`
  // rows, from byte column left_byte and row top) by dx bytes and dy rows.
  // Overlap is handled; the uncovered part keeps its pixels; what falls off
  // the screen is lost.
  void MoveBytes(int left_byte, int top, int width_bytes, int rows, int dx_bytes, int dy_rows);

 private:
  friend class Display;
  // A new mode of `height` rows: cleared to colour 0, the standard palette,
  // plane operation replace (Display::SetMode).
  void StartMode(int mode, int height);
  bool OnScreen(int x, int y) const {
    return x >= 0 && y >= 0 && x < kScreenWidth && y < height_ && mode_ != kModeText;
  }
  uint8_t& PixelAt(int x, int y) {
    return framebuffer_[static_cast<std::size_t>(y) * kScreenWidth + x];
  }
  // A pixel of a figure: the plane operation applied, clipped.
  void ApplyPixel(int x, int y, int colour);

  FrameChanges& changes_;
  int mode_ = kModeText;
  int height_ = kScreenHeightText;
  Palette palette_{};
  PlaneOp plane_op_ = PlaneOp::kReplace;
  std::vector<uint8_t> framebuffer_;
};

}  // namespace cardora::platform
