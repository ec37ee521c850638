// What every reader's fuzz target checks beyond the sanitizers: the pixel
// arrays agree with the sizes the reader reports and stay within its limits,
// and the picture can be coloured for the screen.
#pragma once

#include <cstdlib>

#include <vector>

#include "ui/screen/palette_dithering.h"
#include "ui/screen/picture_colours.h"
#include "ui/screen/picture_image.h"

namespace cardora::ui::screen {

inline void CheckDecodedPicture(const DecodedPicture& p, const PictureLimits& limits) {
  size_t count = static_cast<size_t>(p.keptWidth) * p.keptHeight;
  bool sizes = p.keptWidth >= 0 && p.keptHeight >= 0 && p.keptWidth <= p.width &&
               p.keptHeight <= p.height && p.keptWidth <= limits.maxWidth &&
               p.keptHeight <= limits.maxHeight;
  bool arrays = (p.trueColour ? p.rgb.size() : p.indices.size()) == count &&
                (p.opaque.empty() || p.opaque.size() == count);
  bool palette = p.paletteSize >= 0 && p.paletteSize <= 256;
  if (!sizes || !arrays || !palette) std::abort();
  for (uint8_t mark : p.opaque) {
    if (mark > 1) std::abort();
  }
  // Every kept pixel can be looked at.
  volatile uint32_t sum = 0;
  for (int32_t y = 0; y < p.keptHeight; ++y) {
    for (int32_t x = 0; x < p.keptWidth; ++x) {
      if (p.IsOpaque(x, y)) sum = sum + p.ColourAt(x, y).red;
    }
  }
  // And coloured for the screen, mapped or dithered, whole.
  if (p.HasPixels()) {
    std::vector<uint8_t> colours =
        PictureScreenColours(p, StandardPaletteEntries(), {0, 0, p.keptWidth, p.keptHeight});
    if (colours.size() != count) std::abort();
    for (uint8_t colour : colours) {
      if (colour > 15) std::abort();
    }
  }
}

}  // namespace cardora::ui::screen
