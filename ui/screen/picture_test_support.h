// Helpers for the tests that make small picture and icon files themselves.
#pragma once

#include <gif_lib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/screen/picture_image.h"

namespace cardora::ui::screen::testing {

// Little-endian fields of a file being made.
inline void Put16(std::vector<uint8_t>& out, std::size_t at, uint32_t value) {
  out[at] = static_cast<uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}
inline void Put32(std::vector<uint8_t>& out, std::size_t at, uint32_t value) {
  for (int n = 0; n < 4; ++n)
    out[at + static_cast<std::size_t>(n)] = static_cast<uint8_t>(value >> (8 * n));
}

// The start of a BMP file: the file header and a 40-byte information header
// with the colour table given (its size as the colours used), the pixels
// right after it; the caller appends the pixel rows.
inline std::vector<uint8_t> BmpFileStart(int32_t width, int32_t height, int bits, int compression,
                                         const std::vector<PictureRgb>& table) {
  std::vector<uint8_t> out(14 + 40 + 4 * table.size(), 0);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 10, static_cast<uint32_t>(out.size()));
  Put32(out, 14, 40);
  Put32(out, 18, static_cast<uint32_t>(width));
  Put32(out, 22, static_cast<uint32_t>(height));
  Put16(out, 26, 1);
  Put16(out, 28, static_cast<uint32_t>(bits));
  Put32(out, 30, static_cast<uint32_t>(compression));
  Put32(out, 46, static_cast<uint32_t>(table.size()));
  for (std::size_t n = 0; n < table.size(); ++n) {
    out[54 + 4 * n] = table[n].blue;
    out[55 + 4 * n] = table[n].green;
    out[56 + 4 * n] = table[n].red;
  }
  return out;
}

// The 128-byte header of a run-length coded PCX file of the picture from
// 0, 0; the caller appends the coded scan lines.
inline std::vector<uint8_t> PcxFileStart(int width, int height, int bits, int planes,
                                         int bytesPerLine) {
  std::vector<uint8_t> out(128, 0);
  out[0] = 10;
  out[1] = 5;
  out[2] = 1;
  out[3] = static_cast<uint8_t>(bits);
  Put16(out, 8, static_cast<uint32_t>(width - 1));
  Put16(out, 10, static_cast<uint32_t>(height - 1));
  out[65] = static_cast<uint8_t>(planes);
  Put16(out, 66, static_cast<uint32_t>(bytesPerLine));
  return out;
}

// A pattern that differs along both directions, so that shifted, mirrored or
// flipped drawing shows.
inline int Pattern(int x, int y) {
  return (x * 3 + y * 7 + (x * y) % 5) % 16;
}

// giflib's output function for a GIF made into the std::vector<uint8_t> given
// to EGifOpen as its user data.
inline int GifWriteToVector(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

}  // namespace cardora::ui::screen::testing
