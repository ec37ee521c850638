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
  uint32_t Field(uint32_t pixel) const { return (pixel >> shift) & maximum; }
  uint8_t Take(uint32_t pixel) const {
    if (maximum == 0) return 0;
    uint64_t value = Field(pixel);
    return static_cast<uint8_t>((value * 255 + maximum / 2) / maximum);
  }
};

// Opacity marks while decoding: a pixel the file sets whose alpha field is 0
// is marked apart, and made transparent only when some pixel has alpha, since
// files that carry an alpha mask but write 0 everywhere mean no transparency.
constexpr uint8_t kSet = 1;
constexpr uint8_t kSetAlphaZero = 2;

// Where decoded pixels go: rows counted from the picture's top, kept part only.
struct PixelSink {
  DecodedPicture& picture;
  bool bottomUp;
  int32_t height;
  ColourMask alpha;  // empty: no alpha
  bool anyAlpha = false;

  // Row of the kept image for a row of the file, or -1 when it is not kept.
  int32_t KeptRow(int32_t fileRow) const {
    int32_t row = bottomUp ? height - 1 - fileRow : fileRow;
    return row < picture.keptHeight ? row : -1;
  }
  void SetIndex(int32_t keptRow, int32_t x, uint8_t value) {
    size_t at = static_cast<size_t>(keptRow) * picture.keptWidth + x;
    picture.indices[at] = value;
    picture.opaque[at] = kSet;
  }
  void SetRgb(int32_t keptRow, int32_t x, uint32_t pixel, PictureRgb value) {
    size_t at = static_cast<size_t>(keptRow) * picture.keptWidth + x;
    picture.rgb[at] = value;
    bool transparent = alpha.maximum != 0 && alpha.Field(pixel) == 0;
    anyAlpha = anyAlpha || (alpha.maximum != 0 && !transparent);
    picture.opaque[at] = transparent ? kSetAlphaZero : kSet;
  }
  // Settles the alpha marks into drawn and not drawn.
  void Finish() {
    for (uint8_t& mark : picture.opaque) {
      if (mark == kSetAlphaZero) mark = anyAlpha ? 0 : 1;
    }
  }
};

// Places `count` pixels of a run from column x of a kept or unkept row;
// pixel(n) gives the run's n-th value. Pixels outside the kept part cost
// nothing, so rows and columns beyond the box are only stepped over.
template <typename PixelOf>
void PlaceRun(PixelSink& sink, int32_t rowKept, int32_t& x, int32_t count, int32_t width,
              PixelOf pixel) {
  int32_t end = std::min(x + count, width);
  if (rowKept >= 0) {
    int32_t keptEnd = std::min(end, sink.picture.keptWidth);
    for (int32_t n = 0; x + n < keptEnd; ++n)
      sink.SetIndex(rowKept, x + n, pixel(n));
  }
  x = end;
}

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
  auto nibble = [](uint8_t byte, int32_t n) {
    return static_cast<uint8_t>(n % 2 == 0 ? byte >> 4 : byte & 15);
  };
  while (true) {
    if (y >= height) return sound;  // rows beyond the picture: nothing more to place
    if (rowKept < 0) {
      // A row that is not kept: its repeat runs are only counted.
      int64_t reach = x;
      while (at + 2 <= data.size() && data[at] != 0 && reach <= width) {
        reach += data[at];
        at += 2;
      }
      if (reach > width) sound = false;
      x = static_cast<int32_t>(std::min<int64_t>(reach, width));
    }
    if (at + 2 > data.size()) return false;
    uint8_t count = data[at];
    uint8_t value = data[at + 1];
    at += 2;
    if (count > 0) {
      if (x + count > width) sound = false;
      PlaceRun(sink, rowKept, x, count, width,
               [&](int32_t n) { return four ? nibble(value, n) : value; });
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
        const uint8_t* literal = data.data() + at;
        PlaceRun(sink, rowKept, x, value, width,
                 [&](int32_t n) { return four ? nibble(literal[n / 2], n) : literal[n]; });
        at += bytes + (bytes & 1);
        break;
      }
    }
  }
}

// What the headers say.
struct BmpLayout {
  uint32_t dataOffset = 0;
  uint32_t infoSize = 0;
  int64_t width = 0;
  int64_t height = 0;
  uint32_t bits = 0;
  uint32_t compression = kRaw;
  uint32_t coloursUsed = 0;
  size_t entrySize = 4;  // bytes of a colour table entry
  bool os2 = false;      // an OS/2 2.x information header
  bool topDown = false;
  size_t afterHeader = 0;  // end of the headers (and masks)
  bool indexed = false;
  bool direct = false;
  bool masked = false;
  ColourMask red, green, blue, alpha;
};

// Reads the file header and the information header; 0 or a status.
int16_t ReadInfoHeader(ByteReader& r, BmpLayout& b) {
  using namespace bmp_header;
  b.dataOffset = r.U32(kDataOffset);
  b.infoSize = r.U32(kInfo + kInfoSize);
  if (!r.ok() || b.infoSize < 12 || !r.Has(kInfo, b.infoSize)) return kPictureBadHeader;
  bool core = b.infoSize == 12;
  // OS/2 2.x headers (16 to 64 bytes other than the Windows sizes) give
  // compression 3 and 4 other meanings (Huffman, RLE24), which are not read.
  b.os2 = !core && b.infoSize != 40 && b.infoSize != 52 && b.infoSize != 56 && b.infoSize != 108 &&
          b.infoSize != 124;
  if (core) {
    b.width = r.U16(kInfo + kCoreWidth);
    b.height = r.U16(kInfo + kCoreHeight);
    b.bits = r.U16(kInfo + kCoreBits);
    b.entrySize = 3;
  } else {
    if (b.infoSize < 16) return kPictureBadHeader;
    b.width = r.S32(kInfo + kWidth);
    b.height = r.S32(kInfo + kHeight);
    b.bits = r.U16(kInfo + kBits);
    if (b.infoSize >= 20) b.compression = r.U32(kInfo + kCompression);
    if (b.infoSize >= 36) b.coloursUsed = r.U32(kInfo + kColoursUsed);
  }
  b.topDown = b.height < 0;
  b.height = b.topDown ? -b.height : b.height;
  if (b.width <= 0 || b.height <= 0 || b.width > kPictureMaxDimension ||
      b.height > kPictureMaxDimension) {
    return kPictureBadSize;
  }
  b.indexed = b.bits == 1 || b.bits == 2 || b.bits == 4 || b.bits == 8;
  b.direct = b.bits == 16 || b.bits == 24 || b.bits == 32;
  b.masked = b.compression == kBitFields || b.compression == kAlphaBitFields;
  bool acceptable =
      (b.indexed && (b.compression == kRaw || (b.compression == kRle8 && b.bits == 8) ||
                     (b.compression == kRle4 && b.bits == 4))) ||
      (b.direct && (b.compression == kRaw || (b.masked && b.bits != 24)));
  bool rle = b.compression == kRle8 || b.compression == kRle4;
  if (!acceptable || (b.os2 && b.compression != kRaw && !rle) || (b.topDown && rle)) {
    return kPictureUnsupported;
  }
  b.afterHeader = kInfo + b.infoSize;
  return kPictureOk;
}

// Colour masks of true-colour pictures: in the header from 52 bytes on,
// otherwise right after a 40-byte header; the alpha mask from 56 bytes on,
// or fourth after the header with alpha bit fields. 0 or a status.
int16_t ReadColourMasks(ByteReader& r, BmpLayout& b) {
  using namespace bmp_header;
  if (b.masked) {
    size_t maskAt = b.infoSize >= 52 ? kInfo + kRedMask : b.afterHeader;
    b.red = ColourMask::From(r.U32(maskAt));
    b.green = ColourMask::From(r.U32(maskAt + 4));
    b.blue = ColourMask::From(r.U32(maskAt + 8));
    if (b.infoSize >= 56) {
      b.alpha = ColourMask::From(r.U32(kInfo + kAlphaMask));
    } else if (b.compression == kAlphaBitFields) {
      b.alpha = ColourMask::From(r.U32(maskAt + 12));
    }
    if (!r.ok()) return kPictureBadHeader;
    if (b.infoSize < 52) b.afterHeader += b.compression == kAlphaBitFields ? 16 : 12;
  } else if (b.bits == 16) {
    b.red = ColourMask::From(0x7C00);
    b.green = ColourMask::From(0x03E0);
    b.blue = ColourMask::From(0x001F);
  } else {
    b.red = ColourMask::From(0xFF0000);
    b.green = ColourMask::From(0x00FF00);
    b.blue = ColourMask::From(0x0000FF);
  }
  return kPictureOk;
}

// The colour table lies between the headers and the pixels; entries the
// header promises beyond that space are taken as black (OS/2 files with a
// short table are seen in the wild).
void ReadColourTable(std::span<const uint8_t> file, const BmpLayout& b, DecodedPicture& picture) {
  uint32_t declared = 1u << b.bits;
  if (b.coloursUsed > 0 && b.coloursUsed < declared) declared = b.coloursUsed;
  size_t tableEnd = std::min<size_t>(file.size(), b.dataOffset);
  size_t room = tableEnd > b.afterHeader ? (tableEnd - b.afterHeader) / b.entrySize : 0;
  size_t entries = std::min<size_t>(declared, room);
  for (size_t n = 0; n < entries; ++n) {
    size_t at = b.afterHeader + n * b.entrySize;
    picture.palette[n] = {file[at + 2], file[at + 1], file[at]};
  }
  picture.paletteSize = static_cast<int32_t>(entries);
}

// Uncompressed rows, only those kept (rows lie at fixed places, so the rows
// beyond the box are never touched).
void DecodeRawRows(std::span<const uint8_t> data, const BmpLayout& b, PixelSink& sink) {
  DecodedPicture& picture = sink.picture;
  uint64_t stride = ((static_cast<uint64_t>(picture.width) * b.bits + 31) / 32) * 4;
  // Bytes of a row that must be in the file (a short file keeps what it has).
  uint64_t bytesNeeded = (static_cast<uint64_t>(picture.keptWidth) * b.bits + 7) / 8;
  for (int32_t row = 0; row < picture.keptHeight; ++row) {
    int32_t fileRow = b.topDown ? row : picture.height - 1 - row;
    uint64_t start = static_cast<uint64_t>(fileRow) * stride;
    if (start + bytesNeeded > data.size()) {
      picture.status = kPictureDamagedData;
      continue;
    }
    const uint8_t* line = data.data() + start;
    for (int32_t x = 0; x < picture.keptWidth; ++x) {
      if (b.indexed) {
        uint64_t bit = static_cast<uint64_t>(x) * b.bits;
        int32_t shift = 8 - static_cast<int32_t>(b.bits) - static_cast<int32_t>(bit % 8);
        sink.SetIndex(row, x,
                      static_cast<uint8_t>((line[bit / 8] >> shift) & ((1u << b.bits) - 1)));
      } else {
        size_t at = static_cast<size_t>(x) * (b.bits / 8);
        uint32_t pixel = line[at] | (static_cast<uint32_t>(line[at + 1]) << 8);
        if (b.bits >= 24) pixel |= static_cast<uint32_t>(line[at + 2]) << 16;
        if (b.bits == 32) pixel |= static_cast<uint32_t>(line[at + 3]) << 24;
        sink.SetRgb(row, x, pixel, {b.red.Take(pixel), b.green.Take(pixel), b.blue.Take(pixel)});
      }
    }
  }
}

}  // namespace

DecodedPicture DecodeBmp(std::span<const uint8_t> file, const PictureLimits& limits) {
  DecodedPicture picture;
  ByteReader r(file);
  if (file.size() < 2 || file[0] != 'B' || file[1] != 'M') {
    picture.status = kPictureNotThisKind;
    return picture;
  }
  BmpLayout b;
  picture.status = ReadInfoHeader(r, b);
  if (picture.status == kPictureOk && b.direct) picture.status = ReadColourMasks(r, b);
  // Pixels that would start inside the headers: the file is not what it says.
  if (picture.status == kPictureOk && b.dataOffset < b.afterHeader) {
    picture.status = kPictureBadHeader;
  }
  if (picture.status != kPictureOk) return picture;
  picture.width = static_cast<int32_t>(b.width);
  picture.height = static_cast<int32_t>(b.height);
  picture.bitsPerPixel = static_cast<int32_t>(b.bits);
  picture.trueColour = b.direct;
  picture.rowsBottomFirst = !b.topDown;
  if (b.indexed) ReadColourTable(file, b, picture);
  if (b.dataOffset >= file.size()) {
    picture.status = kPictureDamagedData;
    return picture;
  }

  PictureKeep(picture, limits, true);
  if (!picture.HasPixels()) return picture;  // nothing of it lands in the box
  PixelSink sink{picture, !b.topDown, picture.height, b.alpha};
  std::span<const uint8_t> data = file.subspan(b.dataOffset);
  if (b.compression == kRle8 || b.compression == kRle4) {
    if (!DecodeRle(data, picture.width, picture.height, b.compression == kRle4, sink)) {
      picture.status = kPictureDamagedData;
    }
  } else {
    DecodeRawRows(data, b, sink);
  }
  sink.Finish();
  return picture;
}

}  // namespace cardora::ui::screen
