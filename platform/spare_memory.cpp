/*
 * Copies byte-aligned rectangles between the framebuffer, which holds one byte per pixel, and four
 * bit planes kept in vectors. FromScreen and ToScreen share one walk, EachByte, which clips and
 * works out the offsets; they differ in the visitor that turns 8 pixels into 4 plane bytes or
 * back. The planes record no shape, so ToScreen needs the width and store offset used for saving.
 */
#include "platform/spare_memory.h"

namespace cardora::platform {

namespace {

// Calls visit(pixels, offset) for every byte of the rectangle that lies on the
// screen and inside the planes: `pixels` the 8 framebuffer bytes it covers,
// `offset` its place in the planes.
template <typename Pixel, typename Visit>
void EachByte(std::span<Pixel> frame, int height, int left_byte, int top, int width_bytes, int rows,
              std::size_t store, Visit visit) {
  for (int r = 0; r < rows; ++r) {
    const int64_t y = int64_t{top} + r;
    for (int b = 0; b < width_bytes; ++b) {
      const std::size_t offset = store + static_cast<std::size_t>(r) * width_bytes + b;
      // Offsets rise by one per step, so the first one past the plane ends the whole walk.
      if (offset >= SpareMemory::kPlaneBytes) return;
      const int64_t column = int64_t{left_byte} + b;
      // The offset is worked out before this test, so skipped bytes keep their place: with
      // left_byte -1 and store 0, column 0 goes to offset 1 and offset 0 is left as it was.
      if (y < 0 || y >= height || column < 0 || column >= kScreenWidth / 8) continue;
      visit(frame.subspan(static_cast<std::size_t>(y) * kScreenWidth + column * 8, 8), offset);
    }
  }
}

}  // namespace

SpareMemory::SpareMemory(GraphicsScreen& screen) : screen_(screen) {
  for (auto& plane : planes_)
    plane.assign(kPlaneBytes, 0);
}

void SpareMemory::FromScreen(int left_byte, int top, int width_bytes, int rows, std::size_t store) {
  if (width_bytes <= 0 || rows <= 0 || screen_.IsTextMode()) return;
  EachByte(screen_.Framebuffer(), screen_.Height(), left_byte, top, width_bytes, rows, store,
           [&](std::span<const uint8_t> pixels, std::size_t offset) {
             const PlaneBytes bytes = PlaneBytesOfPixels(pixels);
             for (int p = 0; p < 4; ++p)
               planes_[p][offset] = bytes[p];
           });
}

void SpareMemory::ToScreen(int left_byte, int top, int width_bytes, int rows, std::size_t store) {
  if (width_bytes <= 0 || rows <= 0 || screen_.IsTextMode()) return;
  EachByte(screen_.MutableFramebuffer(), screen_.Height(), left_byte, top, width_bytes, rows, store,
           [&](std::span<uint8_t> pixels, std::size_t offset) {
             PixelsOfPlaneBytes(
                 {planes_[0][offset], planes_[1][offset], planes_[2][offset], planes_[3][offset]},
                 pixels);
           });
}

std::span<uint8_t> SpareMemory::Plane(int plane) {
  if (plane < 0 || plane > 3) return {};
  return planes_[plane];
}

}  // namespace cardora::platform
