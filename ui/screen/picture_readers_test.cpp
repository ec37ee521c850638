// The picture readers on small files made here: layouts the corpus has few of
// (interlace, transparency, RLE moves, top-down rows) and hostile headers,
// which must give a status and keep no more than the limits allow.
#include <gif_lib.h>

#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ui/screen/bmp_reader.h"
#include "ui/screen/gif_reader.h"
#include "ui/screen/icon_reader.h"
#include "ui/screen/pcx_reader.h"
#include "ui/screen/picture_test_support.h"

namespace cardora::ui::screen {
namespace {

using testing::GifWriteToVector;
using testing::Pattern;
using testing::Put16;
using testing::Put32;

// A BMP header with a 40-byte information header and a palette of `colours`
// grey-free entries; pixel data to be appended by the caller.
std::vector<uint8_t> BmpHeader(int32_t width, int32_t height, int bits, int compression,
                               int colours) {
  std::vector<PictureRgb> table;
  for (int n = 0; n < colours; ++n) {
    table.push_back(
        {static_cast<uint8_t>(n), static_cast<uint8_t>(255 - n * 8), static_cast<uint8_t>(n * 16)});
  }
  return testing::BmpFileStart(width, height, bits, compression, table);
}

using testing::PcxFileStart;

// A GIF through giflib: rows given in file order; transparent index or -1.
std::vector<uint8_t> Gif(int width, int height, bool interlaced, int transparent,
                         std::function<int(int, int)> colour) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWriteToVector, &error);
  GifColorType table[16];
  for (int n = 0; n < 16; ++n) {
    table[n] = {static_cast<GifByteType>(n * 16), static_cast<GifByteType>(n * 8),
                static_cast<GifByteType>(255 - n)};
  }
  ColorMapObject* map = GifMakeMapObject(16, table);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width + 4, height + 2, 4, 0, map);
  if (transparent >= 0) {
    GifByteType control[4] = {1, 0, 0, static_cast<GifByteType>(transparent)};
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
  }
  EGifPutImageDesc(gif, 3, 1, width, height, interlaced, nullptr);
  std::vector<int> order;
  if (interlaced) {
    for (int pass : {0, 1, 2, 3}) {
      static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
      for (int y = kStart[pass]; y < height; y += kStep[pass])
        order.push_back(y);
    }
  } else {
    for (int y = 0; y < height; ++y)
      order.push_back(y);
  }
  std::vector<GifPixelType> line(width);
  for (int y : order) {
    for (int x = 0; x < width; ++x)
      line[x] = static_cast<GifPixelType>(colour(x, y));
    EGifPutLine(gif, line.data(), width);
  }
  GifFreeMapObject(map);
  EGifCloseFile(gif, &error);
  return out;
}

constexpr PictureLimits kScreen{640, 480};

TEST(PictureReaders, GifRowsComeOutInPlaceInterlacedOrNotAndTransparencyIsKept) {
  auto colour = [](int x, int y) { return Pattern(x, y); };
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "sequential");
    DecodedPicture p = DecodeGif(Gif(11, 21, interlaced, 4, colour), kScreen);
    ASSERT_EQ(p.status, kPictureOk);
    ASSERT_EQ(p.keptWidth, 11);
    ASSERT_EQ(p.keptHeight, 21);
    EXPECT_EQ(p.offsetX, 3);
    EXPECT_EQ(p.offsetY, 1);
    for (int y = 0; y < 21; ++y) {
      for (int x = 0; x < 11; ++x) {
        ASSERT_EQ(p.indices[y * 11 + x], colour(x, y)) << x << "," << y;
        ASSERT_EQ(p.IsOpaque(x, y), colour(x, y) != 4) << x << "," << y;
      }
    }
    EXPECT_EQ(p.ColourAt(0, 0), (PictureRgb{0, 0, 255}));
  }
  // The limits count from the logical screen's corner, where the image is at 3, 1.
  DecodedPicture boxed = DecodeGif(Gif(11, 21, true, -1, colour), {8, 10});
  EXPECT_EQ(boxed.keptWidth, 5);
  EXPECT_EQ(boxed.keptHeight, 9);
  EXPECT_TRUE(boxed.IsOpaque(4, 8));
}

// Interlaced rows come in four passes, the odd ones last, so even the top
// rows of a box need nearly the whole image decoded. A file of some tens of
// kilobytes can hold billions of pixels of one colour; past 2^26 pixels an
// interlaced image is refused instead of decoded, while the same image stored
// row by row (of which only the kept rows are decoded) is still shown.
TEST(PictureReaders, HugeInterlacedGifIsRefusedBeforeDecoding) {
  std::vector<uint8_t> file = Gif(8192, 8193, false, -1, [](int, int) { return 6; });
  constexpr size_t kImageDescriptor = 6 + 7 + 16 * 3;
  ASSERT_EQ(file[kImageDescriptor], 0x2C);
  DecodedPicture rows = DecodeGif(file, {151, 181});
  ASSERT_EQ(rows.status, kPictureOk);
  EXPECT_EQ(rows.indices, std::vector<uint8_t>(148 * 180, 6));  // kept from the image at 3, 1

  file[kImageDescriptor + 9] |= 0x40;  // the interlace flag
  DecodedPicture interlaced = DecodeGif(file, {151, 181});
  EXPECT_EQ(interlaced.status, kPictureBadSize);
  EXPECT_FALSE(interlaced.HasPixels());
}

TEST(PictureReaders, BmpRunLengthMovesLeaveSkippedPixelsUndrawn) {
  // 6 x 3, bottom row first: a run of 2, a move right 1 and up 1, a literal
  // run of 3 (padded), end of line, then end of picture.
  std::vector<uint8_t> file = BmpHeader(6, 3, 8, 1, 16);
  std::vector<uint8_t> data = {2, 9, 0, 2, 1, 1, 0, 3, 5, 6, 7, 0, 0, 0, 0, 1};
  file.insert(file.end(), data.begin(), data.end());
  DecodedPicture p = DecodeBmp(file, kScreen);
  ASSERT_EQ(p.status, kPictureOk);
  std::vector<std::string> expected = {"......", "...567", "99...."};
  for (int y = 0; y < 3; ++y) {
    std::string row;
    for (int x = 0; x < 6; ++x) {
      row += p.IsOpaque(x, y) ? static_cast<char>('0' + p.indices[y * 6 + x]) : '.';
    }
    EXPECT_EQ(row, expected[y]) << "row " << y;
  }
}

TEST(PictureReaders, BmpRunsPastTheRowAreDamageAndTopDownRowsRead) {
  std::vector<uint8_t> overflow = BmpHeader(4, 1, 8, 1, 16);
  for (uint8_t b : {6, 2, 0, 1})
    overflow.push_back(b);
  DecodedPicture p = DecodeBmp(overflow, kScreen);
  EXPECT_EQ(p.status, kPictureDamagedData);
  EXPECT_EQ(p.indices, (std::vector<uint8_t>{2, 2, 2, 2}));

  std::vector<uint8_t> topDown = BmpHeader(3, -2, 8, 0, 16);
  for (uint8_t b : {1, 2, 3, 0, 4, 5, 6, 0})
    topDown.push_back(b);
  DecodedPicture t = DecodeBmp(topDown, kScreen);
  ASSERT_EQ(t.status, kPictureOk);
  EXPECT_EQ(t.indices, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(PictureReaders, PcxCutShortKeepsItsCompleteRows) {
  std::vector<uint8_t> file = PcxFileStart(16, 8, 1, 4, 2);
  for (int y = 0; y < 8; ++y) {
    for (int p = 0; p < 4; ++p) {
      for (int b = 0; b < 2; ++b) {
        uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
          if ((Pattern(b * 8 + bit, y) >> p) & 1) byte |= 0x80 >> bit;
        }
        file.push_back(0xC1);  // every byte as a run of one
        file.push_back(byte);
      }
    }
  }
  file.resize(128 + 16 * 5 + 7);  // five rows and part of the sixth
  DecodedPicture p = DecodePcx(file, kScreen);
  EXPECT_EQ(p.status, kPictureDamagedData);
  ASSERT_EQ(p.keptHeight, 5);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(p.indices[y * 16 + x], Pattern(x, y)) << x << "," << y;
  }
}

TEST(PictureReaders, EightBitPcxTakesItsTableFromTheEndAndIsRefusedWithoutIt) {
  std::vector<uint8_t> file = PcxFileStart(4, 1, 8, 1, 4);
  for (uint8_t b : {20, 21, 22, 23})
    file.push_back(b);
  file.push_back(12);
  std::vector<uint8_t> table(768, 0);
  const uint8_t colours[4][3] = {{250, 250, 10}, {10, 10, 120}, {200, 200, 200}, {128, 0, 128}};
  for (int n = 0; n < 4; ++n)
    std::memcpy(&table[(20 + n) * 3], colours[n], 3);
  file.insert(file.end(), table.begin(), table.end());
  DecodedPicture p = DecodePcx(file, kScreen);
  ASSERT_EQ(p.status, kPictureOk);
  EXPECT_EQ(p.paletteSize, 256);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(p.ColourAt(x, 0), (PictureRgb{colours[x][0], colours[x][1], colours[x][2]})) << x;
  }

  // Its table cut short, or its marker gone: the colours are unknown.
  std::vector<uint8_t> cut(file.begin(), file.end() - 1);
  std::vector<uint8_t> unmarked = file;
  unmarked[unmarked.size() - 769] = 0;
  std::vector<uint8_t> none(file.begin(), file.begin() + 132);
  for (const auto& damaged : {cut, unmarked, none}) {
    DecodedPicture d = DecodePcx(damaged, kScreen);
    EXPECT_EQ(d.status, kPictureDamagedData);
    EXPECT_FALSE(d.HasPixels());
  }
}

// A 32-bit BMP of one row whose pixels are given as 0xAARRGGBB, with bit
// fields after a header of `headerSize` bytes (the alpha mask at 52 from 56
// bytes on, or fourth with alpha bit fields after a 40-byte header).
std::vector<uint8_t> Bmp32(int headerSize, int compression, uint32_t alphaMask,
                           const std::vector<uint32_t>& pixels) {
  int masks = headerSize == 40 ? (compression == 6 ? 16 : 12) : 0;
  std::vector<uint8_t> out(14 + headerSize + masks, 0);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 10, static_cast<uint32_t>(out.size()));
  Put32(out, 14, headerSize);
  Put32(out, 18, static_cast<uint32_t>(pixels.size()));
  Put32(out, 22, 1);
  Put16(out, 26, 1);
  Put16(out, 28, 32);
  Put32(out, 30, compression);
  size_t maskAt = headerSize == 40 ? 54 : 14 + 40;
  Put32(out, maskAt, 0x00FF0000);
  Put32(out, maskAt + 4, 0x0000FF00);
  Put32(out, maskAt + 8, 0x000000FF);
  if (headerSize == 40 && compression == 6) Put32(out, maskAt + 12, alphaMask);
  if (headerSize >= 56) Put32(out, 14 + 52, alphaMask);
  for (uint32_t pixel : pixels) {
    out.resize(out.size() + 4);
    Put32(out, out.size() - 4, pixel);
  }
  return out;
}

TEST(PictureReaders, BmpPixelsWithAlphaZeroAreNotDrawn) {
  const std::vector<uint32_t> row = {0xFF102030, 0x00405060, 0x80708090, 0x00A0B0C0};
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::string drawn;
  } cases[] = {
      {"V5 header, alpha field", Bmp32(124, 3, 0xFF000000, row), "X.X."},
      {"56-byte header, alpha field", Bmp32(56, 3, 0xFF000000, row), "X.X."},
      {"alpha bit fields", Bmp32(40, 6, 0xFF000000, row), "X.X."},
      {"bit fields, no alpha mask", Bmp32(40, 3, 0, row), "XXXX"},
      {"V5 header, alpha mask 0", Bmp32(124, 3, 0, row), "XXXX"},
      {"alpha 0 everywhere: no transparency meant",
       Bmp32(124, 3, 0xFF000000, {0x00102030, 0x00405060}), "XX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedPicture p = DecodeBmp(c.file, kScreen);
    ASSERT_EQ(p.status, kPictureOk);
    std::string drawn;
    for (int x = 0; x < p.keptWidth; ++x)
      drawn += p.IsOpaque(x, 0) ? 'X' : '.';
    EXPECT_EQ(drawn, c.drawn);
    EXPECT_EQ(p.ColourAt(0, 0), (PictureRgb{0x10, 0x20, 0x30}));
  }
}

TEST(PictureReaders, BmpPixelsThatWouldStartInsideTheHeadersAreRefused) {
  std::vector<uint8_t> good = BmpHeader(4, 2, 8, 0, 16);
  good.insert(good.end(), 8, 3);
  ASSERT_EQ(DecodeBmp(good, kScreen).status, kPictureOk);
  std::vector<uint8_t> zero = good;
  Put32(zero, 10, 0);
  std::vector<uint8_t> inInfo = good;
  Put32(inInfo, 10, 30);
  std::vector<uint8_t> inMasks = Bmp32(40, 3, 0, {0xFF000000, 0xFF000000});
  Put32(inMasks, 10, 54);  // where the bit fields lie
  std::vector<uint8_t> longHeader = good;
  longHeader.resize(1100, 0);
  Put32(longHeader, 14, 1000);                          // the header would run over the pixels
  std::vector<uint8_t> coreHeader(14 + 12 + 6 + 4, 0);  // OS/2 header, 2 colours
  coreHeader[0] = 'B';
  coreHeader[1] = 'M';
  Put32(coreHeader, 10, 14 + 12 + 6);
  Put32(coreHeader, 14, 12);
  Put16(coreHeader, 18, 1);
  Put16(coreHeader, 20, 1);
  Put16(coreHeader, 22, 1);
  Put16(coreHeader, 24, 1);
  ASSERT_EQ(DecodeBmp(coreHeader, kScreen).status, kPictureOk);
  std::vector<uint8_t> coreInside = coreHeader;
  Put32(coreInside, 10, 20);
  for (const auto& [name, file] : {std::pair{"offset 0", zero},
                                   {"inside the info header", inInfo},
                                   {"on the bit fields", inMasks},
                                   {"header of 1000 bytes", longHeader},
                                   {"inside a 12-byte header", coreInside}}) {
    SCOPED_TRACE(name);
    DecodedPicture p = DecodeBmp(file, kScreen);
    EXPECT_EQ(p.status, kPictureBadHeader);
    EXPECT_FALSE(p.HasPixels());
  }
}

// Runs of a huge bottom-up picture: the kept rows are the last ones of the
// stream, and only their kept columns are placed.
TEST(PictureReaders, BmpRunLengthRowsBeyondTheLimitsAreSteppedOver) {
  constexpr int kWidth = 600, kHeight = 500;
  std::vector<uint8_t> file = BmpHeader(kWidth, kHeight, 8, 1, 16);
  auto value = [](int x, int y) { return static_cast<uint8_t>((x / 100 + y) % 16); };
  for (int fileRow = 0; fileRow < kHeight; ++fileRow) {
    int y = kHeight - 1 - fileRow;
    for (int x = 0; x < kWidth; x += 100) {
      if (x == 300) {  // a literal run of 3 among the repeats
        file.insert(file.end(), {0, 3, value(x, y), value(x, y), value(x, y), 0});
        file.insert(file.end(), {97, value(x, y)});
      } else {
        file.insert(file.end(), {100, value(x, y)});
      }
    }
    file.insert(file.end(), {0, 0});
  }
  file.insert(file.end(), {0, 1});
  DecodedPicture p = DecodeBmp(file, {320, 7});
  ASSERT_EQ(p.status, kPictureOk);
  ASSERT_EQ(p.keptWidth, 320);
  ASSERT_EQ(p.keptHeight, 7);
  EXPECT_TRUE(p.rowsBottomFirst);
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(p.indices[y * 320 + x], value(x, y)) << x << "," << y;
  }
}

TEST(PictureReaders, HostileHeadersGiveAStatusAndKeepWithinTheLimits) {
  std::vector<uint8_t> hugeBmp = BmpHeader(60000, 60000, 24, 0, 0);
  hugeBmp.resize(hugeBmp.size() + 100);
  std::vector<uint8_t> wideBmp = BmpHeader(0x7FFFFFFF, 1, 8, 0, 16);
  std::vector<uint8_t> negativeBmp = BmpHeader(10, INT32_MIN, 8, 0, 16);
  std::vector<uint8_t> rleBmp = BmpHeader(65535, 65535, 4, 2, 16);
  for (int n = 0; n < 300; ++n)
    rleBmp.insert(rleBmp.end(), {0, 2, 255, 255});
  std::vector<uint8_t> hugePcx = PcxFileStart(65535, 65535, 8, 1, 65535);
  hugePcx.insert(hugePcx.end(), 5000, 0xFF);
  std::vector<uint8_t> shortLinePcx = PcxFileStart(100, 2, 8, 1, 12);
  std::vector<uint8_t> hugeGif = Gif(8, 8, false, -1, [](int, int) { return 1; });
  Put16(hugeGif, 6, 65535);  // logical screen
  Put16(hugeGif, 8, 65535);

  struct Case {
    const char* name;
    std::function<DecodedPicture()> decode;
    int16_t status;
  } cases[] = {
      {"bmp 60000 x 60000, no data",
       [&] {
         return DecodeBmp(hugeBmp, {151, 181});
       },
       kPictureDamagedData},
      {"bmp width 2^31 - 1",
       [&] {
         return DecodeBmp(wideBmp, {151, 181});
       },
       kPictureBadSize},
      {"bmp height -2^31",
       [&] {
         return DecodeBmp(negativeBmp, {151, 181});
       },
       kPictureBadSize},
      {"bmp rle moves only",
       [&] {
         return DecodeBmp(rleBmp, {151, 181});
       },
       kPictureOk},
      {"pcx 65535 x 65535",
       [&] {
         return DecodePcx(hugePcx, {151, 181});
       },
       kPictureDamagedData},
      {"pcx lines too short",
       [&] {
         return DecodePcx(shortLinePcx, {151, 181});
       },
       kPictureBadHeader},
      {"gif screen 65535 x 65535",
       [&] {
         return DecodeGif(hugeGif, {151, 181});
       },
       kPictureOk},
      {"gif nothing",
       [&] {
         return DecodeGif(std::vector<uint8_t>{'G', 'I', 'F'}, {151, 181});
       },
       kPictureNotThisKind},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedPicture p = c.decode();
    EXPECT_EQ(p.status, c.status);
    EXPECT_LE(p.keptWidth, 151);
    EXPECT_LE(p.keptHeight, 181);
    EXPECT_LE(p.indices.size() + p.rgb.size(), 151u * 181u);
  }
}

TEST(PictureReaders, BlockImagesRoundTripAndShortOnesAreRefused) {
  std::vector<uint8_t> colours;
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 11; ++x)
      colours.push_back(static_cast<uint8_t>(Pattern(x, y)));
  }
  std::vector<uint8_t> image = PictureToBlockImage(colours, 11, 5);
  ASSERT_EQ(image.size(), platform::BlockImageSize(11, 5));
  DecodedPicture p = BlockImageToPicture(image);
  ASSERT_EQ(p.status, kPictureOk);
  EXPECT_EQ(p.indices, colours);
  image.pop_back();
  EXPECT_EQ(BlockImageToPicture(image).status, kPictureBadHeader);
}

}  // namespace
}  // namespace cardora::ui::screen
