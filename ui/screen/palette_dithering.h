// RGB pictures in the colours of a 16-colour palette: the nearest palette
// colour of a colour, a remembered search for pictures of many colours, and
// error diffusion that keeps a photo's look on the 16-colour screen. Nothing
// here touches the screen: the palette is passed in (the display's current
// one, or the standard palette for pictures made for the system's own use).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/graphics.h"
#include "ui/screen/picture_image.h"

namespace cardora::ui::screen {

// The palette that PaletteStandard loads (kStandardPalette) as display
// palette entries.
platform::Palette StandardPaletteEntries();

// A palette entry's colour as the display shows it (8-bit components).
PictureRgb ShownColour(const platform::PaletteEntry& entry);

// True when an 8-bit component stands for a 6-bit palette component: either
// of the two usual ways of writing one (value x 4, or value x 255 / 63
// rounded) gives it back.
bool SameSixBitComponent(uint8_t eight_bit, uint8_t six_bit);

// The colour number (0-15) whose colour as shown lies nearest to colour (RGB
// distance); the lowest number of equally near ones.
uint8_t NearestPaletteColour(PictureRgb colour, const platform::Palette& palette);

// NearestPaletteColour remembered per cell of colours, each cell searched
// when first asked for, so that a picture of many colours costs one search
// per cell it uses instead of one per pixel. Within 0-255 a cell spans 8
// values of each component, and the colour searched for is its middle; a
// colour within the rounding of a palette colour's 6-bit components always
// finds that colour (the lowest number of several). Colours that error
// diffusion carries beyond 0-255 are taken too, up to kReach beyond either
// end (further ones count as at the bound), in cells of 32. Holds about
// 65 KiB; one per picture.
class NearestColourTable {
 public:
  static constexpr int32_t kReach = 128;

  explicit NearestColourTable(const platform::Palette& palette);
  uint8_t operator()(int32_t red, int32_t green, int32_t blue) {
    size_t r = Index(red), g = Index(green), b = Index(blue);
    uint32_t exact = exact_[0][r] & exact_[1][g] & exact_[2][b];
    size_t cell = (kAxisCells[r] * kSteps + kAxisCells[g]) * kSteps + kAxisCells[b];
    uint8_t known = cells_[cell];
    if (known == 0 && exact == 0) return Search(cell);
    // Both looked up, one taken: no branch on where the colour lies.
    uint8_t looked_up = static_cast<uint8_t>(known - 1);
    uint8_t exact_colour = static_cast<uint8_t>(std::countr_zero(exact | 0x10000u));
    return exact != 0 ? exact_colour : looked_up;
  }
  uint8_t operator()(PictureRgb colour) { return (*this)(colour.red, colour.green, colour.blue); }

 private:
  static constexpr size_t kValues = 256 + 2 * kReach;  // -kReach to 255 + kReach
  static constexpr int32_t kSteps = 4 + 32 + 4;        // cells along one axis
  static const std::array<uint8_t, kValues> kAxisCells;
  static size_t Index(int32_t component) {
    return static_cast<size_t>(std::clamp(component, -kReach, 255 + kReach) + kReach);
  }
  uint8_t Search(size_t cell);
  std::array<PictureRgb, 16> shown_;  // the palette's colours as shown
  // For each component value, the palette colours whose 6-bit component it
  // stands for (bit n for colour n).
  std::array<std::array<uint16_t, kValues>, 3> exact_{};
  std::vector<uint8_t> cells_;  // 1 + colour number; 0 not yet searched
};

// An RGB picture to be shown in palette colours.
struct RgbImageView {
  int32_t width = 0;
  int32_t height = 0;
  std::span<const PictureRgb> pixels;  // width x height, row by row, top row first
  std::span<const uint8_t> opaque;     // 1 drawn, 0 transparent; empty: all drawn
};

// The order in which rows are worked through: that of the file's rows, so
// that the pattern grows the way the picture is read.
enum class DitherRows { kTopFirst, kBottomFirst };

// The colour number of every pixel of image (width x height, row by row, top
// row first) by serpentine error diffusion (Floyd and Steinberg's weights):
// the first row in `rows` order is worked left to right, the next right to
// left, and so on; each pixel is shown in the palette colour nearest to its
// own colour plus the error it received, and the difference goes on, 7/16 to
// the next pixel in the row and 3/16, 5/16, 1/16 to the three below it (in
// the next row worked). The image's edges bound the diffusion: error that
// would leave the image is dropped, so the result depends on nothing outside
// it. A difference within the rounding of one 6-bit step is not passed on,
// so areas in exact palette colours stay flat. A colour with the error it
// received may lie beyond 0-255 (up to NearestColourTable::kReach) and is
// searched as it is: a bright colour at the end of the range must see its
// error to get back to it. Transparent pixels get 0 and neither receive nor
// pass on error. The image's width and height must match its pixel arrays
// (an empty result otherwise).
std::vector<uint8_t> DitherToPalette(const RgbImageView& image, const platform::Palette& palette,
                                     DitherRows rows = DitherRows::kTopFirst);

}  // namespace cardora::ui::screen
