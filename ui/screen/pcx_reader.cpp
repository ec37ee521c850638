/*
 * Turns the bytes of a PCX file into a DecodedPicture. The header fields are checked first, and
 * each refusal returns at once with a status. The colour table is then filled in and PictureKeep
 * applies the limits. After that one PcxStream delivers the scan lines from top to bottom, and
 * each line is unpacked into colour numbers or RGB. The stream keeps its place between lines, so
 * lines must be read in order and none skipped.
 */
#include "ui/screen/pcx_reader.h"

#include <algorithm>
#include <vector>

namespace cardora::ui::screen {

namespace {

// 256 entries of three bytes. With the marker byte before them the table takes the last 769 bytes
// of the file.
constexpr size_t kVgaPaletteSize = 768;
constexpr uint8_t kVgaPaletteMarker = 12;

// Pulls the run-length coded (or raw) byte stream of the scan lines.
class PcxStream {
 public:
  PcxStream(std::span<const uint8_t> data, bool coded) : data_(data), coded_(coded) {}

  // Fills line completely; false when the data ran out first.
  bool ReadLine(std::vector<uint8_t>& line) {
    size_t filled = 0;
    while (filled < line.size()) {
      if (runLeft_ > 0) {
        // A run may be longer than the rest of the line. What is left stays in runLeft_ and opens
        // the next line: with 5 bytes to fill and a run of 8, 3 carry over.
        size_t take = std::min(runLeft_, line.size() - filled);
        std::fill_n(line.begin() + static_cast<ptrdiff_t>(filled), take, runValue_);
        filled += take;
        runLeft_ -= take;
        continue;
      }
      if (at_ >= data_.size()) return false;
      uint8_t b = data_[at_++];
      // Both top bits set mark a run, its length in the low six bits: 0xC5 then 0x07 gives five
      // bytes of 7. A length of 0 uses up both bytes and writes nothing.
      if (coded_ && (b & 0xC0) == 0xC0) {
        if (at_ >= data_.size()) return false;
        runLeft_ = b & 0x3F;
        runValue_ = data_[at_++];
      } else {
        line[filled++] = b;
      }
    }
    return true;
  }

 private:
  std::span<const uint8_t> data_;
  bool coded_;
  size_t at_ = 0;
  size_t runLeft_ = 0;
  uint8_t runValue_ = 0;
};

}  // namespace

DecodedPicture DecodePcx(std::span<const uint8_t> file, const PictureLimits& limits) {
  DecodedPicture picture;
  ByteReader header(file);
  // Tested before any field is read, so that every header offset used below lies inside the file.
  if (file.size() < kPcxHeaderSize) {
    picture.status = kPictureBadHeader;
    return picture;
  }
  if (header.U8(pcx_header::kManufacturer) != 10) {
    picture.status = kPictureNotThisKind;
    return picture;
  }
  uint8_t encoding = header.U8(pcx_header::kEncoding);
  int32_t bits = header.U8(pcx_header::kBitsPerPixel);
  int32_t planes = header.U8(pcx_header::kPlanes);
  int32_t bytesPerLine = header.U16(pcx_header::kBytesPerLine);
  int32_t xMin = header.U16(pcx_header::kXMin);
  int32_t yMin = header.U16(pcx_header::kYMin);
  int32_t xMax = header.U16(pcx_header::kXMax);
  int32_t yMax = header.U16(pcx_header::kYMax);
  if (encoding > 1) {
    picture.status = kPictureUnsupported;
    return picture;
  }
  // One bit in one plane counts as planar, so packed leaves it out and each accepted format has
  // exactly one way of being unpacked.
  bool planar = bits == 1 && planes >= 1 && planes <= 4;
  bool packed = planes == 1 && (bits == 2 || bits == 4 || bits == 8);
  bool rgb = bits == 8 && planes == 3;
  if (!planar && !packed && !rgb) {
    picture.status = kPictureUnsupported;
    return picture;
  }
  if (xMax < xMin || yMax < yMin) {
    picture.status = kPictureBadSize;
    return picture;
  }
  // The bounds are inclusive: 0 to 319 is 320 pixels wide.
  picture.width = xMax - xMin + 1;
  picture.height = yMax - yMin + 1;
  // A scan line of a plane must hold the picture's width.
  int64_t neededBytes = (static_cast<int64_t>(picture.width) * bits + 7) / 8;
  if (bytesPerLine < neededBytes) {
    picture.status = kPictureBadHeader;
    return picture;
  }
  picture.bitsPerPixel = bits * planes;
  picture.trueColour = rgb;

  // Colour table: the header's 16 entries (not applied: the values are colour
  // numbers); 256 from the end of the file for 8-bit pictures; black and
  // white for two-colour pictures, whose header palette is commonly left unset.
  size_t dataEnd = file.size();
  if (picture.bitsPerPixel == 1) {
    picture.palette[1] = {255, 255, 255};
    picture.paletteSize = 2;
  } else if (packed && bits == 8) {
    // This wraps around for a file shorter than the table. The size test below comes first in its
    // condition, so file[at] is not read then.
    size_t at = file.size() - kVgaPaletteSize - 1;
    // Without its table an 8-bit picture's colours are unknown: refused.
    if (file.size() < kPcxHeaderSize + kVgaPaletteSize + 1 || file[at] != kVgaPaletteMarker) {
      picture.status = kPictureDamagedData;
      return picture;
    }
    for (size_t n = 0; n < 256; ++n) {
      picture.palette[n] = {file[at + 1 + 3 * n], file[at + 2 + 3 * n], file[at + 3 + 3 * n]};
    }
    // The pixel stream ends before the marker, so a short picture cannot take table bytes for
    // pixels.
    dataEnd = at;
    picture.paletteSize = 256;
  } else if (!rgb) {
    picture.valuesAreColourNumbers = true;
    for (size_t n = 0; n < 16; ++n) {
      size_t at = pcx_header::kEgaPalette + 3 * n;
      picture.palette[n] = {file[at], file[at + 1], file[at + 2]};
    }
    picture.paletteSize = 16;
  }

  PictureKeep(picture, limits, false);
  if (!picture.HasPixels()) return picture;  // nothing of it lands in the box
  PcxStream stream(file.subspan(kPcxHeaderSize, dataEnd - kPcxHeaderSize), encoding == 1);
  // One line holds all planes one after another, so a run may also cross from one plane into the
  // next.
  std::vector<uint8_t> line(static_cast<size_t>(bytesPerLine) * planes);
  const int32_t keptWidth = picture.keptWidth;
  for (int32_t row = 0; row < picture.keptHeight; ++row) {
    if (!stream.ReadLine(line)) {
      // Keep only the rows that were complete.
      picture.keptHeight = row;
      picture.indices.resize(static_cast<size_t>(row) * keptWidth);
      picture.rgb.resize(picture.trueColour ? static_cast<size_t>(row) * keptWidth : 0);
      picture.status = kPictureDamagedData;
      break;
    }
    size_t rowStart = static_cast<size_t>(row) * keptWidth;
    for (int32_t x = 0; x < keptWidth; ++x) {
      if (rgb) {
        picture.rgb[rowStart + x] = {line[x], line[bytesPerLine + x],
                                     line[2 * static_cast<size_t>(bytesPerLine) + x]};
      } else if (planar) {
        // Plane p supplies bit p of the value. Pixel 10 is bit 5 of byte 1 in each plane; set in
        // planes 0 and 2 alone, it gives 5.
        uint8_t value = 0;
        for (int32_t p = 0; p < planes; ++p) {
          uint8_t byte = line[static_cast<size_t>(p) * bytesPerLine + x / 8];
          value |= static_cast<uint8_t>(((byte >> (7 - x % 8)) & 1) << p);
        }
        picture.indices[rowStart + x] = value;
      } else {
        // The leftmost pixel sits in the highest bits. With 4 bits, pixel 5 starts at bit 20: byte
        // 2, shift 0, the low half.
        int64_t bit = static_cast<int64_t>(x) * bits;
        uint8_t byte = line[static_cast<size_t>(bit / 8)];
        int32_t shift = 8 - bits - static_cast<int32_t>(bit % 8);
        picture.indices[rowStart + x] = static_cast<uint8_t>((byte >> shift) & ((1 << bits) - 1));
      }
    }
  }
  return picture;
}

}  // namespace cardora::ui::screen
