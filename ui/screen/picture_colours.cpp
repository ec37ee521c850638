/*
 * Chooses a palette colour number for each pixel in a region of a decoded picture.
 * PictureScreenColours checks the region and then takes one of two ways: an indexed picture of few
 * colours goes through a 256-entry map made once by ScreenColourMap, while any other is copied out
 * as RGB and handed to DitherToPalette.
 */
#include "ui/screen/picture_colours.h"

#include <algorithm>

#include "ui/screen/palette_dithering.h"

namespace cardora::ui::screen {

namespace {

constexpr int32_t kFewColours = 16;

bool FewColours(const DecodedPicture& picture) {
  // PictureColourCount gives 0 for true colour, which would pass as few, so trueColour is tested
  // as well.
  return !picture.trueColour && PictureColourCount(picture) <= kFewColours;
}

}  // namespace

int32_t PictureColourCount(const DecodedPicture& picture) {
  if (picture.trueColour) return 0;
  // The clamp keeps the shift within 2 to 256 values. A picture of 4 bits with a table of 12
  // entries counts 12.
  int32_t bits = std::clamp(picture.bitsPerPixel, 1, 8);
  int32_t values = 1 << bits;
  return picture.paletteSize > 0 ? std::min(values, picture.paletteSize) : values;
}

bool TableIsPalette(const DecodedPicture& picture, const platform::Palette& palette) {
  // Without a table there are no entries to compare, the loop does not run and the answer is true.
  int32_t entries = std::min<int32_t>(picture.paletteSize, static_cast<int32_t>(palette.size()));
  for (int32_t n = 0; n < entries; ++n) {
    const PictureRgb& colour = picture.palette[static_cast<size_t>(n)];
    const platform::PaletteEntry& entry = palette[static_cast<size_t>(n)];
    if (!SameSixBitComponent(colour.red, entry.red) ||
        !SameSixBitComponent(colour.green, entry.green) ||
        !SameSixBitComponent(colour.blue, entry.blue)) {
      return false;
    }
  }
  return true;
}

std::array<uint8_t, 256> ScreenColourMap(const DecodedPicture& picture,
                                         const platform::Palette& palette) {
  std::array<uint8_t, 256> map{};
  bool by_value = picture.valuesAreColourNumbers || TableIsPalette(picture, palette);
  for (size_t value = 0; value < map.size(); ++value) {
    // The mask keeps every map entry a valid colour number, even for values the picture should not
    // hold: 18 becomes 2.
    map[value] = by_value ? static_cast<uint8_t>(value & 15)
                          : NearestPaletteColour(picture.palette[value], palette);
  }
  return map;
}

std::vector<uint8_t> PictureScreenColours(const DecodedPicture& picture,
                                          const platform::Palette& palette,
                                          const PictureRegion& region) {
  // The region's size is subtracted from the kept size, not added to left or top, so large values
  // cannot overflow.
  if (region.width <= 0 || region.height <= 0 || region.left < 0 || region.top < 0 ||
      region.left > picture.keptWidth - region.width ||
      region.top > picture.keptHeight - region.height) {
    return {};
  }
  const size_t width = static_cast<size_t>(region.width);
  const size_t count = width * static_cast<size_t>(region.height);
  auto at = [&](size_t x, size_t y) {
    // Region coordinates to an index into the kept pixels: with keptWidth 100, left 10 and top 5,
    // the region's (2, 1) is 612.
    return (static_cast<size_t>(region.top) + y) * static_cast<size_t>(picture.keptWidth) +
           static_cast<size_t>(region.left) + x;
  };
  if (FewColours(picture)) {
    std::array<uint8_t, 256> map = ScreenColourMap(picture, palette);
    std::vector<uint8_t> colours(count, 0);
    for (size_t y = 0; y < static_cast<size_t>(region.height); ++y) {
      for (size_t x = 0; x < width; ++x) {
        if (picture.opaque.empty() || picture.opaque[at(x, y)] != 0)
          colours[y * width + x] = map[picture.indices[at(x, y)]];
      }
    }
    return colours;
  }
  std::vector<PictureRgb> pixels(count);
  // Left empty when the picture has no mask, which RgbImageView reads as all drawn.
  std::vector<uint8_t> opaque(picture.opaque.empty() ? 0 : count);
  for (size_t y = 0; y < static_cast<size_t>(region.height); ++y) {
    for (size_t x = 0; x < width; ++x) {
      size_t from = at(x, y);
      pixels[y * width + x] =
          picture.trueColour ? picture.rgb[from] : picture.palette[picture.indices[from]];
      if (!opaque.empty()) opaque[y * width + x] = picture.opaque[from];
    }
  }
  // The view only refers to pixels and opaque, so both must outlive the call below.
  RgbImageView view{region.width, region.height, pixels, opaque};
  return DitherToPalette(
      view, palette, picture.rowsBottomFirst ? DitherRows::kBottomFirst : DitherRows::kTopFirst);
}

}  // namespace cardora::ui::screen
