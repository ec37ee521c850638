// The result every picture and icon reader hands back: the decoded pixels of
// one image (palette indices, or RGB for true-colour files), its colour table
// and a status. The readers are pure functions of the file's bytes, so they can
// be tested and fuzzed without a screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ui/screen/toolkit_records.h"

namespace cardora::ui::screen {

// Reader statuses. 0 is success; the negative values are the readers' own
// numbers, which PictureShow passes up for GIF and BMP files.
enum PictureStatus : int16_t {
  kPictureOk = 0,
  kPictureNotThisKind = -1,     // the signature is not this reader's
  kPictureBadHeader = -2,       // the header is cut short or inconsistent
  kPictureUnsupported = -3,     // a variant (compression, depth, layout) not read
  kPictureBadSize = -4,         // width or height zero or beyond what is accepted
  kPictureDamagedData = -5,     // pixel data damaged or cut short: what was valid is kept
  kPictureBadMode = -6,         // the screen is not in a 16-colour mode
  kPictureColourMismatch = -7,  // mode and colour count do not agree
  kPictureBoxOffScreen = -8,    // the target box lies wholly outside the screen
};

struct PictureRgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const PictureRgb&) const = default;
};

// Bounds on what a reader keeps. Pixels right of maxWidth or below maxHeight
// are decoded only as far as the format forces (to reach the next row) and are
// not stored, so a picture far larger than the box costs no more memory than
// the box.
struct PictureLimits {
  int32_t maxWidth = 640;
  int32_t maxHeight = 480;
};

// Headers claiming more than this in either direction are refused outright.
inline constexpr int32_t kPictureMaxDimension = 65535;

struct DecodedPicture {
  int16_t status = kPictureOk;
  int32_t width = 0;  // the image's own size, as the file gives it
  int32_t height = 0;
  int32_t keptWidth = 0;  // the part kept in the pixel arrays (top-left corner)
  int32_t keptHeight = 0;
  int32_t offsetX = 0;  // where the kept image lies within the picture (GIF frames)
  int32_t offsetY = 0;
  int32_t bitsPerPixel = 0;      // colour depth of the file's pixels (all planes)
  bool trueColour = false;       // pixels are in rgb, not in indices
  std::vector<uint8_t> indices;  // keptWidth x keptHeight, row by row, top first
  std::vector<PictureRgb> rgb;   // the same for true-colour images
  // 1 where the pixel is drawn, 0 where it is transparent; empty = all drawn.
  std::vector<uint8_t> opaque;
  std::array<PictureRgb, 256> palette{};
  int32_t paletteSize = 0;  // entries of palette the file defines
  // The pixel values are colour numbers of the screen whatever the table
  // says (PCX pictures of 4 to 16 colours, whose header palette is not
  // applied, and block images).
  bool valuesAreColourNumbers = false;
  // The file stores its rows bottom row first (most BMP files).
  bool rowsBottomFirst = false;

  bool HasPixels() const { return keptWidth > 0 && keptHeight > 0; }
  bool IsOpaque(int32_t x, int32_t y) const {
    return opaque.empty() || opaque[static_cast<size_t>(y) * keptWidth + x] != 0;
  }
  // The colour of a kept pixel as the file means it (through its own palette).
  PictureRgb ColourAt(int32_t x, int32_t y) const {
    size_t at = static_cast<size_t>(y) * keptWidth + x;
    return trueColour ? rgb[at] : palette[indices[at]];
  }
};

// Little-endian field access with bounds checks: out-of-range reads give 0
// and clear ok, so a header parser can read everything and check once.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  size_t size() const { return bytes_.size(); }
  bool Has(size_t offset, size_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }
  uint8_t U8(size_t offset) {
    if (!Has(offset, 1)) return Fail();
    return bytes_[offset];
  }
  uint16_t U16(size_t offset) {
    if (!Has(offset, 2)) return Fail();
    return static_cast<uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
  }
  uint32_t U32(size_t offset) {
    if (!Has(offset, 4)) return Fail();
    return static_cast<uint32_t>(bytes_[offset]) |
           (static_cast<uint32_t>(bytes_[offset + 1]) << 8) |
           (static_cast<uint32_t>(bytes_[offset + 2]) << 16) |
           (static_cast<uint32_t>(bytes_[offset + 3]) << 24);
  }
  int32_t S32(size_t offset) { return static_cast<int32_t>(U32(offset)); }
  bool ok() const { return ok_; }
  const uint8_t* data() const { return bytes_.data(); }
  std::span<const uint8_t> bytes() const { return bytes_; }

 private:
  uint8_t Fail() {
    ok_ = false;
    return 0;
  }
  std::span<const uint8_t> bytes_;
  bool ok_ = true;
};

// Sets up the kept-pixel arrays of a picture whose width, height and depth are
// known, within the limits.
void PictureKeep(DecodedPicture& picture, const PictureLimits& limits, bool withOpaque);

}  // namespace cardora::ui::screen
