// Pictures in full colour with transparency, as photos arrive from other
// programs and as the system hands its own pictures to them: 8-bit red,
// green, blue and alpha per pixel. Resizing, laying over a background and the
// conversion from a decoded picture of the system's own readers.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics.h"
#include "ui/screen/picture_image.h"

namespace cardora::ui::screen {

struct RgbaImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;  // width x height x 4 bytes, row by row, top row first

  bool HasPixels() const { return width > 0 && height > 0; }
  // Whether every pixel's alpha is 255.
  bool IsOpaque() const;
};

// Photos decoded for the system are refused beyond this many pixels (the
// decoders' bound on memory: 64 MiB of RGBA).
inline constexpr int64_t kPhotoMaxPixels = int64_t{1} << 24;

struct ImageSize {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const ImageSize&) const = default;
};

// The size of a width x height image made to fit in box_width x box_height
// with its proportions kept: the image's own size when it fits, else the
// largest size that fits (each side at least 1 pixel). Never larger.
ImageSize FitWithin(int32_t width, int32_t height, int32_t box_width, int32_t box_height);

// The image resampled to width x height by area averaging: each new pixel is
// the mean of the part of the image it covers, its colour weighted by alpha,
// so a photo keeps its detail when made smaller and a transparent edge does
// not darken its neighbours; a whole-number enlargement repeats each pixel
// exactly. The same size gives the image unchanged. An empty image or size
// gives an empty image.
RgbaImage ResizeImage(const RgbaImage& image, int32_t width, int32_t height);

// The image laid over a background colour: every pixel opaque, a pixel of
// alpha a shows a/255 of its own colour.
std::vector<PictureRgb> LayOver(const RgbaImage& image, PictureRgb background);

// A decoded picture of the system's readers (its kept pixels) in its own
// colours: values that are colour numbers in the colours of `palette`,
// others through the picture's table; transparent pixels get alpha 0.
RgbaImage RgbaFromPicture(const DecodedPicture& picture, const platform::Palette& palette);

}  // namespace cardora::ui::screen
