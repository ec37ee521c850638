#include "ui/screen/palette_dithering.h"

#include <algorithm>
#include <array>
#include <climits>

#include "ui/screen/toolkit_records.h"

namespace cardora::ui::screen {

namespace {

constexpr int32_t kReach = NearestColourTable::kReach;

// The nearest of 16 shown colours to a colour whose components may lie
// beyond 0-255 (a pixel's colour plus the error it received).
uint8_t Nearest(const std::array<PictureRgb, 16>& shown, int32_t red, int32_t green, int32_t blue) {
  uint8_t best = 0;
  int32_t best_distance = INT32_MAX;
  for (size_t n = 0; n < shown.size(); ++n) {
    int32_t dr = red - shown[n].red;
    int32_t dg = green - shown[n].green;
    int32_t db = blue - shown[n].blue;
    int32_t distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best_distance = distance;
      best = static_cast<uint8_t>(n);
    }
  }
  return best;
}

std::array<PictureRgb, 16> ShownColours(const platform::Palette& palette) {
  std::array<PictureRgb, 16> shown{};
  for (size_t n = 0; n < shown.size(); ++n)
    shown[n] = ShownColour(palette[n]);
  return shown;
}

// The component value searched for a cell of an axis: cells of 32 below 0,
// cells of 8 within 0-255, cells of 32 above.
int32_t CellColour(size_t cell) {
  int32_t n = static_cast<int32_t>(cell);
  if (n < 4) return -kReach + n * 32 + 16;
  if (n < 36) return (n - 4) * 8 + 4;
  return 256 + (n - 36) * 32 + 16;
}

// Floyd and Steinberg's weights, in 16ths.
constexpr int32_t kAhead = 7;
constexpr int32_t kBelowBehind = 3;
constexpr int32_t kBelow = 5;
constexpr int32_t kBelowAhead = 1;

// A palette colour as the diffusion sees it: its components as shown, and
// the 8-bit values that stand for each 6-bit component, within which a
// difference is not passed on.
struct DiffusionColour {
  int32_t shown[3];
  int32_t low[3];
  uint32_t span[3];  // high - low
};

std::array<DiffusionColour, 16> DiffusionColours(const platform::Palette& palette) {
  std::array<DiffusionColour, 16> colours{};
  for (size_t n = 0; n < colours.size(); ++n) {
    const uint8_t six[3] = {palette[n].red, palette[n].green, palette[n].blue};
    for (size_t c = 0; c < 3; ++c) {
      DiffusionColour& colour = colours[n];
      colour.shown[c] = platform::EightBitFromSixBit(six[c]);
      int32_t low = 256;
      int32_t high = -1;
      for (int32_t v = 0; v < 256; ++v) {
        if (!SameSixBitComponent(static_cast<uint8_t>(v), six[c])) continue;
        low = std::min(low, v);
        high = std::max(high, v);
      }
      colour.low[c] = low;
      colour.span[c] = static_cast<uint32_t>(high - low);
    }
  }
  return colours;
}

}  // namespace

platform::Palette StandardPaletteEntries() {
  platform::Palette palette{};
  for (size_t n = 0; n < palette.size(); ++n) {
    palette[n] = {kStandardPalette[n].red, kStandardPalette[n].green, kStandardPalette[n].blue};
  }
  return palette;
}

PictureRgb ShownColour(const platform::PaletteEntry& entry) {
  return {platform::EightBitFromSixBit(entry.red), platform::EightBitFromSixBit(entry.green),
          platform::EightBitFromSixBit(entry.blue)};
}

bool SameSixBitComponent(uint8_t eight_bit, uint8_t six_bit) {
  return (eight_bit >> 2) == six_bit || (eight_bit * 63 + 127) / 255 == six_bit;
}

uint8_t NearestPaletteColour(PictureRgb colour, const platform::Palette& palette) {
  return Nearest(ShownColours(palette), colour.red, colour.green, colour.blue);
}

const std::array<uint8_t, NearestColourTable::kValues> NearestColourTable::kAxisCells = [] {
  std::array<uint8_t, kValues> cells{};
  for (int32_t v = -kReach; v < 256 + kReach; ++v) {
    int32_t cell = v < 0 ? (v + kReach) / 32 : v < 256 ? 4 + v / 8 : 36 + (v - 256) / 32;
    cells[static_cast<size_t>(v + kReach)] = static_cast<uint8_t>(cell);
  }
  return cells;
}();

NearestColourTable::NearestColourTable(const platform::Palette& palette)
    : shown_(ShownColours(palette)), cells_(static_cast<size_t>(kSteps * kSteps * kSteps), 0) {
  for (size_t n = 0; n < palette.size(); ++n) {
    const uint8_t six[3] = {palette[n].red, palette[n].green, palette[n].blue};
    for (size_t c = 0; c < 3; ++c) {
      for (int32_t v = 0; v < 256; ++v) {
        if (SameSixBitComponent(static_cast<uint8_t>(v), six[c]))
          exact_[c][Index(v)] |= static_cast<uint16_t>(1u << n);
      }
    }
  }
}

uint8_t NearestColourTable::Search(size_t cell) {
  const size_t steps = kSteps;
  uint8_t colour = Nearest(shown_, CellColour(cell / (steps * steps)),
                           CellColour(cell / steps % steps), CellColour(cell % steps));
  cells_[cell] = static_cast<uint8_t>(colour + 1);
  return colour;
}

std::vector<uint8_t> DitherToPalette(const RgbImageView& image, const platform::Palette& palette,
                                     DitherRows rows) {
  if (image.width <= 0 || image.height <= 0) return {};
  const size_t width = static_cast<size_t>(image.width);
  const size_t count = width * static_cast<size_t>(image.height);
  if (image.pixels.size() != count || (!image.opaque.empty() && image.opaque.size() != count)) {
    return {};
  }
  NearestColourTable nearest(palette);
  const std::array<DiffusionColour, 16> diffusion = DiffusionColours(palette);
  std::vector<uint8_t> colours(count, 0);
  // Error for the pixels of the row being worked (from the row before) and of
  // the next one, in 16ths, three components per pixel, with one spare pixel
  // at each end that takes what would leave the image; the part for the next
  // pixel in the row is carried along.
  std::vector<int32_t> current(3 * (width + 2), 0);
  std::vector<int32_t> next(current.size(), 0);
  for (int32_t step = 0; step < image.height; ++step) {
    size_t y = static_cast<size_t>(rows == DitherRows::kTopFirst ? step : image.height - 1 - step);
    bool leftward = step % 2 == 1;
    const ptrdiff_t ahead = leftward ? -3 : 3;
    std::fill(next.begin(), next.end(), 0);
    int32_t carried[3] = {0, 0, 0};
    for (size_t i = 0; i < width; ++i) {
      size_t x = leftward ? width - 1 - i : i;
      size_t at = y * width + x;
      if (!image.opaque.empty() && image.opaque[at] == 0) {
        carried[0] = carried[1] = carried[2] = 0;
        continue;
      }
      const PictureRgb& source = image.pixels[at];
      const ptrdiff_t slot = static_cast<ptrdiff_t>(3 * (x + 1));
      const uint8_t components[3] = {source.red, source.green, source.blue};
      int32_t want[3];
      for (ptrdiff_t c = 0; c < 3; ++c) {
        want[c] = std::clamp(components[c] + ((current[slot + c] + carried[c] + 8) >> 4), -kReach,
                             255 + kReach);
      }
      uint8_t colour = nearest(want[0], want[1], want[2]);
      colours[at] = colour;
      const DiffusionColour& chosen = diffusion[colour];
      for (ptrdiff_t c = 0; c < 3; ++c) {
        bool same = static_cast<uint32_t>(want[c] - chosen.low[c]) <= chosen.span[c];
        int32_t error = (want[c] - chosen.shown[c]) * !same;
        carried[c] = error * kAhead;
        next[slot - ahead + c] += error * kBelowBehind;
        next[slot + c] += error * kBelow;
        next[slot + ahead + c] += error * kBelowAhead;
      }
    }
    std::swap(current, next);
  }
  return colours;
}

}  // namespace cardora::ui::screen
