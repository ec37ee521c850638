// What showing a picture costs, PictureShow from the file to the framebuffer
// of a headless screen, for pictures whose cost should follow what shows:
//
//   - a 65535 x 65535 RLE8 bitmap of full rows (runs of 255 pixels, 34 MB)
//     in the card's 150 x 180 picture box, against an 8-bit bitmap of the
//     box's size;
//   - a 640 x 480 true-colour photo (24-bit BMP) on the whole screen, against
//     the same photo in 256 colours (8-bit BMP and GIF), all dithered.
//
// The dithering alone (DitherToPalette on 640 x 480) is measured too, for
// callers that make pictures of their own. The files are made at start in a
// temporary directory and removed at the end.

#include <gif_lib.h>
#include <stdlib.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/headless_display.h"
#include "ui/screen/palette_dithering.h"
#include "ui/screen/picture_image.h"
#include "ui/screen/picture_show.h"
#include "ui/screen/picture_test_support.h"
#include "ui/screen/screen_state.h"

namespace {

using cardora::ui::screen::PictureRgb;
using cardora::ui::screen::testing::BmpFileStart;
using cardora::ui::screen::testing::GifWriteToVector;
namespace screen = cardora::ui::screen;

// A photo-like picture: smooth, of many colours.
PictureRgb Photo(int x, int y) {
  // Scaled for x up to 639 and y up to 479: red runs from 0 to 255 and green from 60 to 240. The
  // remainder is negative where y exceeds x, as at (0, 1), where blue is 127; it stays above -128,
  // so blue lies between 1 and 255 and the casts lose nothing.
  return {static_cast<uint8_t>((x * 255) / 639), static_cast<uint8_t>(60 + (y * 180) / 479),
          static_cast<uint8_t>(128 + ((x - y) % 128))};
}

// 256 colours: 8 levels of red, 8 of green, 4 of blue.
std::vector<PictureRgb> ColourCube() {
  std::vector<PictureRgb> table;
  for (int n = 0; n < 256; ++n) {
    // Bits 0 to 2 of the index hold red, 3 to 5 green, 6 and 7 blue. Index 83 is red 3, green 2,
    // blue 1, which gives the colour 109, 72, 85.
    table.push_back({static_cast<uint8_t>((n & 7) * 255 / 7),
                     static_cast<uint8_t>(((n >> 3) & 7) * 255 / 7),
                     static_cast<uint8_t>((n >> 6) * 255 / 3)});
  }
  return table;
}
// The way back from a colour to its nearest entry in ColourCube; adding 127 before the division
// rounds to the nearest level. The colour 109, 72, 85 gives levels 3, 2 and 1, so 3 + 16 + 64 =
// 83. The bit layout must stay that of ColourCube.
uint8_t CubeIndex(PictureRgb c) {
  return static_cast<uint8_t>((c.red * 7 + 127) / 255 | ((c.green * 7 + 127) / 255) << 3 |
                              ((c.blue * 3 + 127) / 255) << 6);
}

// Builds the compressed file byte by byte. A row is 65535 / 255 = 257 runs of two bytes and a
// two-byte row end, 516 bytes, so all rows take 33,816,060 bytes.
std::vector<uint8_t> HugeRle8() {
  constexpr int32_t kSide = 65535;
  std::vector<PictureRgb> grey;
  for (int n = 0; n < 256; ++n)
    grey.push_back({static_cast<uint8_t>(n), static_cast<uint8_t>(n), static_cast<uint8_t>(n)});
  std::vector<uint8_t> out = BmpFileStart(kSide, kSide, 8, 1, grey);
  // Room for all rows and the closing mark, so the vector does not grow and copy itself while tens
  // of megabytes are appended.
  out.reserve(out.size() + static_cast<size_t>(kSide) * (2 * (kSide / 255) + 2) + 2);
  for (int32_t row = 0; row < kSide; ++row) {
    for (int32_t run = 0; run < kSide / 255; ++run) {
      out.push_back(255);
      // The cast keeps the low eight bits, so the colour moves on by one from run to run and from
      // row to row, starting again at 0 after 255.
      out.push_back(static_cast<uint8_t>(row + run));
    }
    // In RLE8 a zero count is an escape: 0, 0 ends a row, and 0, 1 below ends the bitmap.
    out.insert(out.end(), {0, 0});
  }
  out.insert(out.end(), {0, 1});
  return out;
}

std::vector<uint8_t> Bmp8(int32_t width, int32_t height) {
  std::vector<PictureRgb> table = ColourCube();
  std::vector<uint8_t> out = BmpFileStart(width, height, 8, 0, table);
  // BMP rows are padded to a multiple of four bytes: a width of 150 takes 152, a width of 640
  // needs no padding.
  size_t stride = (static_cast<size_t>(width) + 3) & ~size_t{3};
  // A BMP with a positive height stores its bottom row first, so the rows are written from the
  // last to the first.
  for (int32_t row = height - 1; row >= 0; --row) {
    for (int32_t x = 0; x < width; ++x)
      out.push_back(CubeIndex(Photo(x, row)));
    out.resize(out.size() + stride - width, 0);
  }
  return out;
}

std::vector<uint8_t> Bmp24(int32_t width, int32_t height) {
  std::vector<uint8_t> out = BmpFileStart(width, height, 24, 0, {});
  size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  for (int32_t row = height - 1; row >= 0; --row) {
    for (int32_t x = 0; x < width; ++x) {
      PictureRgb c = Photo(x, row);
      // BMP stores the bytes of a pixel as blue, green, red.
      out.insert(out.end(), {c.blue, c.green, c.red});
    }
    out.resize(out.size() + stride - 3 * static_cast<size_t>(width), 0);
  }
  return out;
}

// Encodes in memory: giflib hands its output to GifWriteToVector with the address of out, so out
// must stay in place until the file is closed. The calls must keep their order: screen, image,
// lines from the top down, close.
std::vector<uint8_t> Gif8(int width, int height) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWriteToVector, &error);
  std::vector<GifColorType> colours;
  for (const PictureRgb& c : ColourCube())
    colours.push_back({c.red, c.green, c.blue});
  // giflib takes only a power of two as the number of colours, which the 256 entries of ColourCube
  // meet.
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  EGifPutScreenDesc(gif, width, height, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
  std::vector<GifPixelType> line(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      line[static_cast<size_t>(x)] = CubeIndex(Photo(x, y));
    EGifPutLine(gif, line.data(), width);
  }
  GifFreeMapObject(map);
  // Closing writes the end of the GIF, so out is complete only after this call.
  EGifCloseFile(gif, &error);
  return out;
}

// The benchmark's files, in a temporary directory removed at the end.
class Files {
 public:
  Files() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "cardora-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    directory_ = pattern;
  }
  // A copy would remove the same directory a second time, and while the other object still used
  // it.
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;
  ~Files() {
    // With an error code remove_all reports a failure there instead of throwing, which a
    // destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = directory_ + "/" + name;
    // The stream is a temporary that closes at the end of the statement, so the file is whole
    // before its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }

 private:
  std::string directory_;
};

// Made at the first call, so a run whose filter leaves out the file benchmarks creates no
// directory; destroyed at normal exit.
Files& TheFiles() {
  static Files files;
  return files;
}

// The palette is set while display still owns the screen, as the pointer is empty after the move.
// The mode and last line are set after ScreenReset so that the reset cannot undo them.
void StartScreen() {
  auto display = std::make_unique<cardora::platform::HeadlessDisplay>();
  display->SetMode(cardora::platform::kModeVga);
  cardora::platform::Palette palette = screen::StandardPaletteEntries();
  for (int n = 0; n < 16; ++n)
    display->Graphics().SetPaletteEntry(n, palette[n].red, palette[n].green, palette[n].blue);
  cardora::platform::SetCurrentDisplay(std::move(display));
  screen::ScreenReset();
  screen::Screen().screen_info.ScreenMode = screen::kScreenMode640x480;
  screen::Screen().screen_info.ScreenMaxY = 479;
}

// Both corners belong to the box: 368 to 517 is 150 pixels. The screen is prepared once, outside
// the timed loop, and after SkipWithError the loop must be left.
void ShowInBox(benchmark::State& state, const std::string& path, int x1, int y1, int x2, int y2) {
  StartScreen();
  for (auto _ : state) {
    int16_t status = screen::PictureShow(path, x1, y1, x2, y2, 0, 0);
    if (status != 0) {
      state.SkipWithError(("PictureShow gave " + std::to_string(status)).c_str());
      break;
    }
    // Makes the compiler treat the drawn pixels as read, so the writes are not dropped.
    benchmark::ClobberMemory();
  }
}

// The card's picture box: 150 x 180 pixels.
void BM_HugeRle8InCardBox(benchmark::State& state) {
  // The library may call a benchmark function several times to settle the number of iterations;
  // being static, the path is made, and the file written, only on the first call.
  static std::string path = TheFiles().Write("huge-rle8.bmp", HugeRle8());
  ShowInBox(state, path, 368, 69, 517, 248);
}
void BM_Bmp8OfCardBoxSize(benchmark::State& state) {
  static std::string path = TheFiles().Write("box-8bit.bmp", Bmp8(150, 180));
  ShowInBox(state, path, 368, 69, 517, 248);
}
void BM_TrueColour640x480(benchmark::State& state) {
  // This and the two benchmarks below encode the same Photo pixels, so they differ in file format
  // and colour depth, not in the picture.
  static std::string path = TheFiles().Write("photo-24bit.bmp", Bmp24(640, 480));
  ShowInBox(state, path, 0, 0, 639, 479);
}
void BM_Bmp8Of640x480(benchmark::State& state) {
  static std::string path = TheFiles().Write("photo-8bit.bmp", Bmp8(640, 480));
  ShowInBox(state, path, 0, 0, 639, 479);
}
void BM_Gif8Of640x480(benchmark::State& state) {
  static std::string path = TheFiles().Write("photo-8bit.gif", Gif8(640, 480));
  ShowInBox(state, path, 0, 0, 639, 479);
}

void BM_DitherToPalette640x480(benchmark::State& state) {
  // Filled row by row from the top and before the loop, so making the photo is not timed.
  std::vector<PictureRgb> pixels;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x)
      pixels.push_back(Photo(x, y));
  }
  cardora::platform::Palette palette = screen::StandardPaletteEntries();
  for (auto _ : state) {
    std::vector<uint8_t> colours = screen::DitherToPalette({640, 480, pixels, {}}, palette);
    benchmark::DoNotOptimize(colours.data());
  }
}

BENCHMARK(BM_HugeRle8InCardBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bmp8OfCardBoxSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrueColour640x480)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bmp8Of640x480)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gif8Of640x480)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DitherToPalette640x480)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
