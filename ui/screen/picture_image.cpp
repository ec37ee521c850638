#include "ui/screen/picture_image.h"

#include <algorithm>

namespace cardora::ui::screen {

uint8_t NearestStandardColour(PictureRgb colour) {
  uint8_t best = 0;
  int32_t bestDistance = INT32_MAX;
  for (size_t n = 0; n < kStandardPalette.size(); ++n) {
    // 6-bit components scaled to 8 bits as the display shows them.
    auto scale = [](uint8_t c6) { return static_cast<int32_t>(c6) * 255 / 63; };
    int32_t dr = scale(kStandardPalette[n].red) - colour.red;
    int32_t dg = scale(kStandardPalette[n].green) - colour.green;
    int32_t db = scale(kStandardPalette[n].blue) - colour.blue;
    int32_t distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<uint8_t>(n);
    }
  }
  return best;
}

std::array<uint8_t, 256> ScreenColourMap(const DecodedPicture& picture) {
  std::array<uint8_t, 256> map{};
  bool byValue = picture.bitsPerPixel > 1 && picture.bitsPerPixel <= 4;
  for (size_t value = 0; value < map.size(); ++value) {
    map[value] =
        byValue ? static_cast<uint8_t>(value & 15) : NearestStandardColour(picture.palette[value]);
  }
  return map;
}

void PictureKeep(DecodedPicture& picture, const PictureLimits& limits, bool withOpaque) {
  picture.keptWidth = std::clamp(picture.width, 0, std::max(limits.maxWidth, 0));
  picture.keptHeight = std::clamp(picture.height, 0, std::max(limits.maxHeight, 0));
  size_t count = static_cast<size_t>(picture.keptWidth) * picture.keptHeight;
  if (picture.trueColour) {
    picture.rgb.assign(count, PictureRgb{});
  } else {
    picture.indices.assign(count, 0);
  }
  if (withOpaque) picture.opaque.assign(count, 0);
}

}  // namespace cardora::ui::screen
