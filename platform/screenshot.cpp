// Screenshots as PNG (libpng).
#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "platform/frame_presenter.h"

namespace cardora::platform {

namespace {

// Writes 8-bit RGB rows to an open file, which stays the caller's to close. rgb must hold width *
// height * 3 bytes.
bool WritePng(std::FILE* file, const std::vector<uint8_t>& rgb, int width, int height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  // libpng reports errors by jumping back here, where setjmp then answers nonzero. rows is built
  // before this point, so the jump does not skip its destructor.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  for (int y = 0; y < height; ++y) {
    // The rows point into rgb without copying, so it must outlive the write; the cast is there
    // because libpng takes non-const pointers.
    rows[y] = const_cast<png_bytep>(&rgb[static_cast<std::size_t>(y) * width * 3]);
  }
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool FramePresenter::WriteScreenshot(const std::string& path) const {
  std::vector<uint8_t> rgb = Compose();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = WritePng(file, rgb, kScreenWidth, Height());
  // Closing flushes buffered data and can still fail, in which case the incomplete file is removed
  // as well.
  if (std::fclose(file) != 0) written = false;
  if (!written) std::remove(path.c_str());
  return written;
}

}  // namespace cardora::platform
