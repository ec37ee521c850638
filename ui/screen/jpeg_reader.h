// JPEG photos through libjpeg-turbo: baseline and progressive files in grey,
// YCbCr, RGB, CMYK or YCCK, read into RGBA (all opaque), turned upright as
// their EXIF orientation says.
#pragma once

#include <cstdint>
#include <span>

#include "ui/screen/rgba_image.h"

namespace cardora::ui::screen {

// Whether the bytes start with a JPEG start-of-image marker.
bool IsJpeg(std::span<const uint8_t> file);

// Decodes a JPEG. A photo much larger than it will be shown is decoded at the
// smallest of libjpeg's reductions (1/1, 1/2, 1/4, 1/8) whose result still
// covers cover_width x cover_height (upright), which bounds its memory; 0 x 0
// decodes it whole. Returns kPictureOk (data that ends early or is damaged
// keeps what libjpeg made of it), kPictureNotThisKind without the marker,
// kPictureBadSize when the decoded image would exceed kPhotoMaxPixels,
// kPictureDamagedData when libjpeg gives up (image left empty).
int16_t DecodeJpeg(std::span<const uint8_t> file, int32_t cover_width, int32_t cover_height,
                   RgbaImage& image);

}  // namespace cardora::ui::screen
