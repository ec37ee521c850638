// Reader of Windows and OS/2 bitmap files ("BM"): 1, 2, 4 and 8-bit indexed
// pictures (raw, RLE8, RLE4) and 16, 24 and 32-bit true-colour pictures (raw
// or with bit-field masks); core, info, V4 and V5 headers, bottom-up and
// top-down rows.
#pragma once

#include <cstdint>
#include <span>

#include "ui/screen/picture_image.h"

namespace cardora::ui::screen {

namespace bmp_header {
inline constexpr size_t kSignature = 0;    // "BM"
inline constexpr size_t kDataOffset = 10;  // 32-bit offset of the pixel rows
inline constexpr size_t kInfo = 14;        // start of the information header
// Offsets within the information header.
inline constexpr size_t kInfoSize = 0;
inline constexpr size_t kCoreWidth = 4;  // 16-bit fields of the 12-byte header
inline constexpr size_t kCoreHeight = 6;
inline constexpr size_t kCoreBits = 10;
inline constexpr size_t kWidth = 4;  // 32-bit fields of the longer headers
inline constexpr size_t kHeight = 8;
inline constexpr size_t kBits = 14;
inline constexpr size_t kCompression = 16;
inline constexpr size_t kColoursUsed = 32;
inline constexpr size_t kRedMask = 40;
inline constexpr size_t kGreenMask = 44;
inline constexpr size_t kBlueMask = 48;
inline constexpr size_t kAlphaMask = 52;
}  // namespace bmp_header

// Decodes a BMP file. Pixels the file never sets (skipped by an RLE delta or
// missing at a cut-short end) are left transparent, and so are true-colour
// pixels whose alpha field is 0 (with an alpha mask; a file whose pixels all
// have alpha 0 shows them all); a damaged stream keeps what was decoded
// before the damage and reports kPictureDamagedData. A pixel-data offset
// inside the headers (or a header size that reaches past it) is refused with
// kPictureBadHeader. Only the rows and columns within the limits are decoded;
// rows beyond them in a run-length stream are only stepped over.
DecodedPicture DecodeBmp(std::span<const uint8_t> file, const PictureLimits& limits);

}  // namespace cardora::ui::screen
