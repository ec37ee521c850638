/*
 * Converts between three forms of small 16-colour pictures: the planar block image, the system's
 * own icon file that wraps one, and the Windows icon. The decoders read header fields through
 * ByteReader, check that the data they need lies within the file, and only then index the bytes
 * directly. Problems are reported in the status of the returned value. DecodeOwnIcon hands back
 * the block image still planar, and BlockImageToPicture turns it into one byte per pixel.
 */
#include "ui/screen/icon_reader.h"

#include <cstring>

namespace cardora::ui::screen {

namespace {

// Windows icon directory and bitmap header fields.
constexpr size_t kIcoCountAt = 4;
constexpr size_t kIcoFirstEntry = 6;
constexpr size_t kEntryWidth = 0;
constexpr size_t kEntryHeight = 1;
constexpr size_t kEntryOffset = 12;
constexpr size_t kEntrySize = 16;
constexpr size_t kBitmapHeaderSize = 40;
constexpr size_t kBitmapWidth = 4;
// Counts both sets of rows, so a 32-row icon stores 64 here.
constexpr size_t kBitmapHeight = 8;  // colour rows plus mask rows
constexpr size_t kBitmapBits = 14;
constexpr size_t kBitmapCompression = 16;
// 16 entries of 4 bytes.
constexpr size_t kColourTableSize = 64;

// Rows are padded to whole 4-byte units: a width of 33 takes 20 bytes at 4 bits per pixel and 8
// bytes at 1 bit.
size_t RowBytes(uint64_t width, uint32_t bits) {
  return ((width * bits + 31) / 32) * 4;
}

}  // namespace

DecodedPicture BlockImageToPicture(std::span<const uint8_t> image) {
  DecodedPicture picture;
  ByteReader r(image);
  uint16_t width = r.U16(0);
  uint16_t height = r.U16(2);
  // Both sizes are read before any check; a read past the end shows in r.ok(), which is therefore
  // tested first.
  if (!r.ok() || image.size() < platform::BlockImageSize(width, height)) {
    picture.status = kPictureBadHeader;
    return picture;
  }
  picture.width = picture.keptWidth = width;
  picture.height = picture.keptHeight = height;
  picture.bitsPerPixel = 4;
  picture.paletteSize = 16;
  picture.valuesAreColourNumbers = true;
  for (size_t n = 0; n < 16; ++n) {
    // Widens 6-bit components to 8 bits: 21 becomes 85, 42 becomes 170 and 63 becomes 255.
    auto scale = [](uint8_t c6) { return static_cast<uint8_t>(c6 * 255 / 63); };
    picture.palette[n] = {scale(kStandardPalette[n].red), scale(kStandardPalette[n].green),
                          scale(kStandardPalette[n].blue)};
  }
  picture.indices.assign(static_cast<size_t>(width) * height, 0);
  size_t planeRow = platform::BlockImageRowBytes(width);
  for (size_t y = 0; y < height; ++y) {
    // A row is stored as four bit planes one after the other, so the next row starts 4 * planeRow
    // bytes further on.
    const uint8_t* row = image.data() + platform::kBlockImageHeaderBytes + y * 4 * planeRow;
    for (size_t x = 0; x < width; ++x) {
      uint8_t value = 0;
      for (size_t p = 0; p < 4; ++p) {
        // Pixel x = 10 is bit 5 of byte 1 in each plane, and plane p supplies bit p of the colour
        // number.
        value |= static_cast<uint8_t>(((row[p * planeRow + x / 8] >> (7 - x % 8)) & 1) << p);
      }
      picture.indices[y * width + x] = value;
    }
  }
  return picture;
}

// The inverse of BlockImageToPicture. Only the low four bits of each value are stored, and pixels
// missing at the end of colours stay 0.
std::vector<uint8_t> PictureToBlockImage(const std::vector<uint8_t>& colours, uint16_t width,
                                         uint16_t height) {
  // Must start zeroed, since the loop below only sets bits.
  std::vector<uint8_t> image(platform::BlockImageSize(width, height), 0);
  // Width and height go in low byte first, as BlockImageToPicture reads them.
  image[0] = static_cast<uint8_t>(width & 0xFF);
  image[1] = static_cast<uint8_t>(width >> 8);
  image[2] = static_cast<uint8_t>(height & 0xFF);
  image[3] = static_cast<uint8_t>(height >> 8);
  size_t planeRow = platform::BlockImageRowBytes(width);
  for (size_t y = 0; y < height; ++y) {
    uint8_t* row = image.data() + platform::kBlockImageHeaderBytes + y * 4 * planeRow;
    for (size_t x = 0; x < width && y * width + x < colours.size(); ++x) {
      uint8_t value = colours[y * width + x];
      for (size_t p = 0; p < 4; ++p) {
        if ((value >> p) & 1) row[p * planeRow + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
  }
  return image;
}

bool IsOwnIcon(std::span<const uint8_t> file) {
  return file.size() >= 4 && std::memcmp(file.data(), own_icon::kMagic, 4) == 0;
}

OwnIcon DecodeOwnIcon(std::span<const uint8_t> file) {
  using namespace own_icon;
  OwnIcon icon;
  ByteReader r(file);
  if (!IsOwnIcon(file) || file.size() < kHeaderSize) {
    icon.status = kIconNotAnIcon;
    return icon;
  }
  if (r.U16(kVersionAt) != kVersion) {
    icon.status = kIconBadVersion;
    return icon;
  }
  icon.kind = r.U16(kKindAt);
  icon.width = r.U16(kWidthAt);
  icon.height = r.U16(kHeightAt);
  // The header counts 16-bit words, hence the doubling.
  size_t bytes = 2 * static_cast<size_t>(r.U16(kWordsAt));
  if (!r.Has(kHeaderSize, bytes)) {
    icon.status = kIconNotAnIcon;
    return icon;
  }
  std::span<const uint8_t> image = file.subspan(kHeaderSize, bytes);
  ByteReader b(image);
  uint16_t imageWidth = b.U16(0);
  uint16_t imageHeight = b.U16(2);
  // The image has to fit the byte count given in the header, but may be smaller; the copy below
  // keeps any bytes after it.
  if (!b.ok() || imageWidth == 0 || imageHeight == 0 ||
      platform::BlockImageSize(imageWidth, imageHeight) > bytes) {
    icon.status = kIconNotAnIcon;
    return icon;
  }
  icon.image.assign(image.begin(), image.end());
  return icon;
}

bool IsWindowsIcon(std::span<const uint8_t> file) {
  return file.size() >= 4 && file[0] == 0 && file[1] == 0 && file[2] == 1 && file[3] == 0;
}

// Reads the first directory entry only, and only an uncompressed 4-bit bitmap. picture and
// transparent are filled together, top row first.
WindowsIcon DecodeWindowsIcon(std::span<const uint8_t> file) {
  WindowsIcon icon;
  ByteReader r(file);
  if (!IsWindowsIcon(file) || r.U16(kIcoCountAt) == 0 || !r.Has(kIcoFirstEntry, kEntrySize)) {
    icon.status = kIconNotAnIcon;
    return icon;
  }
  uint8_t entryWidth = r.U8(kIcoFirstEntry + kEntryWidth);
  uint8_t entryHeight = r.U8(kIcoFirstEntry + kEntryHeight);
  // The directory has one byte per dimension, and 0 stands for 256.
  icon.entryWidth = entryWidth == 0 ? 256 : entryWidth;
  icon.entryHeight = entryHeight == 0 ? 256 : entryHeight;
  uint32_t offset = r.U32(kIcoFirstEntry + kEntryOffset);
  if (!r.Has(offset, kBitmapHeaderSize) || r.U32(offset) != kBitmapHeaderSize) {
    icon.status = kIconNotAnIcon;  // also a PNG image, which is not read
    return icon;
  }
  int32_t width = r.S32(offset + kBitmapWidth);
  int32_t doubleHeight = r.S32(offset + kBitmapHeight);
  uint16_t bits = r.U16(offset + kBitmapBits);
  uint32_t compression = r.U32(offset + kBitmapCompression);
  // The last test catches a doubled height of 1, which is positive but halves to 0 rows.
  if (bits != 4 || compression != 0 || width <= 0 || width > kIconMaxDimension ||
      doubleHeight <= 0 || doubleHeight / 2 > kIconMaxDimension || doubleHeight / 2 == 0) {
    icon.status = kIconNotAnIcon;
    return icon;
  }
  int32_t height = doubleHeight / 2;
  size_t tableAt = offset + kBitmapHeaderSize;
  size_t colourAt = tableAt + kColourTableSize;
  size_t colourRow = RowBytes(static_cast<uint64_t>(width), 4);
  size_t maskRow = RowBytes(static_cast<uint64_t>(width), 1);
  size_t maskAt = colourAt + colourRow * height;
  // The colour rows must be complete. The colour table ends where they begin, so this check covers
  // the table reads below too. The mask is checked row by row instead.
  if (!r.Has(colourAt, colourRow * height)) {
    icon.status = kIconNotAnIcon;
    return icon;
  }

  DecodedPicture& picture = icon.picture;
  picture.width = picture.keptWidth = width;
  picture.height = picture.keptHeight = height;
  picture.bitsPerPixel = 4;
  picture.paletteSize = 16;
  picture.valuesAreColourNumbers = true;
  for (size_t n = 0; n < 16; ++n) {
    size_t at = tableAt + 4 * n;
    // Entries are stored blue, green, red, with a fourth byte that is skipped.
    picture.palette[n] = {file[at + 2], file[at + 1], file[at]};
  }
  size_t count = static_cast<size_t>(width) * height;
  picture.indices.assign(count, 0);
  picture.opaque.assign(count, 0);
  icon.transparent.assign(count, 0);
  for (int32_t y = 0; y < height; ++y) {
    // Rows are stored bottom first.
    size_t fileRow = static_cast<size_t>(height - 1 - y);
    const uint8_t* colours = file.data() + colourAt + fileRow * colourRow;
    // A mask cut short by the file's end counts as all opaque.
    bool hasMask = r.Has(maskAt + fileRow * maskRow, maskRow);
    const uint8_t* mask = hasMask ? file.data() + maskAt + fileRow * maskRow : nullptr;
    for (int32_t x = 0; x < width; ++x) {
      size_t at = static_cast<size_t>(y) * width + x;
      // Two pixels share a byte, the left one in the high half: x = 4 is the high half of byte 2
      // and x = 5 the low half.
      uint8_t value = static_cast<uint8_t>((colours[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 15);
      uint8_t bit = mask != nullptr ? (mask[x / 8] >> (7 - x % 8)) & 1 : 0;
      picture.indices[at] = value;
      icon.transparent[at] = bit;
      // Not simply the reverse of transparent: a pixel with its mask bit set but a colour other
      // than 0 still counts as opaque here, while icon.transparent keeps the plain mask bit.
      picture.opaque[at] = (bit == 0 || value != 0) ? 1 : 0;
    }
  }
  return icon;
}

}  // namespace cardora::ui::screen
