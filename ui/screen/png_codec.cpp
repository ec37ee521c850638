/*
 * Converts between PNG bytes in memory and RgbaImage through libpng's simplified interface.
 * Decoding checks the signature, then the dimensions in the header, and only then reserves memory
 * and reads pixels. Encoding leaves out the alpha channel of an opaque image.
 */
#include "ui/screen/png_codec.h"

#include <png.h>

#include <cstring>

namespace cardora::ui::screen {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// libpng's simplified interface keeps its state in the image record; this
// frees it whatever way the work ends.
struct PngImageGuard {
  // Held by reference, so the guard must be declared after its png_image, to be destroyed before
  // it.
  png_image& image;
  ~PngImageGuard() { png_image_free(&image); }
};

}  // namespace

bool IsPng(std::span<const uint8_t> file) {
  return file.size() >= sizeof kSignature && std::memcmp(file.data(), kSignature, 8) == 0;
}

int16_t DecodePng(std::span<const uint8_t> file, RgbaImage& image) {
  image = {};
  if (!IsPng(file)) return kPictureNotThisKind;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  PngImageGuard guard{png};
  if (png_image_begin_read_from_memory(&png, file.data(), file.size()) == 0) {
    return kPictureDamagedData;
  }
  // The product is taken in 64 bits: in 32 bits, 65536 x 65536 would wrap to 0 and pass the limit.
  if (png.width == 0 || png.height == 0 ||
      static_cast<int64_t>(png.width) * png.height > kPhotoMaxPixels) {
    return kPictureBadSize;
  }
  // Must be set before PNG_IMAGE_SIZE, which works out the buffer size from it: four bytes a pixel
  // here.
  png.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr) == 0) {
    return kPictureDamagedData;
  }
  image = {static_cast<int32_t>(png.width), static_cast<int32_t>(png.height), std::move(pixels)};
  return kPictureOk;
}

std::vector<uint8_t> EncodePng(const RgbaImage& image) {
  // libpng gets a bare pointer without a length, so a short buffer would be read past its end; 2 x
  // 2 needs 16 bytes.
  if (!image.HasPixels() ||
      image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
    return {};
  }
  const bool opaque = image.IsOpaque();
  std::vector<uint8_t> pixels;
  if (opaque) {
    pixels.reserve(image.rgba.size() / 4 * 3);
    for (size_t at = 0; at < image.rgba.size(); at += 4)
      pixels.insert(pixels.end(), image.rgba.begin() + at, image.rgba.begin() + at + 3);
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = opaque ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
  PngImageGuard guard{png};
  const void* buffer = opaque ? pixels.data() : image.rgba.data();
  png_alloc_size_t size = 0;
  // With no output buffer this call only finds the size; the second one writes the file.
  if (png_image_write_to_memory(&png, nullptr, &size, 0, buffer, 0, nullptr) == 0) return {};
  std::vector<uint8_t> out(size);
  if (png_image_write_to_memory(&png, out.data(), &size, 0, buffer, 0, nullptr) == 0) return {};
  out.resize(size);
  return out;
}

}  // namespace cardora::ui::screen
