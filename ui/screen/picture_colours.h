// The colour numbers a decoded picture is drawn in on a 16-colour palette
// (the display's current one when PictureShow draws):
//   - pictures of 16 colours or fewer whose values are colour numbers (PCX
//     pictures of 4 to 16 colours), or whose table is the palette itself, are
//     drawn by value: each value is the colour number;
//   - other pictures of 16 colours or fewer draw each value in the palette
//     colour nearest to its table entry;
//   - pictures of more colours, and true-colour pictures, are dithered to the
//     palette (DitherToPalette) in the order the file stores its rows.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/graphics.h"
#include "ui/screen/picture_image.h"

namespace cardora::ui::screen {

// The number of colours an indexed picture's values stand for: 2^bits, or
// fewer where its table has fewer entries; 0 for true-colour pictures.
int32_t PictureColourCount(const DecodedPicture& picture);

// True when every entry the picture's table defines (at most 16) is the
// palette's entry of the same number, within the rounding of 6-bit
// components. A picture without a table counts as one.
bool TableIsPalette(const DecodedPicture& picture, const platform::Palette& palette);

// The colour number of each pixel value of a picture of 16 colours or fewer,
// as the rules above say.
std::array<uint8_t, 256> ScreenColourMap(const DecodedPicture& picture,
                                         const platform::Palette& palette);

// A rectangle of a picture's kept pixels.
struct PictureRegion {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// The colour numbers of the region's pixels (width x height, row by row, top
// row first); transparent pixels get 0. A dithered picture is dithered
// within the region alone, so what shows in a box does not depend on the
// parts of the picture outside it. The region must lie within the kept
// pixels (an empty result otherwise).
std::vector<uint8_t> PictureScreenColours(const DecodedPicture& picture,
                                          const platform::Palette& palette,
                                          const PictureRegion& region);

}  // namespace cardora::ui::screen
