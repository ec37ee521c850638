/*
 * Checks sizing, resampling, mixing and conversion on images small enough for the expected bytes
 * to be worked out by hand. Solid builds uniform images and PixelAt reads single pixels back as
 * four bytes. One larger photo covers a reduction in which the rows do not divide evenly.
 */
#include "ui/screen/rgba_image.h"

#include <gtest/gtest.h>

#include "ui/screen/palette_dithering.h"

namespace cardora::ui::screen {
namespace {

// Appends the pixel width x height times, giving exactly the four bytes per pixel that the
// functions under test count on.
RgbaImage Solid(int32_t width, int32_t height, std::array<uint8_t, 4> pixel) {
  RgbaImage image{width, height, {}};
  for (int32_t n = 0; n < width * height; ++n)
    image.rgba.insert(image.rgba.end(), pixel.begin(), pixel.end());
  return image;
}

// Does not check its coordinates; x and y must lie inside the image.
std::array<uint8_t, 4> PixelAt(const RgbaImage& image, int32_t x, int32_t y) {
  const uint8_t* p = image.rgba.data() + (static_cast<size_t>(y) * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(RgbaImage, FitWithinKeepsProportionsAndNeverEnlarges) {
  struct Case {
    int32_t width, height;
    ImageSize fitted;
  };
  // For 600 x 300, 600 * 180 exceeds 300 * 150, so the width limits and the height becomes 300 *
  // 150 / 600 = 75. For 300 x 600 the comparison turns round and the width becomes 90.
  const Case cases[] = {
      {100, 100, {100, 100}},                          // fits: unchanged
      {150, 180, {150, 180}},                          // the box itself
      {300, 360, {150, 180}},                          // the box's proportions
      {600, 300, {150, 75}},                           // wide: the width limits
      {300, 600, {90, 180}},                           // tall: the height limits
      {1000, 1, {150, 1}},                             // never thinner than a pixel
      {1, 1000, {1, 180}},    {640, 480, {150, 113}},  // 112.5 rounds up
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitWithin(c.width, c.height, 150, 180), c.fitted) << c.width << "x" << c.height;
  }
}

TEST(RgbaImage, ResizeRepeatsPixelsExactlyAndAveragesAreasWeightedByAlpha) {
  // 2 x 1: red, blue; doubled, each pixel repeats exactly.
  RgbaImage two{2, 1, {255, 0, 0, 255, 0, 0, 255, 255}};
  // Each target column covers half a source pixel. Columns 1 and 2 lie on either side of the
  // colour boundary, where any mixing would show.
  RgbaImage doubled = ResizeImage(two, 4, 2);
  ASSERT_EQ(doubled.width, 4);
  for (int32_t y = 0; y < 2; ++y) {
    EXPECT_EQ(PixelAt(doubled, 1, y), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(doubled, 2, y), (std::array<uint8_t, 4>{0, 0, 255, 255}));
  }
  // Halved, the two become their mean.
  EXPECT_EQ(PixelAt(ResizeImage(two, 1, 1), 0, 0), (std::array<uint8_t, 4>{128, 0, 128, 255}));
  // A transparent neighbour gives no colour, only transparency.
  RgbaImage edge{2, 1, {200, 100, 50, 255, 0, 0, 0, 0}};
  // Half of 200 * 255 is 25500 and half of 255 is 127.5; their quotient is 200 again, while the
  // alpha rounds to 128.
  EXPECT_EQ(PixelAt(ResizeImage(edge, 1, 1), 0, 0), (std::array<uint8_t, 4>{200, 100, 50, 128}));
  // Three to two: the middle pixel is shared half and half.
  RgbaImage three{3, 1, {0, 0, 0, 255, 90, 90, 90, 255, 180, 180, 180, 255}};
  RgbaImage shrunk = ResizeImage(three, 2, 1);
  // 0 * 2/3 + 90 * 1/3 = 30, and for the other pixel 90 * 1/3 + 180 * 2/3 = 150.
  EXPECT_EQ(PixelAt(shrunk, 0, 0)[0], 30);
  EXPECT_EQ(PixelAt(shrunk, 1, 0)[0], 150);
  // The same size is the image itself; no size is no image.
  EXPECT_EQ(ResizeImage(three, 3, 1).rgba, three.rgba);
  EXPECT_FALSE(ResizeImage(three, 0, 1).HasPixels());
  EXPECT_FALSE(ResizeImage(RgbaImage{}, 4, 4).HasPixels());
}

TEST(RgbaImage, LargePhotosShrinkToTheirMeanColour) {
  RgbaImage image = Solid(1200, 900, {10, 200, 30, 255});
  // Across, 8 source pixels fall to each new one; down it is 900 / 113, so most rows get
  // fractional weights, which must still add up to 1.
  RgbaImage small = ResizeImage(image, 150, 113);
  ASSERT_EQ(small.rgba.size(), 150u * 113 * 4);
  // Corners, edges and middle; the last row and column use the spans that end at the source's
  // edge.
  for (int32_t y : {0, 56, 112})
    for (int32_t x : {0, 75, 149})
      EXPECT_EQ(PixelAt(small, x, y), (std::array<uint8_t, 4>{10, 200, 30, 255}));
}

TEST(RgbaImage, LayOverMixesByAlpha) {
  RgbaImage image{3, 1, {255, 0, 0, 255, 255, 0, 0, 0, 255, 0, 0, 128}};
  auto pixels = LayOver(image, {0, 0, 255});
  EXPECT_EQ(pixels[0], (PictureRgb{255, 0, 0}));
  EXPECT_EQ(pixels[1], (PictureRgb{0, 0, 255}));
  // Red is (255 * 128 + 127) / 255 = 128 and blue (255 * 127 + 127) / 255 = 127, both cut to whole
  // numbers.
  EXPECT_EQ(pixels[2], (PictureRgb{128, 0, 127}));
}

TEST(RgbaImage, PicturesComeInTheirOwnColoursOrThoseOfTheirColourNumbers) {
  const platform::Palette palette = StandardPaletteEntries();
  DecodedPicture picture;
  picture.width = picture.keptWidth = 2;
  picture.height = picture.keptHeight = 1;
  picture.indices = {1, 2};
  picture.palette[1] = {10, 20, 30};
  picture.palette[2] = {40, 50, 60};
  picture.paletteSize = 4;
  picture.opaque = {1, 0};
  RgbaImage own = RgbaFromPicture(picture, palette);
  EXPECT_EQ(PixelAt(own, 0, 0), (std::array<uint8_t, 4>{10, 20, 30, 255}));
  // The transparent pixel still carries its table colour; only its alpha is 0.
  EXPECT_EQ(PixelAt(own, 1, 0), (std::array<uint8_t, 4>{40, 50, 60, 0}));
  // The same indices now select from the palette passed in, no longer from the picture's own
  // table.
  picture.valuesAreColourNumbers = true;
  RgbaImage numbers = RgbaFromPicture(picture, palette);
  const PictureRgb shown = ShownColour(palette[1]);
  EXPECT_EQ(PixelAt(numbers, 0, 0),
            (std::array<uint8_t, 4>{shown.red, shown.green, shown.blue, 255}));
}

}  // namespace
}  // namespace cardora::ui::screen
