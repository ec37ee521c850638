// Reader of GIF pictures (87a and 89a) through giflib: the first image of the
// file, interlaced or not, with its own or the global colour table and the
// transparent colour of its graphic control block.
#pragma once

#include <cstdint>
#include <span>

#include "ui/screen/picture_image.h"

namespace cardora::ui::screen {

// Decodes the first image. width and height are the image's own; offsetX and
// offsetY its place in the file's logical screen, which is the picture's
// top-left corner. Transparent pixels are not opaque. Data that ends early
// keeps the rows decoded so far and reports kPictureDamagedData. Rows below
// the limits are not decoded (an interlaced image's first three passes are,
// to reach the rows of its last pass within them). Interlaced images of more
// than 2^26 pixels are refused with kPictureBadSize: they would have to be
// decoded almost whole whatever part is kept.
DecodedPicture DecodeGif(std::span<const uint8_t> file, const PictureLimits& limits);

}  // namespace cardora::ui::screen
