// Reader of ZSoft PCX pictures: 1, 2, 4 or 8 bits in one plane, 1 bit in up to
// four planes (EGA), 8 bits in three planes (RGB); run-length coded or raw.
#pragma once

#include <cstdint>
#include <span>

#include "ui/screen/picture_image.h"

namespace cardora::ui::screen {

inline constexpr size_t kPcxHeaderSize = 128;

// Field offsets of the 128-byte header.
namespace pcx_header {
inline constexpr size_t kManufacturer = 0;  // always 10
inline constexpr size_t kVersion = 1;
inline constexpr size_t kEncoding = 2;  // 1 run-length coded, 0 raw
inline constexpr size_t kBitsPerPixel = 3;
inline constexpr size_t kXMin = 4;
inline constexpr size_t kYMin = 6;
inline constexpr size_t kXMax = 8;
inline constexpr size_t kYMax = 10;
inline constexpr size_t kEgaPalette = 16;  // 16 x RGB
inline constexpr size_t kPlanes = 65;
inline constexpr size_t kBytesPerLine = 66;
}  // namespace pcx_header

// Decodes a PCX file. The palette is the header's 16 entries (or the 256-entry
// table at the file's end for 8-bit pictures); two-colour pictures get black
// and white. A stream that ends early keeps the rows that were complete and
// reports kPictureDamagedData; an 8-bit picture whose table is missing or cut
// keeps nothing and reports kPictureDamagedData. Rows below the limits are
// not decoded.
DecodedPicture DecodePcx(std::span<const uint8_t> file, const PictureLimits& limits);

}  // namespace cardora::ui::screen
