// The colour search and the error diffusion on their own, with the standard
// palette and the adapter's VGA palette; how pictures look through them on
// the screen is in picture_show_test.cpp.
#include "ui/screen/palette_dithering.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace cardora::ui::screen {
namespace {

struct NamedPalette {
  const char* name;
  platform::Palette palette;
};

std::vector<NamedPalette> Palettes() {
  return {{"standard", StandardPaletteEntries()}, {"vga", platform::StandardVgaPalette()}};
}

// Every palette colour finds itself, written either way of rounding, through
// the plain search and the remembered one.
TEST(PaletteDithering, PaletteColoursFindThemselves) {
  for (const NamedPalette& p : Palettes()) {
    SCOPED_TRACE(p.name);
    NearestColourTable table(p.palette);
    for (uint8_t n = 0; n < 16; ++n) {
      const platform::PaletteEntry& e = p.palette[n];
      PictureRgb shown = ShownColour(e);
      PictureRgb times4{static_cast<uint8_t>(e.red * 4), static_cast<uint8_t>(e.green * 4),
                        static_cast<uint8_t>(e.blue * 4)};
      for (PictureRgb colour : {shown, times4}) {
        EXPECT_EQ(NearestPaletteColour(colour, p.palette), n);
        EXPECT_EQ(table(colour), n);
        EXPECT_EQ(table(colour), n);  // asked again: from the table
      }
    }
  }
  // And colours between them go to the nearest.
  platform::Palette standard = StandardPaletteEntries();
  EXPECT_EQ(NearestPaletteColour({250, 250, 10}, standard), 11);  // yellow
  EXPECT_EQ(NearestPaletteColour({10, 10, 120}, standard), 4);    // dark blue
  EXPECT_EQ(NearestPaletteColour({200, 200, 200}, standard), 7);  // light grey
  EXPECT_EQ(NearestPaletteColour({128, 0, 128}, standard), 5);    // dark magenta
}

TEST(PaletteDithering, SixBitComponentsMatchEitherRounding) {
  struct Case {
    uint8_t eight;
    uint8_t six;
    bool same;
  } cases[] = {{252, 63, true}, {255, 63, true},  {251, 63, false}, {124, 31, true},
               {126, 31, true}, {128, 31, false}, {0, 0, true},     {3, 0, true},
               {4, 0, false},   {190, 47, true},  {188, 47, true},  {193, 47, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(SameSixBitComponent(c.eight, c.six), c.same)
        << static_cast<int>(c.eight) << " for " << static_cast<int>(c.six);
  }
}

struct Image {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<PictureRgb> pixels;
  std::vector<uint8_t> opaque;
  RgbImageView View() const { return {width, height, pixels, opaque}; }
};

// A photo-like picture: smooth in both directions, of many colours.
Image Photo(int32_t width, int32_t height) {
  Image image{width, height, {}, {}};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      image.pixels.push_back({static_cast<uint8_t>(30 + x * 3), static_cast<uint8_t>(200 - y * 2),
                              static_cast<uint8_t>((x * y) % 200)});
    }
  }
  return image;
}

template <typename T>
std::vector<T> Flipped(const std::vector<T>& rows, int32_t width) {
  std::vector<T> out;
  for (size_t y = rows.size() / width; y-- > 0;)
    out.insert(out.end(), rows.begin() + y * width, rows.begin() + (y + 1) * width);
  return out;
}

// Worked bottom row first, a picture comes out as its upside-down copy does
// worked top row first.
TEST(PaletteDithering, RowsAreWorkedInTheOrderGiven) {
  Image photo = Photo(37, 23);
  Image flipped = photo;
  flipped.pixels = Flipped(photo.pixels, photo.width);
  platform::Palette palette = StandardPaletteEntries();
  std::vector<uint8_t> bottomFirst =
      DitherToPalette(photo.View(), palette, DitherRows::kBottomFirst);
  std::vector<uint8_t> topFirst = DitherToPalette(flipped.View(), palette, DitherRows::kTopFirst);
  ASSERT_EQ(bottomFirst.size(), photo.pixels.size());
  EXPECT_EQ(bottomFirst, Flipped(topFirst, photo.width));
  EXPECT_NE(bottomFirst, DitherToPalette(photo.View(), palette, DitherRows::kTopFirst));
}

// The second row is worked right to left: a row of a ramp below a row of
// exact black (which passes on nothing) comes out as the mirror image of the
// mirrored ramp worked left to right.
TEST(PaletteDithering, EveryOtherRowIsWorkedRightToLeft) {
  constexpr int32_t kWidth = 29;
  std::vector<PictureRgb> ramp;
  for (int32_t x = 0; x < kWidth; ++x) {
    ramp.push_back({static_cast<uint8_t>(40 + x * 6), static_cast<uint8_t>(90 + x * 3),
                    static_cast<uint8_t>(200 - x * 5)});
  }
  std::vector<PictureRgb> mirrored(ramp.rbegin(), ramp.rend());
  platform::Palette palette = StandardPaletteEntries();
  std::vector<uint8_t> alone = DitherToPalette({kWidth, 1, mirrored, {}}, palette);
  Image twoRows{kWidth, 2, std::vector<PictureRgb>(kWidth, PictureRgb{0, 0, 0}), {}};
  twoRows.pixels.insert(twoRows.pixels.end(), ramp.begin(), ramp.end());
  std::vector<uint8_t> both = DitherToPalette(twoRows.View(), palette);
  ASSERT_EQ(both.size(), 2u * kWidth);
  EXPECT_EQ(std::vector<uint8_t>(both.begin(), both.begin() + kWidth),
            std::vector<uint8_t>(kWidth, 0));
  std::vector<uint8_t> secondRow(both.begin() + kWidth, both.end());
  EXPECT_EQ(secondRow, std::vector<uint8_t>(alone.rbegin(), alone.rend()));
  // The check can tell the two directions apart.
  EXPECT_NE(secondRow, DitherToPalette({kWidth, 1, ramp, {}}, palette));
}

// Transparent pixels get 0 and stop the error: below a transparent row, a
// picture comes out as it would alone.
TEST(PaletteDithering, TransparentPixelsNeitherTakeNorPassOnError) {
  Image photo = Photo(31, 12);
  photo.opaque.assign(photo.pixels.size(), 1);
  std::fill_n(photo.opaque.begin() + 3 * 31, 31, 0);  // row 3
  photo.opaque[7 * 31 + 5] = 0;
  Image below{31,
              8,
              {photo.pixels.begin() + 4 * 31, photo.pixels.end()},
              {photo.opaque.begin() + 4 * 31, photo.opaque.end()}};
  platform::Palette palette = StandardPaletteEntries();
  std::vector<uint8_t> whole = DitherToPalette(photo.View(), palette);
  std::vector<uint8_t> alone = DitherToPalette(below.View(), palette);
  ASSERT_EQ(whole.size(), photo.pixels.size());
  EXPECT_EQ(std::vector<uint8_t>(whole.begin() + 4 * 31, whole.end()), alone);
  EXPECT_EQ(whole[7 * 31 + 5], 0);
  for (int32_t x = 0; x < 31; ++x)
    EXPECT_EQ(whole[3 * 31 + x], 0) << x;
}

// Pictures in exact palette colours come out as those colours, whatever the
// palette.
TEST(PaletteDithering, ExactPaletteColoursStayAsTheyAre) {
  for (const NamedPalette& p : Palettes()) {
    SCOPED_TRACE(p.name);
    Image art{40, 30, {}, {}};
    std::vector<uint8_t> expected;
    for (int32_t y = 0; y < 30; ++y) {
      for (int32_t x = 0; x < 40; ++x) {
        uint8_t n = static_cast<uint8_t>((x / 5 + y / 4 * 3) % 16);
        art.pixels.push_back(ShownColour(p.palette[n]));
        expected.push_back(n);
      }
    }
    EXPECT_EQ(DitherToPalette(art.View(), p.palette), expected);
  }
}

TEST(PaletteDithering, ImagesWhoseSizeDisagreesWithTheirPixelsGiveNothing) {
  Image photo = Photo(10, 10);
  platform::Palette palette = StandardPaletteEntries();
  EXPECT_TRUE(DitherToPalette({10, 9, photo.pixels, {}}, palette).empty());
  EXPECT_TRUE(DitherToPalette({0, 10, {}, {}}, palette).empty());
  std::vector<uint8_t> shortMask(99, 1);
  EXPECT_TRUE(DitherToPalette({10, 10, photo.pixels, shortMask}, palette).empty());
  EXPECT_EQ(DitherToPalette(photo.View(), palette).size(), 100u);
}

}  // namespace
}  // namespace cardora::ui::screen
