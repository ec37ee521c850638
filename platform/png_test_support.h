// Reading a PNG file back in tests, to look at the screenshots the headless
// display writes. The test links libpng.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cardora::platform {

// An image as 8-bit red, green and blue, row after row.
struct Png {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const {
    return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
  }
  friend bool operator==(const Png&, const Png&) = default;
};

// False when the file cannot be read as a PNG.
inline bool ReadPng(const std::string& path, Png& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  png.width = static_cast<int>(image.width);
  png.height = static_cast<int>(image.height);
  png.rgb.resize(PNG_IMAGE_SIZE(image));
  const bool ok = png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

}  // namespace cardora::platform
