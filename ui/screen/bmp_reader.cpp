#include "ui/screen/bmp_reader.h"

#include <algorithm>
#include <bit>

namespace cardora::ui::screen {

namespace {

enum Compression : uint32_t {
  kRaw = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitFields = 3,
  kAlphaBitFields = 6,
};

struct ColourMask {
  uint32_t mask = 0;
  int32_t shift = 0;
  uint32_t maximum = 0;  // value of the field with all its bits set

  static ColourMask From(uint32_t mask) {
    ColourMask m;
    m.mask = mask;
    if (mask == 0) return m;
    m.shift = std::countr_zero(mask);
    uint32_t field = mask >> m.shift;
    // Only the contiguous low run of bits counts.
    int32_t width = std::countr_one(field);
    m.maximum = width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1);
    return m;
  }
  uint8_t Take(uint32_t pixel) const {
    if (maximum == 0) return 0;
    uint64_t value = (pixel >> shift) & maximum;
    return static_cast<uint8_t>((value * 255 + maximum / 2) / maximum);
  }
};

// Where decoded pixels go: rows counted from the picture's top, kept part only.
struct PixelSink {
  DecodedPicture& picture;
  bool bottomUp;
  int32_t height;

  // Row of the kept image for a row of the file, or -1 when it is not kept.
  int32_t KeptRow(int32_t fileRow) const {
    int32_t row = bottomUp ? height - 1 - fileRow : fileRow;
    return row < picture.keptHeight ? row : -1;
  }
  void SetIndex(int32_t keptRow, int32_t x, uint8_t value) {
    if (keptRow < 0 || x >= picture.keptWidth) return;
    size_t at = static_cast<size_t>(keptRow) * picture.keptWidth + x;
    picture.indices[at] = value;
    picture.opaque[at] = 1;
  }
  void SetRgb(int32_t keptRow, int32_t x, PictureRgb value) {
    if (keptRow < 0 || x >= picture.keptWidth) return;
    size_t at = static_cast<size_t>(keptRow) * picture.keptWidth + x;
    picture.rgb[at] = value;
    picture.opaque[at] = 1;
  }
};

// Run-length decoding of RLE8 and RLE4 streams. Returns false when the stream
// ends before its end-of-picture code or runs past the end of a row; the
// pixels placed until then stay.
bool DecodeRle(std::span<const uint8_t> data, int32_t width, int32_t height, bool four,
               PixelSink& sink) {
  bool sound = true;
  size_t at = 0;
  int32_t x = 0;
  int32_t y = 0;  // file row, 0 = first row stored
  int32_t rowKept = sink.KeptRow(0);
  while (true) {
    if (y >= height) return sound;  // rows beyond the picture: nothing more to place
    if (at + 2 > data.size()) return false;
    uint8_t count = data[at];
    uint8_t value = data[at + 1];
    at += 2;
    if (count > 0) {
      if (x + count > width) sound = false;
      for (int32_t n = 0; n < count && x < width; ++n, ++x) {
        uint8_t pixel = four ? static_cast<uint8_t>(n % 2 == 0 ? value >> 4 : value & 15) : value;
        sink.SetIndex(rowKept, x, pixel);
      }
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        rowKept = sink.KeptRow(++y);
        break;
      case 1:  // end of picture
        return sound;
      case 2: {  // move right and down
        if (at + 2 > data.size()) return false;
        x = std::min(x + data[at], width);
        int32_t down = data[at + 1];
        at += 2;
        if (down > 0) {
          y += down;
          if (y >= height) return sound;
          rowKept = sink.KeptRow(y);
        }
        break;
      }
      default: {  // a literal run of `value` pixels, padded to a 16-bit boundary
        size_t bytes = four ? (value + 1u) / 2 : value;
        if (at + bytes > data.size()) return false;
        if (x + value > width) sound = false;
        for (int32_t n = 0; n < value; ++n, ++x) {
          if (x >= width) continue;
          uint8_t byte = data[at + (four ? n / 2 : n)];
          uint8_t pixel = four ? static_cast<uint8_t>(n % 2 == 0 ? byte >> 4 : byte & 15) : byte;
          sink.SetIndex(rowKept, x, pixel);
        }
        at += bytes + (bytes & 1);
        break;
      }
    }
  }
}

}  // namespace

DecodedPicture DecodeBmp(std::span<const uint8_t> file, const PictureLimits& limits) {
  using namespace bmp_header;
  DecodedPicture picture;
  ByteReader r(file);
  if (file.size() < 2 || file[0] != 'B' || file[1] != 'M') {
    picture.status = kPictureNotThisKind;
    return picture;
  }
  uint32_t dataOffset = r.U32(kDataOffset);
  uint32_t infoSize = r.U32(kInfo + kInfoSize);
  if (!r.ok() || infoSize < 12 || !r.Has(kInfo, infoSize)) {
    picture.status = kPictureBadHeader;
    return picture;
  }
  int64_t width = 0;
  int64_t height = 0;
  uint32_t bits = 0;
  uint32_t compression = kRaw;
  uint32_t coloursUsed = 0;
  size_t entrySize = 4;
  bool core = infoSize == 12;
  // OS/2 2.x headers (16 to 64 bytes other than the Windows sizes) give
  // compression 3 and 4 other meanings (Huffman, RLE24), which are not read.
  bool os2 = !core && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 &&
             infoSize != 124;
  if (core) {
    width = r.U16(kInfo + kCoreWidth);
    height = r.U16(kInfo + kCoreHeight);
    bits = r.U16(kInfo + kCoreBits);
    entrySize = 3;
  } else {
    if (infoSize < 16) {
      picture.status = kPictureBadHeader;
      return picture;
    }
    width = r.S32(kInfo + kWidth);
    height = r.S32(kInfo + kHeight);
    bits = r.U16(kInfo + kBits);
    if (infoSize >= 20) compression = r.U32(kInfo + kCompression);
    if (infoSize >= 36) coloursUsed = r.U32(kInfo + kColoursUsed);
  }
  bool topDown = height < 0;
  height = topDown ? -height : height;
  if (width <= 0 || height <= 0 || width > kPictureMaxDimension || height > kPictureMaxDimension) {
    picture.status = kPictureBadSize;
    return picture;
  }
  picture.width = static_cast<int32_t>(width);
  picture.height = static_cast<int32_t>(height);
  picture.bitsPerPixel = static_cast<int32_t>(bits);

  bool indexed = bits == 1 || bits == 2 || bits == 4 || bits == 8;
  bool direct = bits == 16 || bits == 24 || bits == 32;
  bool masked = compression == kBitFields || compression == kAlphaBitFields;
  bool acceptable = (indexed && (compression == kRaw || (compression == kRle8 && bits == 8) ||
                                 (compression == kRle4 && bits == 4))) ||
                    (direct && (compression == kRaw || (masked && bits != 24)));
  if (!acceptable || (os2 && compression != kRaw && compression != kRle8 && compression != kRle4) ||
      (topDown && (compression == kRle8 || compression == kRle4))) {
    picture.status = kPictureUnsupported;
    return picture;
  }

  // Colour masks of true-colour pictures: in the header from 52 bytes on,
  // otherwise right after a 40-byte header.
  ColourMask red, green, blue;
  size_t afterHeader = kInfo + infoSize;
  if (direct) {
    if (masked) {
      size_t maskAt = infoSize >= 52 ? kInfo + kRedMask : afterHeader;
      red = ColourMask::From(r.U32(maskAt));
      green = ColourMask::From(r.U32(maskAt + 4));
      blue = ColourMask::From(r.U32(maskAt + 8));
      if (!r.ok()) {
        picture.status = kPictureBadHeader;
        return picture;
      }
      if (infoSize < 52) afterHeader += compression == kAlphaBitFields ? 16 : 12;
    } else if (bits == 16) {
      red = ColourMask::From(0x7C00);
      green = ColourMask::From(0x03E0);
      blue = ColourMask::From(0x001F);
    } else {
      red = ColourMask::From(0xFF0000);
      green = ColourMask::From(0x00FF00);
      blue = ColourMask::From(0x0000FF);
    }
    picture.trueColour = true;
  } else {
    // The colour table lies between the header and the pixels; entries the
    // header promises beyond that space are taken as black.
    uint32_t declared = 1u << bits;
    if (coloursUsed > 0 && coloursUsed < declared) declared = coloursUsed;
    size_t tableEnd = std::min<size_t>(file.size(), dataOffset >= afterHeader ? dataOffset : 0);
    size_t room = tableEnd > afterHeader ? (tableEnd - afterHeader) / entrySize : 0;
    size_t entries = std::min<size_t>(declared, room);
    for (size_t n = 0; n < entries; ++n) {
      size_t at = afterHeader + n * entrySize;
      picture.palette[n] = {file[at + 2], file[at + 1], file[at]};
    }
    picture.paletteSize = static_cast<int32_t>(entries);
  }
  if (dataOffset >= file.size()) {
    picture.status = kPictureDamagedData;
    return picture;
  }

  PictureKeep(picture, limits, true);
  PixelSink sink{picture, !topDown, picture.height};
  std::span<const uint8_t> data = file.subspan(dataOffset);
  if (compression == kRle8 || compression == kRle4) {
    if (!DecodeRle(data, picture.width, picture.height, compression == kRle4, sink)) {
      picture.status = kPictureDamagedData;
    }
    return picture;
  }

  uint64_t stride = ((static_cast<uint64_t>(picture.width) * bits + 31) / 32) * 4;
  for (int32_t row = 0; row < picture.keptHeight; ++row) {
    int32_t fileRow = topDown ? row : picture.height - 1 - row;
    uint64_t start = static_cast<uint64_t>(fileRow) * stride;
    // Bytes of this row that are in the file (a short file keeps what it has).
    uint64_t bytesNeeded = (static_cast<uint64_t>(picture.keptWidth) * bits + 7) / 8;
    if (start + bytesNeeded > data.size()) {
      picture.status = kPictureDamagedData;
      continue;
    }
    const uint8_t* line = data.data() + start;
    for (int32_t x = 0; x < picture.keptWidth; ++x) {
      if (indexed) {
        uint64_t bit = static_cast<uint64_t>(x) * bits;
        int32_t shift = 8 - static_cast<int32_t>(bits) - static_cast<int32_t>(bit % 8);
        sink.SetIndex(row, x, static_cast<uint8_t>((line[bit / 8] >> shift) & ((1u << bits) - 1)));
      } else {
        size_t at = static_cast<size_t>(x) * (bits / 8);
        uint32_t pixel = line[at] | (static_cast<uint32_t>(line[at + 1]) << 8);
        if (bits >= 24) pixel |= static_cast<uint32_t>(line[at + 2]) << 16;
        if (bits == 32) pixel |= static_cast<uint32_t>(line[at + 3]) << 24;
        sink.SetRgb(row, x, {red.Take(pixel), green.Take(pixel), blue.Take(pixel)});
      }
    }
  }
  return picture;
}

}  // namespace cardora::ui::screen
