/*
 * Sizes and zeroes a picture's pixel arrays for the top-left part within the limits.
 */
#include "ui/screen/picture_image.h"

#include <algorithm>

namespace cardora::ui::screen {

void PictureKeep(DecodedPicture& picture, const PictureLimits& limits, bool withOpaque) {
  // A negative limit counts as 0, since clamp is undefined when its upper bound is below the
  // lower.
  picture.keptWidth = std::clamp(picture.width, 0, std::max(limits.maxWidth, 0));
  picture.keptHeight = std::clamp(picture.height, 0, std::max(limits.maxHeight, 0));
  size_t count = static_cast<size_t>(picture.keptWidth) * picture.keptHeight;
  if (picture.trueColour) {
    picture.rgb.assign(count, PictureRgb{});
  } else {
    picture.indices.assign(count, 0);
  }
  // Pixels not marked later stay transparent.
  if (withOpaque) picture.opaque.assign(count, 0);
}

}  // namespace cardora::ui::screen
