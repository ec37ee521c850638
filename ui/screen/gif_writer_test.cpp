/*
 * Checks the encoder by a round trip through DecodeGif, and checks that unusable input gives an
 * empty result.
 */
#include "ui/screen/gif_writer.h"

#include <gtest/gtest.h>

#include "ui/screen/gif_reader.h"
#include "ui/screen/palette_dithering.h"
#include "ui/screen/picture_colours.h"

namespace cardora::ui::screen {
namespace {

TEST(GifWriter, ColourNumbersReadBackAsThemselvesWithThePaletteAsTable) {
  const platform::Palette palette = StandardPaletteEntries();
  std::vector<uint8_t> colours;
  // 3 and 16 share no factor, so the 35 pixels run through all sixteen colour numbers: 0, 3, 6, 9,
  // 12, 15, 2 and so on.
  for (int n = 0; n < 7 * 5; ++n)
    colours.push_back(static_cast<uint8_t>((n * 3) % 16));
  const std::vector<uint8_t> gif = EncodePaletteGif(colours, 7, 5, palette);
  ASSERT_FALSE(gif.empty());
  // Encoding twice must give identical bytes.
  EXPECT_EQ(gif, EncodePaletteGif(colours, 7, 5, palette));
  DecodedPicture picture = DecodeGif(gif, {});
  ASSERT_EQ(picture.status, kPictureOk);
  EXPECT_EQ(picture.width, 7);
  EXPECT_EQ(picture.height, 5);
  EXPECT_EQ(picture.indices, colours);
  EXPECT_TRUE(TableIsPalette(picture, palette));
  const auto map = ScreenColourMap(picture, palette);
  for (int n = 0; n < 16; ++n)
    EXPECT_EQ(map[n], n);
}

TEST(GifWriter, PixelsThatDoNotMakeThePictureGiveNothing) {
  const platform::Palette palette = StandardPaletteEntries();
  // In turn: three pixels for a 2 x 2 picture, a value above 15, and a picture of no size.
  EXPECT_TRUE(EncodePaletteGif(std::vector<uint8_t>{1, 2, 3}, 2, 2, palette).empty());
  EXPECT_TRUE(EncodePaletteGif(std::vector<uint8_t>{1, 16}, 2, 1, palette).empty());
  EXPECT_TRUE(EncodePaletteGif(std::vector<uint8_t>{}, 0, 0, palette).empty());
}

}  // namespace
}  // namespace cardora::ui::screen
