// Helpers for the tests that make small picture and icon files themselves.
#pragma once

#include <gif_lib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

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
