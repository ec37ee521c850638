/*
 * Decodes the first image of a GIF held in memory. giflib pulls bytes through a callback, records
 * are walked up to the first image descriptor, and the descriptor's size is checked before
 * anything is allocated. Rows are then decoded one at a time into a line buffer, and the part
 * inside the limits is copied into the picture. Each failure sets the status and returns the
 * picture as far as it was filled.
 */
#include "ui/screen/gif_reader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace cardora::ui::screen {

namespace {

// The read position in the caller's bytes; at never passes bytes.size(), so the subtraction in
// ReadFromMemory cannot wrap.
struct MemorySource {
  std::span<const uint8_t> bytes;
  size_t at = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int length) {
  auto* source = static_cast<MemorySource*>(gif->UserData);
  // A negative length would become a huge size_t in the cast below.
  if (length <= 0) return 0;
  // With 10 bytes, at = 8 and 5 wanted, 2 are copied and returned; giflib takes the short count as
  // a read error.
  size_t take = std::min(static_cast<size_t>(length), source->bytes.size() - source->at);
  if (take > 0) std::memcpy(out, source->bytes.data() + source->at, take);
  source->at += take;
  return static_cast<int>(take);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

constexpr int kGraphicControlMinLength = 4;

// An interlaced image must be decoded almost whole to reach even its first
// rows (the odd rows come last), however few of them are kept. Beyond this
// many pixels a small file of long runs would hold the program for tens of
// seconds, so such images are refused.
constexpr int64_t kInterlacedPixelLimit = int64_t{1} << 26;

}  // namespace

DecodedPicture DecodeGif(std::span<const uint8_t> file, const PictureLimits& limits) {
  DecodedPicture picture;
  if (file.size() < 6 || std::memcmp(file.data(), "GIF", 3) != 0) {
    picture.status = kPictureNotThisKind;
    return picture;
  }
  // Declared before gif, and so destroyed after it, because giflib keeps a pointer to it.
  MemorySource source{file, 0};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, ReadFromMemory, &error));
  if (!gif) {
    picture.status = error == D_GIF_ERR_NOT_GIF_FILE ? kPictureNotThisKind : kPictureBadHeader;
    return picture;
  }

  // -1 equals no pixel value, so without a transparent colour every pixel is opaque. The last
  // graphic control block before the image decides.
  int transparent = -1;
  while (true) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) {
      picture.status = kPictureBadHeader;
      return picture;
    }
    if (record == TERMINATE_RECORD_TYPE) {
      picture.status = kPictureBadHeader;  // no image at all
      return picture;
    }
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) {
        picture.status = kPictureBadHeader;
        return picture;
      }
      // block[0] is the length of the data after it, bit 0 of block[1] says whether a transparent
      // colour is given, and block[4] is its number.
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr &&
          block[0] >= kGraphicControlMinLength) {
        transparent = (block[1] & 1) != 0 ? block[4] : -1;
      }
      // All sub-blocks have to be consumed, up to the null that ends them, before the next record
      // type can be read.
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
          picture.status = kPictureBadHeader;
          return picture;
        }
      }
      continue;
    }
    if (record == IMAGE_DESC_RECORD_TYPE) break;
  }

  if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
    picture.status = kPictureBadHeader;
    return picture;
  }
  const GifImageDesc& image = gif->Image;
  if (image.Width <= 0 || image.Height <= 0 || image.Width > kPictureMaxDimension ||
      image.Height > kPictureMaxDimension) {
    picture.status = kPictureBadSize;
    return picture;
  }
  // Widened before multiplying so the product cannot overflow. 8192 x 8192 is exactly the limit
  // and passes this test.
  if (image.Interlace && static_cast<int64_t>(image.Width) * image.Height > kInterlacedPixelLimit) {
    picture.status = kPictureBadSize;
    return picture;
  }
  picture.width = image.Width;
  picture.height = image.Height;
  picture.offsetX = image.Left;
  picture.offsetY = image.Top;
  // The image's own table takes precedence over the global one.
  const ColorMapObject* colours = image.ColorMap != nullptr ? image.ColorMap : gif->SColorMap;
  if (colours != nullptr) {
    int count = std::clamp(colours->ColorCount, 0, 256);
    for (int n = 0; n < count; ++n) {
      picture.palette[n] = {colours->Colors[n].Red, colours->Colors[n].Green,
                            colours->Colors[n].Blue};
    }
    picture.paletteSize = count;
    picture.bitsPerPixel = colours->BitsPerPixel;
  } else {
    picture.bitsPerPixel = 8;
  }

  // Keep what lies inside the limits measured from the logical screen's corner.
  PictureLimits frameLimits{std::max(limits.maxWidth - image.Left, 0),
                            std::max(limits.maxHeight - image.Top, 0)};
  // With maxWidth 640 and Left 600, 40 columns remain; an image starting beyond the limit gets 0.
  PictureKeep(picture, frameLimits, true);
  if (!picture.HasPixels()) return picture;  // nothing of it lands in the box

  // giflib delivers full rows, so the buffer has the image's width even when fewer columns are
  // kept.
  std::vector<GifPixelType> line(static_cast<size_t>(image.Width));
  auto storeLine = [&](int row) {
    // The first three interlace passes also decode rows below the kept part, which have no place
    // in the arrays.
    if (row >= picture.keptHeight) return;
    size_t start = static_cast<size_t>(row) * picture.keptWidth;
    for (int x = 0; x < picture.keptWidth; ++x) {
      picture.indices[start + x] = line[x];
      picture.opaque[start + x] = line[x] != transparent ? 1 : 0;
    }
  };
  if (image.Interlace) {
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      // The last pass's rows below the kept part are not decoded.
      int end = pass == 3 ? std::min(image.Height, picture.keptHeight) : image.Height;
      // For 10 rows the passes give 0 8, then 4, then 2 6, then 1 3 5 7 9. If 4 rows are kept, the
      // last pass stops after 3.
      for (int row = kStart[pass]; row < end; row += kStep[pass]) {
        if (DGifGetLine(gif.get(), line.data(), image.Width) == GIF_ERROR) {
          picture.status = kPictureDamagedData;
          return picture;
        }
        storeLine(row);
      }
    }
  } else {
    // Rows below the kept part are not decoded at all.
    for (int row = 0; row < picture.keptHeight; ++row) {
      if (DGifGetLine(gif.get(), line.data(), image.Width) == GIF_ERROR) {
        picture.status = kPictureDamagedData;
        return picture;
      }
      storeLine(row);
    }
  }
  return picture;
}

}  // namespace cardora::ui::screen
