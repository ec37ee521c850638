// PNG pictures through libpng: any PNG read into RGBA (palette, grey and
// 16-bit images, interlaced or not, with their transparency), and RGBA
// written as PNG.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ui/screen/rgba_image.h"

namespace cardora::ui::screen {

// Whether the bytes start with the PNG signature.
bool IsPng(std::span<const uint8_t> file);

// Decodes a PNG. Returns kPictureOk, kPictureNotThisKind without the
// signature, kPictureBadSize beyond kPhotoMaxPixels, kPictureDamagedData for
// a file libpng cannot read through (image left empty).
int16_t DecodePng(std::span<const uint8_t> file, RgbaImage& image);

// The image as a PNG file: 8-bit RGB when every pixel is opaque, RGBA
// otherwise; the same image always gives the same bytes. Empty when the image
// is empty or cannot be written.
std::vector<uint8_t> EncodePng(const RgbaImage& image);

}  // namespace cardora::ui::screen
