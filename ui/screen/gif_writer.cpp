/*
 * Encodes colour numbers as a single-image GIF in memory. The input is checked first, the palette
 * becomes the global table, and giflib then writes header, rows and trailer through a callback
 * into the returned vector. A failure at any step gives an empty vector, never a partial file.
 */
#include "ui/screen/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <memory>

namespace cardora::ui::screen {
namespace {

int WriteToMemory(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + length);
  return length;
}

struct MapFree {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

}  // namespace

std::vector<uint8_t> EncodePaletteGif(std::span<const uint8_t> colours, int32_t width,
                                      int32_t height, const platform::Palette& palette) {
  // GIF stores its sizes in 16 bits. Testing the signs first keeps the product below meaningful.
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF ||
      colours.size() != static_cast<size_t>(width) * height ||
      std::any_of(colours.begin(), colours.end(), [](uint8_t c) { return c > 15; })) {
    return {};
  }
  std::array<GifColorType, 16> table{};
  for (size_t n = 0; n < table.size(); ++n) {
    table[n] = {platform::EightBitFromSixBit(palette[n].red),
                platform::EightBitFromSixBit(palette[n].green),
                platform::EightBitFromSixBit(palette[n].blue)};
  }
  // giflib accepts only powers of two as table sizes.
  std::unique_ptr<ColorMapObject, MapFree> map(GifMakeMapObject(16, table.data()));
  if (!map) return {};
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToMemory, &error);
  if (gif == nullptr) return {};
  bool ok = EGifPutScreenDesc(gif, width, height, 4, 0, map.get()) != GIF_ERROR &&
            EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) != GIF_ERROR;
  std::vector<GifPixelType> line(static_cast<size_t>(width));
  for (int32_t y = 0; ok && y < height; ++y) {
    // EGifPutLine takes a non-const pointer, so each row is copied into a buffer of its own.
    std::copy_n(colours.begin() + static_cast<size_t>(y) * width, width, line.begin());
    ok = EGifPutLine(gif, line.data(), width) != GIF_ERROR;
  }
  // Closed even after a failure, to release the handle. Closing also writes the trailer, so its
  // result counts.
  if (EGifCloseFile(gif, &error) == GIF_ERROR) ok = false;
  if (!ok) out.clear();
  return out;
}

}  // namespace cardora::ui::screen
