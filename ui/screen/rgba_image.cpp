/*
 * Scales, flattens and converts pictures held as 8-bit RGBA. ResizeImage works one axis at a time:
 * WeightsFor lists which source pixels each target pixel covers, a first pass gathers colours
 * multiplied by alpha along the rows, and a second does so down the columns and divides the alpha
 * out again. FitWithin only computes a size, in whole numbers. RgbaFromPicture brings a decoded
 * picture into this form and LayOver takes one out of it. The pixel loops go by width and height,
 * so rgba must hold width x height x 4 bytes.
 */
#include "ui/screen/rgba_image.h"

#include <algorithm>
#include <cmath>

#include "ui/screen/palette_dithering.h"

namespace cardora::ui::screen {
namespace {

// The source span each target pixel covers along one axis, as weights of the
// source pixels: target t covers [t * from / to, (t + 1) * from / to).
struct AxisWeights {
  std::vector<int32_t> first;   // first source pixel of each target pixel
  std::vector<int32_t> start;   // index into weights of each target pixel
  std::vector<double> weights;  // weights of first, first + 1, ... (sum 1)
};

AxisWeights WeightsFor(int32_t from, int32_t to) {
  AxisWeights axis;
  // From 3 to 2 the scale is 1.5: target 0 covers [0, 1.5) with weights 2/3 and 1/3, target 1
  // covers [1.5, 3) with 1/3 and 2/3.
  const double scale = static_cast<double>(from) / to;
  for (int32_t t = 0; t < to; ++t) {
    const double begin = t * scale;
    const double end = (t + 1) * scale;
    const auto first = static_cast<int32_t>(std::floor(begin));
    axis.first.push_back(first);
    axis.start.push_back(static_cast<int32_t>(axis.weights.size()));
    // The end of the last span can come out slightly above `from` through rounding; the first
    // condition keeps it from reaching past the source.
    for (int32_t s = first; s < from && s < end; ++s) {
      const double covered = std::min<double>(s + 1, end) - std::max<double>(s, begin);
      axis.weights.push_back(covered / scale);
    }
  }
  // One entry more than there are targets, so start[t + 1] ends the weights of the last target
  // too.
  axis.start.push_back(static_cast<int32_t>(axis.weights.size()));
  return axis;
}

// Halves round away from zero, so 127.5 becomes 128; the clamp stops a small rounding excess from
// wrapping round.
uint8_t ToByte(double value) {
  return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

bool RgbaImage::IsOpaque() const {
  // Byte 3 of each pixel is its alpha. An image without pixels counts as opaque.
  for (size_t at = 3; at < rgba.size(); at += 4) {
    if (rgba[at] != 255) return false;
  }
  return true;
}

ImageSize FitWithin(int32_t width, int32_t height, int32_t box_width, int32_t box_height) {
  if (width <= box_width && height <= box_height) return {width, height};
  // The side that limits decides the scale; the other is rounded.
  if (static_cast<int64_t>(width) * box_height >= static_cast<int64_t>(height) * box_width) {
    // Adding half the divisor rounds to nearest: 640 x 480 in a box 150 x 180 gives (144000 + 640)
    // / 1280 = 113. The 64-bit products cannot overflow.
    const auto other = static_cast<int32_t>((static_cast<int64_t>(height) * box_width * 2 + width) /
                                            (2 * static_cast<int64_t>(width)));
    return {box_width, std::max(other, 1)};
  }
  const auto other = static_cast<int32_t>((static_cast<int64_t>(width) * box_height * 2 + height) /
                                          (2 * static_cast<int64_t>(height)));
  return {std::max(other, 1), box_height};
}

RgbaImage ResizeImage(const RgbaImage& image, int32_t width, int32_t height) {
  if (!image.HasPixels() || width <= 0 || height <= 0) return {};
  // Returned untouched, as resampling would set the colour of fully transparent pixels to 0.
  if (width == image.width && height == image.height) return image;
  const AxisWeights across = WeightsFor(image.width, width);
  const AxisWeights down = WeightsFor(image.height, height);
  // Colours premultiplied by alpha, first resampled along the rows, then down
  // the columns.
  const auto source_width = static_cast<size_t>(image.width);
  // Source height by target width: the rows are already resized, the columns not yet.
  std::vector<double> rows(static_cast<size_t>(image.height) * width * 4, 0.0);
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* in = image.rgba.data() + y * source_width * 4;
    double* out = rows.data() + static_cast<size_t>(y) * width * 4;
    for (int32_t x = 0; x < width; ++x) {
      for (int32_t w = across.start[x]; w < across.start[x + 1]; ++w) {
        const uint8_t* pixel = in + (across.first[x] + (w - across.start[x])) * 4;
        const double weight = across.weights[w];
        // The alpha stays on the scale of 0 to 255, so dividing the summed colour by the summed
        // alpha gives a byte value again.
        const double alpha = pixel[3] * weight;
        out[x * 4 + 0] += pixel[0] * alpha;
        out[x * 4 + 1] += pixel[1] * alpha;
        out[x * 4 + 2] += pixel[2] * alpha;
        out[x * 4 + 3] += alpha;
      }
    }
  }
  RgbaImage result{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      double sum[4] = {0, 0, 0, 0};
      for (int32_t w = down.start[y]; w < down.start[y + 1]; ++w) {
        const double* pixel =
            rows.data() +
            (static_cast<size_t>(down.first[y] + (w - down.start[y])) * width + x) * 4;
        for (int c = 0; c < 4; ++c)
          sum[c] += pixel[c] * down.weights[w];
      }
      uint8_t* out = result.rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
      // An alpha sum of 0 leaves no colour to recover, and dividing by it must be avoided.
      for (int c = 0; c < 3; ++c)
        out[c] = sum[3] > 0 ? ToByte(sum[c] / sum[3]) : 0;
      out[3] = ToByte(sum[3]);
    }
  }
  return result;
}

std::vector<PictureRgb> LayOver(const RgbaImage& image, PictureRgb background) {
  std::vector<PictureRgb> pixels(static_cast<size_t>(image.width) * image.height);
  for (size_t n = 0; n < pixels.size(); ++n) {
    const uint8_t* in = image.rgba.data() + n * 4;
    const int alpha = in[3];
    const auto mix = [&](uint8_t own, uint8_t behind) {
      // The 127 rounds to nearest: 255 at alpha 128 over 0 gives (32640 + 127) / 255 = 128.
      return static_cast<uint8_t>((own * alpha + behind * (255 - alpha) + 127) / 255);
    };
    pixels[n] = {mix(in[0], background.red), mix(in[1], background.green),
                 mix(in[2], background.blue)};
  }
  return pixels;
}

RgbaImage RgbaFromPicture(const DecodedPicture& picture, const platform::Palette& palette) {
  if (!picture.HasPixels()) return {};
  RgbaImage image{
      picture.keptWidth, picture.keptHeight,
      std::vector<uint8_t>(static_cast<size_t>(picture.keptWidth) * picture.keptHeight * 4)};
  for (int32_t y = 0; y < picture.keptHeight; ++y) {
    for (int32_t x = 0; x < picture.keptWidth; ++x) {
      const size_t at = static_cast<size_t>(y) * picture.keptWidth + x;
      // The mask keeps the number within the 16 colours; a true-colour picture takes the other
      // branch even if its values are marked as colour numbers.
      PictureRgb colour = picture.valuesAreColourNumbers && !picture.trueColour
                              ? ShownColour(palette[picture.indices[at] & 15])
                              : picture.ColourAt(x, y);
      uint8_t* out = image.rgba.data() + at * 4;
      out[0] = colour.red;
      out[1] = colour.green;
      out[2] = colour.blue;
      // A transparent pixel keeps its colour, so a later change of its alpha would bring that
      // colour back.
      out[3] = picture.IsOpaque(x, y) ? 255 : 0;
    }
  }
  return image;
}

}  // namespace cardora::ui::screen
