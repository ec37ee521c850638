/*
 * Tests the PNG codec by round trips of generated images and by files made unreadable in different
 * ways. The damaged files are all derived from one valid 8 x 8 PNG, by patching bytes at fixed
 * offsets or cutting it short.
 */
#include "ui/screen/png_codec.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace cardora::ui::screen {
namespace {

// With alpha, the column x = 0 is fully transparent yet keeps its green and blue values, so a
// round trip that lost colour under zero alpha would show.
RgbaImage Gradient(int32_t width, int32_t height, bool with_alpha) {
  RgbaImage image{width, height, {}};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      image.rgba.insert(
          image.rgba.end(),
          {static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 11), static_cast<uint8_t>(x ^ y),
           static_cast<uint8_t>(with_alpha ? (x * 13) & 0xFF : 255)});
    }
  }
  return image;
}

TEST(PngCodec, WrittenImagesReadBackTheSameAndAlwaysGiveTheSameBytes) {
  for (bool with_alpha : {false, true}) {
    const RgbaImage image = Gradient(37, 19, with_alpha);
    const std::vector<uint8_t> png = EncodePng(image);
    ASSERT_TRUE(IsPng(png));
    EXPECT_EQ(png, EncodePng(image));
    // Colour type in the header: 2 RGB for an opaque image, 6 RGBA otherwise.
    EXPECT_EQ(png[25], with_alpha ? 6 : 2);
    RgbaImage back;
    ASSERT_EQ(DecodePng(png, back), kPictureOk);
    EXPECT_EQ(back.width, 37);
    EXPECT_EQ(back.height, 19);
    EXPECT_EQ(back.rgba, image.rgba);
  }
  EXPECT_TRUE(EncodePng(RgbaImage{}).empty());
  EXPECT_TRUE(EncodePng(RgbaImage{2, 2, {1, 2, 3}}).empty());
}

TEST(PngCodec, FilesThatCannotBeReadGiveTheirStatus) {
  std::vector<uint8_t> png = EncodePng(Gradient(8, 8, false));
  // A header claiming 65535 x 65535 pixels, its checksum put right.
  std::vector<uint8_t> huge = png;
  // Width and height are big-endian at offsets 16 and 20, after the signature, chunk length and
  // chunk type.
  for (size_t at : {16u, 20u}) {
    huge[at] = 0;
    huge[at + 1] = 0;
    huge[at + 2] = 0xFF;
    huge[at + 3] = 0xFF;
  }
  // The checksum covers the four type bytes and 13 data bytes, 17 from offset 12, and is stored at
  // 29.
  const uLong crc = crc32(0, huge.data() + 12, 17);
  for (int n = 0; n < 4; ++n)
    huge[29 + n] = static_cast<uint8_t>(crc >> (24 - 8 * n));
  // Signature and header chunk take 33 bytes, so the cut falls seven bytes into the next chunk.
  std::vector<uint8_t> cut(png.begin(), png.begin() + 40);
  std::vector<uint8_t> bad_crc = png;
  bad_crc[30] ^= 0xFF;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int16_t status;
  };
  const Case cases[] = {
      {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}, kPictureNotThisKind},
      {"empty", {}, kPictureNotThisKind},
      {"too many pixels", huge, kPictureBadSize},
      {"cut in its data", cut, kPictureDamagedData},
      {"header checksum wrong", bad_crc, kPictureDamagedData},
  };
  for (const Case& c : cases) {
    // Starts with a pixel, to show that a failed decode clears what the caller passed in.
    RgbaImage image{1, 1, {1, 2, 3, 4}};
    EXPECT_EQ(DecodePng(c.bytes, image), c.status) << c.what;
    EXPECT_FALSE(image.HasPixels()) << c.what;
  }
}

}  // namespace
}  // namespace cardora::ui::screen
