// IconShow, PictureShow and DeskTopShow on a headless screen, with small
// icon and picture files made by the tests themselves.
#include "ui/screen/picture_show.h"

#include <gif_lib.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "isam/services/memory_services.h"
#include "platform/display.h"
#include "platform/headless_display.h"
#include "ui/screen/bmp_reader.h"
#include "ui/screen/gif_reader.h"
#include "ui/screen/palette_dithering.h"
#include "ui/screen/picture_colours.h"
#include "ui/screen/picture_image.h"
#include "ui/screen/picture_test_support.h"
#include "ui/screen/screen_state.h"

// Builds icon and picture files in memory, writes them to a temporary directory, shows them
// through IconShow, PictureShow and DeskTopShow, and compares the pixels of a headless 640 x 480
// display with what the files hold. The file makers take a function from x, y to a colour, and
// most tests use that same function again to work out the expected pixel. The fixture gives a test
// a cleared screen, the standard palette and its own directory, and afterwards puts back the
// environment variables and the working directory, which belong to the whole process. Tests that
// show several files clear the screen between them, because the pixel counts compare with the
// background number and not with an earlier frame.
extern char** environ;

namespace cardora::ui::screen {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Not 0, so that pixels painted black can be told from pixels left alone. A picture pixel of value
// 5 looks the same as an untouched one, which ChangedOutside cannot count.
constexpr int kBackground = 5;

// ---------------------------------------------------------------- file makers

using testing::GifWriteToVector;
using testing::Pattern;
using testing::Put16;
using testing::Put32;

using ColourAt = std::function<int(int x, int y)>;

// An icon of the toolkit's own format.
std::vector<uint8_t> OwnIconFile(int version, int kind, int width, int height, ColourAt colour) {
  // Bytes of one plane's row, rounded up: a width of 13 gives 20 / 8 = 2. The image is its own
  // 4-byte size followed by four planes for each row, so 13 x 9 takes 4 + 9 * 4 * 2 = 76 bytes.
  size_t planeRow = (width + 7) / 8;
  size_t image = 4 + height * 4 * planeRow;
  std::vector<uint8_t> out(32 + image + (image & 1), 0);
  std::memcpy(out.data(), "qxIH", 4);
  Put16(out, 4, version);
  Put16(out, 6, kind);
  Put16(out, 10, width);
  Put16(out, 12, height);
  // The image length is stored in 16-bit words: 76 bytes give 38. The reader compares this count
  // with the image's own size, which the cut and lying icons further down depend on.
  Put16(out, 14, static_cast<int>((image + 1) / 2));
  // The image after the 32-byte header repeats width and height, so the plane data starts at 36. A
  // test can falsify one of the two sizes without the other.
  Put16(out, 32, width);
  Put16(out, 34, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int p = 0; p < 4; ++p) {
        // Bit p of the colour goes to plane p, and the four plane rows of one line lie next to
        // each other. With 2-byte plane rows, plane 2 of pixel (9, 1) is in byte 36 + 8 + 4 + 1 =
        // 49 under the bit 0x80 >> 1 = 0x40.
        if ((colour(x, y) >> p) & 1)
          out[36 + y * 4 * planeRow + p * planeRow + x / 8] |= 0x80 >> (x % 8);
      }
    }
  }
  return out;
}

// A 4-bit Windows icon; mask(x, y) 1 = transparent. greysSwapped: the colour
// table has dark grey at 7 and light grey at 8.
std::vector<uint8_t> WindowsIconFile(int size, ColourAt colour, ColourAt mask, bool greysSwapped) {
  // Both bitmaps pad their rows to 4 bytes. For size 32 a colour row is 16 bytes and a mask row 4;
  // for size 16 they are 8 and 4, where the mask needs just 2 of its 4 bytes.
  size_t colourRow = ((size * 4 + 31) / 32) * 4;
  size_t maskRow = ((size + 31) / 32) * 4;
  // The image follows the 6-byte file header and a single 16-byte directory entry, so it starts at
  // 22.
  size_t imageAt = 6 + 16;
  std::vector<uint8_t> out(imageAt + 40 + 64 + size * (colourRow + maskRow), 0);
  Put16(out, 2, 1);
  Put16(out, 4, 1);
  out[6] = static_cast<uint8_t>(size);
  out[7] = static_cast<uint8_t>(size);
  Put16(out, 6 + 6, 4);  // bit count
  Put32(out, 6 + 8, static_cast<uint32_t>(out.size() - imageAt));
  Put32(out, 6 + 12, static_cast<uint32_t>(imageAt));
  Put32(out, imageAt, 40);
  Put32(out, imageAt + 4, size);
  // An icon's bitmap header counts the colour rows and the mask rows together, hence twice the
  // size.
  Put32(out, imageAt + 8, 2 * size);
  Put16(out, imageAt + 12, 1);
  Put16(out, imageAt + 14, 4);
  // The Windows table: 7 silver and 8 grey (or the other way round).
  static const uint8_t kTable[16][3] = {
      {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},  {0, 0, 128}, {128, 0, 128},
      {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
      {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
  for (int n = 0; n < 16; ++n) {
    // 15 - n maps 7 to 8 and 8 to 7, and leaves the other entries where they are.
    int from = greysSwapped && (n == 7 || n == 8) ? 15 - n : n;
    // Table entries in the file run blue, green, red, with a fourth byte left 0, while kTable is
    // written red first; 2 - c turns the order round.
    for (int c = 0; c < 3; ++c)
      out[imageAt + 40 + 4 * n + c] = kTable[from][2 - c];
  }
  size_t colours = imageAt + 40 + 64;
  size_t masks = colours + size * colourRow;
  for (int y = 0; y < size; ++y) {
    int fileRow = size - 1 - y;  // bottom row first
    for (int x = 0; x < size; ++x) {
      // Two pixels share a byte, the left one in the high half: x = 4 is shifted by 4 and x = 5 by
      // 0, both into byte 2 of the row.
      out[colours + fileRow * colourRow + x / 2] |=
          static_cast<uint8_t>(colour(x, y) << (x % 2 ? 0 : 4));
      // The mask uses the same bottom-up row number as the colours but has its own row length, so
      // the two can get out of step if one is changed alone.
      if (mask(x, y)) out[masks + fileRow * maskRow + x / 8] |= 0x80 >> (x % 8);
    }
  }
  return out;
}

// A 16-colour PCX picture (1 bit in 4 planes), run-length coded.
std::vector<uint8_t> PcxFile(int width, int height, ColourAt colour) {
  // PCX lines have an even number of bytes per plane: a width of 20 needs 3 and gets 4, a width of
  // 40 needs 5 and gets 6.
  int bytesPerLine = ((width + 7) / 8 + 1) & ~1;
  std::vector<uint8_t> out = testing::PcxFileStart(width, height, 1, 4, bytesPerLine);
  for (int y = 0; y < height; ++y) {
    for (int p = 0; p < 4; ++p) {
      for (int b = 0; b < bytesPerLine; ++b) {
        uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
          int x = b * 8 + bit;
          // Bits beyond the width stay 0. They are still written, because the reader counts whole
          // lines of bytesPerLine bytes.
          if (x < width && ((colour(x, y) >> p) & 1)) byte |= 0x80 >> bit;
        }
        // In PCX data a byte with both top bits set is a run count, so such a value is written as
        // a run of one: 0xFF becomes 0xC1 0xFF, while 0x3F stands for itself. Longer runs are not
        // made.
        if (byte >= 0xC0) out.push_back(0xC1);
        out.push_back(byte);
      }
    }
  }
  return out;
}

// A colour table: RGB entries as a file holds them.
using Table = std::vector<PictureRgb>;

// The standard palette as a file made for it holds it (6-bit values x 4).
Table StandardTable() {
  // Times 4 takes the highest 6-bit value, 63, to 252 and not 255. ShownColour rounds the other
  // way, and tests mix both forms to check that either is recognised as the palette's colour.
  Table table;
  for (const StandardColour& c : kStandardPalette) {
    table.push_back({static_cast<uint8_t>(c.red * 4), static_cast<uint8_t>(c.green * 4),
                     static_cast<uint8_t>(c.blue * 4)});
  }
  return table;
}

// A GIF through giflib with the table given (2, 4, 8, ... 256 entries).
std::vector<uint8_t> GifFile(int width, int height, ColourAt colour,
                             const Table& table = StandardTable()) {
  // giflib gets the address of this vector for its write callback, so it must stay in place until
  // EGifCloseFile has written the end of the file.
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWriteToVector, &error);
  std::vector<GifColorType> entries;
  for (const PictureRgb& c : table)
    entries.push_back({c.red, c.green, c.blue});
  // GifMakeMapObject returns null unless the number of entries is a power of two, so a table
  // passed in must have 2, 4, 8 and so on up to 256 entries.
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(entries.size()), entries.data());
  EGifPutScreenDesc(gif, width, height, 8, 0, map);
  // No local colour table is given, so the pixels refer to the global one from the screen
  // descriptor. giflib wants the calls in this order: screen, image, lines, close.
  EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
  std::vector<GifPixelType> line(width);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      line[x] = static_cast<GifPixelType>(colour(x, y));
    EGifPutLine(gif, line.data(), width);
  }
  // The screen descriptor took its own copy of the table, so this one is freed here by its maker.
  GifFreeMapObject(map);
  EGifCloseFile(gif, &error);
  return out;
}

// Callers take the size of the returned vector as the place where pixel data begins, so rows must
// be appended straight after it.
std::vector<uint8_t> BmpStart(int width, int height, int bits, const Table& table) {
  return testing::BmpFileStart(width, height, bits, 0, table);
}

// An indexed BMP picture (1, 2, 4 or 8 bits), bottom row first.
std::vector<uint8_t> BmpFile(int width, int height, ColourAt colour,
                             const Table& table = StandardTable(), int bits = 4) {
  std::vector<uint8_t> out = BmpStart(width, height, bits, table);
  size_t dataAt = out.size();
  // Rows are padded to 4 bytes. At a width of 23, 1 bit per pixel gives 4 bytes, 2 bits give 8 and
  // 4 bits give 12.
  size_t row = ((width * bits + 31) / 32) * 4;
  out.resize(dataAt + row * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int bit = x * bits;
      // The leftmost pixel sits in a byte's highest bits. With 2 bits and x = 5, bit is 10, so the
      // value goes to byte 1 shifted by 8 - 2 - 2 = 4. A colour must fit in `bits`, or it would
      // spill into its neighbour.
      out[dataAt + (height - 1 - y) * row + bit / 8] |=
          static_cast<uint8_t>(colour(x, y) << (8 - bits - bit % 8));
    }
  }
  // Offset 2 holds the size of the whole file, which is known once the rows are in place.
  Put32(out, 2, static_cast<uint32_t>(out.size()));
  return out;
}

using RgbAt = std::function<PictureRgb(int x, int y)>;

// A 24-bit BMP picture, bottom row first.
std::vector<uint8_t> TrueColourBmpFile(int width, int height, RgbAt colour) {
  std::vector<uint8_t> out = BmpStart(width, height, 24, {});
  size_t dataAt = out.size();
  // A row of 90 pixels is 270 bytes of colour padded to 272. At a width of 160 the 480 bytes need
  // no padding.
  size_t row = ((width * 24 + 31) / 32) * 4;
  out.resize(dataAt + row * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      PictureRgb c = colour(x, y);
      size_t at = dataAt + (height - 1 - y) * row + 3 * x;
      out[at] = c.blue;
      out[at + 1] = c.green;
      out[at + 2] = c.red;
    }
  }
  return out;
}

// An 8-bit PCX picture with its table at the end.
std::vector<uint8_t> Pcx256File(int width, int height, ColourAt colour, const Table& table) {
  std::vector<uint8_t> out = testing::PcxFileStart(width, height, 8, 1, width + (width & 1));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width + (width & 1); ++x) {
      // Every byte is written as a run of one, whatever its value, so colour numbers from 0xC0 up
      // need no case of their own. An odd width gets one extra 0 to make the line even.
      out.push_back(0xC1);
      out.push_back(static_cast<uint8_t>(x < width ? colour(x, y) : 0));
    }
  }
  // The byte 12 announces the colour table. With its 768 bytes it makes up the last 769 of the
  // file, a length that the tests which cut the table off count on.
  out.push_back(12);
  for (size_t n = 0; n < 256; ++n) {
    // The table must have 256 entries even when fewer are given; the rest are filled with a
    // default colour.
    PictureRgb c = n < table.size() ? table[n] : PictureRgb{};
    out.insert(out.end(), {c.red, c.green, c.blue});
  }
  return out;
}

// --------------------------------------------------------------- the fixture

class PictureShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto display = std::make_unique<platform::HeadlessDisplay>();
    // The raw pointer is taken before the unique_ptr is moved away; the fixture uses the display
    // without owning it.
    display_ = display.get();
    platform::SetCurrentDisplay(std::move(display));
    // A fatal failure in SetUp keeps the test body from running, so tests need not check the
    // display again.
    ASSERT_TRUE(display_->SetMode(platform::kModeVga));
    SetPalette(StandardPaletteEntries());  // as the toolkit's start-up loads it
    ScreenReset();
    // Set after ScreenReset, so that the reset cannot undo them. In a mode that SixteenColourMode
    // does not accept, GIF and BMP pictures are refused, and ScreenMaxY sets their last usable
    // row, 479 - 1 = 478.
    Screen().screen_info.ScreenMode = kScreenMode640x480;
    Screen().screen_info.ScreenMaxY = 479;
    display_->Graphics().Clear(kBackground);
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/cardora-picture-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    saved_directory_ = fs::current_path();
    for (const char* name : {"CARDORA_DATA", "CARDORA_MEMORY"}) {
      const char* value = getenv(name);
      // An unset variable is kept as nullopt, apart from one set to an empty text, so that
      // TearDown can unset it again.
      saved_environment_.emplace_back(name,
                                      value ? std::optional<std::string>(value) : std::nullopt);
    }
    // A memory limit inherited from outside could turn expected drawings into result 7; tests that
    // want a limit set their own.
    unsetenv("CARDORA_MEMORY");
  }
  void TearDown() override {
    // Comes before the directory is removed, because a test may have made a subdirectory of it the
    // working directory.
    fs::current_path(saved_directory_);
    for (auto& [name, value] : saved_environment_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    services::MemFreeAll();
    fs::remove_all(directory_);
  }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = directory_ + "/" + name;
    // Names may contain a subdirectory, such as "data/mine.icn", which is made on the way.
    fs::create_directories(fs::path(path).parent_path());
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its path is returned. Writing the same name again replaces the old contents.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }
  int Pixel(int x, int y) const { return display_->Graphics().GetPixel(x, y); }
  void SetPalette(const platform::Palette& palette) {
    for (int n = 0; n < 16; ++n)
      display_->Graphics().SetPaletteEntry(n, palette[n].red, palette[n].green, palette[n].blue);
  }
  std::vector<uint8_t> Frame() const {
    // Copied out, because the framebuffer is the live screen: a view kept as "before" would change
    // along with the drawing.
    auto frame = display_->Graphics().Framebuffer();
    return {frame.begin(), frame.end()};
  }
  // Pixels outside the rectangle that differ from the background.
  int ChangedOutside(int x1, int y1, int x2, int y2) const {
    // The corners count as inside. With the empty rectangle 0, 0, -1, -1 no pixel is inside, so
    // the whole screen is examined; tests use that to ask whether anything was drawn.
    int changed = 0;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        bool inside = x >= x1 && x <= x2 && y >= y1 && y <= y2;
        if (!inside && Pixel(x, y) != kBackground) ++changed;
      }
    }
    return changed;
  }

  platform::HeadlessDisplay* display_ = nullptr;
  std::string directory_;
  fs::path saved_directory_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_environment_;
};

// ------------------------------------------------------------------ icons

TEST_F(PictureShowTest, WindowsIconLinesUpMaskAndColoursAndShowsEachGreyAsItself) {
  // Colours by position (0 in some places), mask set on the left third and on
  // a diagonal band, so that a mask row or column out of step shows.
  ColourAt colour = [](int x, int y) { return (x + 2 * y) % 5 == 0 ? 0 : Pattern(x, y); };
  // Adding 32 keeps the left side of % from going negative, since y reaches 31; a negative
  // remainder would count as less than 2 and widen the band.
  ColourAt mask = [](int x, int y) { return x < 11 || (x - y + 32) % 9 < 2 ? 1 : 0; };
  struct Case {
    bool greysSwapped;  // the table has dark grey at 7
    // With dark grey at 7 the brightness sums are 384 at 7 and 576 at 8, so ExchangesGreys is true
    // and 7 is drawn as 8. In the usual order the sums are the other way round and the numbers
    // stay.
    int shownFor7;
    int shownFor8;
  } cases[] = {{true, 8, 7}, {false, 7, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.greysSwapped ? "dark grey at 7" : "light grey at 7");
    display_->Graphics().Clear(kBackground);
    std::string path = Write("test.ico", WindowsIconFile(32, colour, mask, c.greysSwapped));
    // The literal 0 picks the overload for temporaries; the value that is set back to 0 is
    // dropped.
    ASSERT_EQ(IconShow(path, 100, 60, 0), 0);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        int value = colour(x, y);
        int expected = value == 7 ? c.shownFor7 : value == 8 ? c.shownFor8 : value;
        // The mask decides for colour 0 alone: masked leaves the background, unmasked paints
        // black. Any other colour is drawn even where the mask says transparent.
        if (value == 0) expected = mask(x, y) ? kBackground : 0;
        ASSERT_EQ(Pixel(100 + x, 60 + y), expected) << x << "," << y;
      }
    }
    EXPECT_EQ(ChangedOutside(100, 60, 131, 91), 0);
    int16_t width = 0, height = 0, kind = 0;
    IconLastSize(width, height, kind);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);
    EXPECT_EQ(kind, 1);
  }
}

// The size 13 x 9 leaves unused bits at the end of each row, and x = 37 does not fall on a byte
// boundary of the screen, so a fault in the bit shifting would show as misplaced pixels.
TEST_F(PictureShowTest, OwnIconIsPutWithItsActionAndReportsItsHeader) {
  ColourAt colour = [](int x, int y) { return Pattern(x, y); };
  std::string path = Write("own.icn", OwnIconFile(100, 3, 13, 9, colour));
  struct Case {
    int16_t action;
    std::function<int(int screen, int icon)> result;
  } cases[] = {
      {0, [](int, int icon) { return icon; }},
      {1, [](int, int icon) { return 15 - icon; }},
      {4, [](int screen, int icon) { return screen ^ icon; }},
      {9, [](int, int icon) { return icon; }},  // unknown actions draw as PSET
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.action);
    display_->Graphics().Clear(kBackground);
    // A fresh variable for each case, because IconShow takes the action by reference and sets it
    // to 0.
    int16_t action = c.action;
    ASSERT_EQ(IconShow(path, 37, 11, action), 0);
    EXPECT_EQ(action, 0);
    for (int y = 0; y < 9; ++y) {
      for (int x = 0; x < 13; ++x) {
        ASSERT_EQ(Pixel(37 + x, 11 + y), c.result(kBackground, colour(x, y))) << x << "," << y;
      }
    }
    EXPECT_EQ(ChangedOutside(37, 11, 49, 19), 0);
  }
  int16_t width = 0, height = 0, kind = 0;
  IconLastSize(width, height, kind);
  EXPECT_EQ(width, 13);
  EXPECT_EQ(height, 9);
  // The own format reports the kind stored in its header, whereas a Windows icon reports 1.
  EXPECT_EQ(kind, 3);
}

TEST_F(PictureShowTest, IconFilesThatCannotBeShownDrawNothing) {
  ColourAt colour = [](int x, int y) { return Pattern(x, y) | 1; };
  std::vector<uint8_t> cut = OwnIconFile(100, 0, 16, 16, colour);
  // A 16 x 16 image is 4 + 16 * 8 = 132 bytes, stored as 66 words. Ten bytes short, the file can
  // no longer hold what its header announces.
  cut.resize(cut.size() - 10);
  std::vector<uint8_t> lying = OwnIconFile(100, 0, 16, 16, colour);
  // Offset 34 is the height inside the image. 200 rows would need 4 + 200 * 8 = 1604 bytes,
  // against the 132 the word count allows.
  Put16(lying, 34, 200);  // the image claims more rows than its words hold
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int16_t result;
  } cases[] = {
      {"v99.icn", OwnIconFile(99, 0, 16, 16, colour), 54},
      {"cut.icn", cut, 55},
      {"lying.icn", lying, 55},
      {"text.icn", std::vector<uint8_t>(64, 'A'), 55},
      {"empty.icn", {}, 55},
      {"eight-bit.ico",
       [] {
         auto bytes = WindowsIconFile(
             16, [](int, int) { return 1; }, [](int, int) { return 0; }, false);
         // The bitmap header starts at 22 and its bit count is 14 bytes in.
         Put16(bytes, 22 + 14, 8);  // an 8-bit bitmap: not read
         return bytes;
       }(),
       55},
  };
  std::vector<uint8_t> before = Frame();
  // Values no case here would produce, so that a later reading shows whether a failed call wrote
  // to it.
  Screen().icon_info = {5, 6, 7};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IconShow(Write(c.name, c.bytes), 10, 10, 0), c.result);
    EXPECT_EQ(Frame(), before);
  }
  EXPECT_EQ(IconShow(directory_ + "/missing.icn", 10, 10, 0), 53);
  // The s suffix keeps the zero byte inside the text. Trimmed takes off blanks and zero bytes at
  // both ends, which leaves an empty name: result 0 and nothing drawn.
  EXPECT_EQ(IconShow(" \0 "s, 10, 10, 0), 0);
  EXPECT_EQ(Frame(), before);
  int16_t width = 0, height = 0, kind = 0;
  IconLastSize(width, height, kind);
  // Packs the three values into one number: 5 * 100 + 6 * 10 + 7.
  EXPECT_EQ(width * 100 + height * 10 + kind, 567);  // untouched by every failure
}

TEST_F(PictureShowTest, SystemIconsAreFoundInTheDataDirectoryAndOtherFilesAreNot) {
  std::string data = directory_ + "/data";
  ColourAt colour = [](int, int) { return 12; };
  Write("data/QXINFO.ICN", OwnIconFile(100, 0, 4, 4, colour));
  Write("data/mine.icn", OwnIconFile(100, 0, 4, 4, colour));
  Write("cwd/Lower.ICN", OwnIconFile(100, 0, 4, 4, colour));
  setenv("CARDORA_DATA", data.c_str(), 1);
  fs::current_path(directory_ + "/cwd");
  // PictureFilePath compares the part after the last slash, without regard to case, with the list
  // of system names, so "./qxinfo.icn" matches QXINFO.ICN.
  EXPECT_EQ(IconShow("./qxinfo.icn", 0, 0, 0), 0);  // not here, so from the data directory
  EXPECT_EQ(Pixel(3, 3), 12);
  EXPECT_EQ(IconShow("./mine.icn", 10, 0, 0), 53);  // a user's file: only where it is named
  EXPECT_EQ(IconShow("lower.icn", 20, 0, 0), 0);    // a name differing only in case
  EXPECT_EQ(Pixel(23, 3), 12);
}

TEST_F(PictureShowTest, IconShortOfMemoryIsRefused) {
  // The image takes 4 + 32 * 16 = 516 bytes, more than the memory set below leaves free, so
  // IconShow returns before it puts anything on the screen.
  std::string path = Write("own.icn", OwnIconFile(100, 0, 32, 32, [](int, int) { return 9; }));
  setenv("CARDORA_MEMORY", "100", 1);
  std::vector<uint8_t> before = Frame();
  EXPECT_EQ(IconShow(path, 0, 0, 0), 7);
  EXPECT_EQ(Frame(), before);
}

// ---------------------------------------------------------------- pictures

TEST_F(PictureShowTest, PcxPictureStartsAtTheNearestTextColumn) {
  ColourAt colour = [](int x, int y) { return Pattern(x, y); };
  std::string path = Write("pic.pcx", PcxFile(20, 10, colour));
  // The left edge follows from c = x1 / 8 + 1 rounded, halves to even: 100 gives 13.5, so c = 14
  // and the picture starts at 8 * 13 = 104. 108 gives 14.5, also 14, so again 104. 92 gives 12.5,
  // so 12 and 88. The frame is one pixel further left, at 8 c - 9.
  struct Case {
    int x1;
    int pictureLeft;
    int frameLeft;
  } cases[] = {{96, 96, 95}, {100, 104, 103}, {99, 96, 95}, {108, 104, 103}, {92, 88, 87}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x1);
    display_->Graphics().Clear(kBackground);
    ASSERT_EQ(PictureShow(path, c.x1, 50, c.x1 + 150, 230, -1, 14), 0);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 20; ++x)
        ASSERT_EQ(Pixel(c.pictureLeft + x, 50 + y), colour(x, y)) << x << "," << y;
    }
    EXPECT_EQ(Pixel(c.pictureLeft - 1, 55), 14);  // the frame's left edge
    EXPECT_EQ(Pixel(c.frameLeft, 49), 14);
    // The frame's right and bottom come from the box as given, one pixel outside it, and do not
    // move with the text column: x2 is x1 + 150, so the corner is at x1 + 151.
    EXPECT_EQ(Pixel(c.x1 + 151, 231), 14);  // its bottom-right corner
    // Just right of the 20-pixel picture and still in the box: the frame is an outline and does
    // not fill the space around a small picture.
    EXPECT_EQ(Pixel(c.pictureLeft + 20, 55), kBackground);
    EXPECT_EQ(ChangedOutside(c.frameLeft, 49, c.x1 + 151, 231), 0);
  }
}

TEST_F(PictureShowTest, PicturesLargerThanTheBoxAreCutAtItsRightAndBottomEdges) {
  ColourAt colour = [](int x, int y) { return Pattern(x, y); };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    // For PCX, 201 / 8 + 1 = 26.125 rounds to column 26, which starts at 200, one pixel left of
    // the box. So 20 of its columns show up to 219, but 19 of the other two.
    int left;  // where the picture's first column lands for x1 = 201
  } cases[] = {
      {"big.gif", GifFile(40, 30, colour), 201},
      {"big.bmp", BmpFile(40, 30, colour), 201},
      {"big.pcx", PcxFile(40, 30, colour), 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    display_->Graphics().Clear(kBackground);
    ASSERT_EQ(PictureShow(Write(c.name, c.bytes), 201, 100, 219, 114, 0, 0), 0);
    for (int y = 100; y <= 114; ++y) {
      for (int x = c.left; x <= 219; ++x) {
        ASSERT_EQ(Pixel(x, y), colour(x - c.left, y - 100)) << x << "," << y;
      }
    }
    EXPECT_EQ(ChangedOutside(c.left, 100, 219, 114), 0);
  }
}

TEST_F(PictureShowTest, GifAndBmpPicturesKeepOutOfTheScreensLastColumnAndRow) {
  ColourAt colour = [](int, int) { return 9; };
  for (const char* name : {"corner.gif", "corner.bmp"}) {
    SCOPED_TRACE(name);
    display_->Graphics().Clear(kBackground);
    auto bytes =
        std::string(name).ends_with(".gif") ? GifFile(30, 30, colour) : BmpFile(30, 30, colour);
    // The picture would cover 620 to 649 and 460 to 489. The clip for GIF and BMP ends one short
    // of the last column and row, at 638 and 478.
    ASSERT_EQ(PictureShow(Write(name, bytes), 620, 460, 700, 500, 0, 0), 0);
    EXPECT_EQ(Pixel(638, 478), 9);
    EXPECT_EQ(Pixel(639, 470), kBackground);
    EXPECT_EQ(Pixel(630, 479), kBackground);
    // A box starting at 700 lies wholly right of 638, which is an error result of its own and not
    // an empty drawing.
    EXPECT_EQ(PictureShow(Write(name, bytes), 700, 10, 800, 100, 0, 0), kPictureBoxOffScreen);
  }
}

TEST_F(PictureShowTest, PictureResultsForFilesThatCannotBeShown) {
  std::vector<uint8_t> gif = GifFile(30, 30, [](int x, int y) { return Pattern(x, y); });
  // Large enough for several data blocks, cut in the middle of its data.
  std::vector<uint8_t> bigGif =
      GifFile(140, 170, [](int x, int y) { return (x * x + 3 * y) % 16; });
  std::vector<uint8_t> cutGif(bigGif.begin(), bigGif.begin() + bigGif.size() / 2);
  std::vector<uint8_t> badBmp = BmpFile(8, 8, [](int, int) { return 1; });
  // Offset 28 is the bit count in the BMP header.
  Put16(badBmp, 28, 7);  // 7 bits per pixel
  std::vector<uint8_t> shortPcx = PcxFile(8, 8, [](int, int) { return 1; });
  // A PCX header is 128 bytes, so 100 cannot hold one.
  shortPcx.resize(100);
  std::vector<uint8_t> paletteCut = Pcx256File(
      8, 8, [](int, int) { return 1; }, StandardTable());
  // Cuts into the 769-byte table at the end, so the marker byte is no longer where the reader
  // looks for it. The pixel data is whole, yet without its table nothing is kept to draw.
  paletteCut.resize(paletteCut.size() - 100);
  std::vector<uint8_t> offsetZero = BmpFile(8, 8, [](int, int) { return 1; });
  // Offset 10 tells where the pixel data starts; 0 would put it inside the header.
  Put32(offsetZero, 10, 0);
  // Files with no icon, GIF or BM signature are taken for PCX, so the noise ends in the PCX result
  // 54. The own icon with version 99 also gives 54, but that one comes from IconShow.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int16_t result;
    bool draws;
  } cases[] = {
      {"short.pcx", shortPcx, 54, false},
      {"noise.pcx", std::vector<uint8_t>(300, 0x41), 54, false},
      {"bad.bmp", badBmp, kPictureUnsupported, false},
      {"palette-cut.pcx", paletteCut, kPictureDamagedData, false},
      {"offset-zero.bmp", offsetZero, kPictureBadHeader, false},
      {"header.gif", {'G', 'I', 'F', '8', '9', 'a'}, kPictureBadHeader, false},
      {"cut.gif", cutGif, kPictureDamagedData, true},  // the rows before the cut are shown
      {"v99.icn", OwnIconFile(99, 0, 8, 8, [](int, int) { return 1; }), 54, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    display_->Graphics().Clear(kBackground);
    EXPECT_EQ(PictureShow(Write(c.name, c.bytes), 40, 40, 190, 220, 0, 0), c.result);
    EXPECT_EQ(ChangedOutside(40, 40, 190, 220), 0);
    // Looks at the whole screen, so it also catches drawing inside the box, which the check before
    // it leaves out.
    EXPECT_EQ(ChangedOutside(0, 0, -1, -1) > 0, c.draws);
  }
  EXPECT_EQ(PictureShow(directory_ + "/none.gif", 40, 40, 190, 220, -1, 0), 53);
  // The GIF and BMP path asks for a 16384-byte work area before it decodes, and returns 7 when the
  // memory services refuse it.
  setenv("CARDORA_MEMORY", "1000", 1);  // no work area for the reader
  EXPECT_EQ(PictureShow(Write("ok.gif", gif), 40, 40, 190, 220, 0, 0), 7);
}

// Places at the ends of the int range: the frame's corners, the text column's
// pixel and each picture pixel's place are worked out without overflowing
// (which the sanitizer build reports), and nothing lands on the screen.
TEST_F(PictureShowTest, PlacesAtTheEndsOfTheIntRangeDrawNothing) {
  ColourAt colour = [](int x, int y) { return Pattern(x, y) | 1; };
  std::string pcx = Write("far.pcx", PcxFile(20, 10, colour));
  std::string gif = Write("far.gif", GifFile(30, 30, colour));
  std::string bmp = Write("far.bmp", BmpFile(30, 30, colour));
  std::string ico = Write("far.ico", WindowsIconFile(
                                         32, colour, [](int, int) { return 0; }, false));
  // The cases reach different guards. With x1 = INT_MIN the GIF's width limit comes to 2147484287
  // and is capped at INT32_MAX. With x1 = INT_MAX the BMP's limit is negative and becomes 0. The
  // PCX corner x2 + 1 would pass INT_MAX and is held there.
  struct Case {
    const char* name;
    const std::string& file;
    int x1, y1, x2, y2;
  } cases[] = {
      {"pcx right of the range", pcx, INT_MAX - 3, 10, INT_MAX, INT_MAX},
      {"pcx left of the range", pcx, INT_MIN, INT_MIN, INT_MIN + 5, 100},
      {"gif box over the screen, origin far left", gif, INT_MIN, INT_MIN, INT_MAX, INT_MAX},
      {"bmp corners exchanged, origin far right", bmp, INT_MAX, INT_MAX, 0, 0},
      {"icon at the right end", ico, INT_MAX - 5, INT_MAX - 5, INT_MAX, INT_MAX},
  };
  std::vector<uint8_t> before = Frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Result 0 although nothing shows: a picture that decodes properly but lies off the screen is
    // no error.
    EXPECT_EQ(PictureShow(c.file, c.x1, c.y1, c.x2, c.y2, -1, 14), 0);
    EXPECT_EQ(Frame(), before);
  }
}

// A named pipe given as a picture or icon is no file to read: each routine
// answers 53 at once instead of waiting for a writer that never comes. The
// calls run in a child process, so that a wait shows as a failure here.
TEST_F(PictureShowTest, NamedPipesAreRefusedWithoutWaiting) {
  std::string pipe = directory_ + "/pipe.pcx";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // DeskTopShow does not ask what kind of entry the name is before opening it, so it depends on
    // the O_NONBLOCK open and the plain-file check in ReadPictureFile. && stops at the first wrong
    // result.
    bool ok = PictureShow(pipe, 40, 40, 190, 220, 0, 0) == 53 && IconShow(pipe, 0, 0, 0) == 53 &&
              DeskTopShow(pipe) == 53;
    // _exit leaves without running destructors or the rest of the test framework; a normal return
    // would let the child run TearDown and remove the directory its parent still uses.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  pid_t done = 0;
  // Up to 300 polls of 100 ms, so about 30 seconds before the child counts as stuck. waitpid with
  // WNOHANG returns 0 while the child is still running.
  for (int tries = 0; tries < 300 && done == 0; ++tries) {
    done = waitpid(child, &status, WNOHANG);
    if (done == 0) usleep(100 * 1000);
  }
  if (done == 0) {
    kill(child, SIGKILL);
    // Collects the killed child, so that it does not stay behind as a zombie; FAIL then returns
    // from the test.
    waitpid(child, &status, 0);
    FAIL() << "reading the pipe waited for a writer";
  }
  // False when the child died from a signal, in which case its exit status would mean nothing.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a result other than 53";
}

TEST_F(PictureShowTest, EveryCorpusPictureIsShownInTheCardBoxOrRefused) {
  fs::path root = CARDORA_CORPUS_DIR;
  if (!fs::is_directory(root)) GTEST_SKIP() << "no corpus";
  int shown = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string ext = entry.path().extension().string();
    // Files kept beside the pictures that are not pictures themselves.
    if (ext == ".txt" || ext == ".html" || ext == ".tsv" || ext == ".md" || ext == ".rgba")
      continue;
    SCOPED_TRACE(entry.path().string());
    display_->Graphics().Clear(kBackground);
    int16_t result = PictureShow(entry.path().string(), 368, 69, 518, 249, -1, 0);
    bool icon = ext == ".ico" || ext == ".cur";
    // 53 and 7 are not accepted: the files exist, and the work area should be available. Negative
    // results are the readers' own numbers.
    EXPECT_TRUE(result == 0 || result == 54 || result == 55 || (result < 0 && result >= -7))
        << result;
    // Icons are left out because IconShow gets the corner x1, y1 but not the box, so a large icon
    // may reach beyond it. For the rest the frame bounds the drawing: x1 = 368 is column 47, whose
    // frame edge is 8 * 47 - 9 = 367.
    if (!icon) {
      EXPECT_EQ(ChangedOutside(367, 68, 519, 250), 0);
    }
    shown += result == 0 ? 1 : 0;
  }
  // Without a lower bound, a reader that refused every file would pass the test.
  EXPECT_GT(shown, 250);
}

// ------------------------------------------------------------ colours

// A fixed order of the 16 colour numbers, other than the palette's own.
constexpr int kOtherOrder[16] = {12, 3, 9, 0, 15, 6, 1, 10, 5, 14, 7, 2, 13, 8, 11, 4};

PictureRgb Shown(int colour) {
  return ShownColour(StandardPaletteEntries()[colour]);
}

// Pictures of 2 to 16 colours whose table holds palette colours in another
// order show each value in its entry's colour, not as the colour number.
TEST_F(PictureShowTest, FewColourPicturesInAnotherOrderShowTheirTablesColours) {
  for (int colours : {2, 4, 8, 16}) {
    Table table;
    // Even entries use the ShownColour form and odd ones the times-4 form, so both ways of
    // rounding must lead back to the same palette number.
    for (int n = 0; n < colours; ++n)
      table.push_back(n % 2 == 0 ? Shown(kOtherOrder[n]) : StandardTable()[kOtherOrder[n]]);
    ColourAt colour = [colours](int x, int y) { return Pattern(x, y) % colours; };
    // BMP has no 3-bit pixels, so 8 colours are stored in 4 bits with a table of 8; the modulo
    // above keeps pixel values within the table.
    int bits = colours == 2 ? 1 : colours == 4 ? 2 : 4;
    struct Case {
      std::string name;
      std::vector<uint8_t> bytes;
    } cases[] = {
        {std::to_string(colours) + ".gif", GifFile(23, 17, colour, table)},
        {std::to_string(colours) + ".bmp", BmpFile(23, 17, colour, table, bits)},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      display_->Graphics().Clear(kBackground);
      ASSERT_EQ(PictureShow(Write(c.name, c.bytes), 40, 30, 200, 200, 0, 0), 0);
      for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 23; ++x)
          ASSERT_EQ(Pixel(40 + x, 30 + y), kOtherOrder[colour(x, y)]) << x << "," << y;
      }
      EXPECT_EQ(ChangedOutside(40, 30, 62, 46), 0);
    }
  }
}

// Colours that are no palette colour show in the nearest one: yellow on navy
// stays yellow on dark blue, a green board stays green.
TEST_F(PictureShowTest, FewColourTablesOfOtherColoursShowInTheNearestColours) {
  struct Entry {
    PictureRgb colour;
    int shown;
  };
  const std::vector<Entry> navyYellow = {{{0, 0, 128}, 4}, {{255, 255, 0}, 11}};
  const std::vector<Entry> board = {
      {{0, 100, 0}, 2}, {{20, 160, 40}, 2}, {{60, 220, 60}, 10}, {{200, 200, 190}, 7}};
  for (const auto& entries : {navyYellow, board}) {
    Table table;
    for (const Entry& e : entries)
      table.push_back(e.colour);
    int count = static_cast<int>(entries.size());
    ColourAt colour = [count](int x, int y) { return (x / 3 + y) % count; };
    for (bool gif : {true, false}) {
      SCOPED_TRACE(std::to_string(count) + (gif ? " colours, gif" : " colours, bmp"));
      display_->Graphics().Clear(kBackground);
      // The bit count follows from the table size: 2 entries give 1 bit and 4 give 2. This
      // shortcut holds for these two sizes and not for larger ones.
      auto bytes = gif ? GifFile(12, 9, colour, table) : BmpFile(12, 9, colour, table, count / 2);
      ASSERT_EQ(PictureShow(Write(gif ? "few.gif" : "few.bmp", bytes), 8, 8, 100, 100, 0, 0), 0);
      for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 12; ++x)
          ASSERT_EQ(Pixel(8 + x, 8 + y), entries[colour(x, y)].shown) << x << "," << y;
      }
    }
  }
}

// A table that is the current palette, written either way of rounding its
// 6-bit components, keeps value = colour number, also where the palette
// holds a colour twice (the nearest colour would be the first of the two).
// One entry off the palette, and the table's colours are looked up instead.
// PCX pictures show by value whatever their header's table says.
TEST_F(PictureShowTest, PicturesInThePalettesOwnOrderShowByValue) {
  platform::Palette palette = StandardPaletteEntries();
  // Entries 1 and 9 now hold the same colour. Looking a colour up finds 1 for both, showing by
  // value keeps 9, so pixels of value 9 tell which rule was used.
  palette[9] = palette[1];
  palette[14] = {10, 20, 30};
  SetPalette(palette);
  Table table;
  for (int n = 0; n < 16; ++n) {
    PictureRgb shown = ShownColour(palette[n]);
    PictureRgb times4{static_cast<uint8_t>(palette[n].red * 4),
                      static_cast<uint8_t>(palette[n].green * 4),
                      static_cast<uint8_t>(palette[n].blue * 4)};
    table.push_back(n % 2 == 0 ? shown : times4);
  }
  Table offPalette = table;
  // 124 / 4 = 31, one step from the palette's 30. That is enough for the table not to be the
  // palette, yet entry 14 is still nearest to colour 14.
  offPalette[14] = {40, 80, 124};  // (10, 20, 31) as 6-bit components
  ColourAt colour = [](int x, int y) { return Pattern(x, y); };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::function<int(int value)> shown;
  } cases[] = {
      {"own.gif", GifFile(20, 10, colour, table), [](int v) { return v; }},
      {"own.bmp", BmpFile(20, 10, colour, table), [](int v) { return v; }},
      {"reversed.pcx", PcxFile(20, 10, colour), [](int v) { return v; }},
      {"off.gif", GifFile(20, 10, colour, offPalette), [](int v) { return v == 9 ? 1 : v; }},
      {"off.bmp", BmpFile(20, 10, colour, offPalette), [](int v) { return v == 9 ? 1 : v; }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name).ends_with(".pcx")) {
      // The 16-entry palette in a PCX header starts at byte 16, three bytes per entry. The copy
      // relies on PictureRgb starting with its red, green and blue bytes in that order.
      for (size_t n = 0; n < 16; ++n) {  // the header's palette in reverse
        const PictureRgb& entry = table[15 - n];
        std::memcpy(&c.bytes[16 + 3 * n], &entry, 3);
      }
    }
    display_->Graphics().Clear(kBackground);
    // 96 is a multiple of 8, so the PCX picture starts at the same x as the GIF and BMP ones and
    // one check serves all.
    ASSERT_EQ(PictureShow(Write(c.name, c.bytes), 96, 30, 300, 300, 0, 0), 0);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 20; ++x)
        ASSERT_EQ(Pixel(96 + x, 30 + y), c.shown(colour(x, y))) << x << "," << y;
    }
  }
}

// The mean colour of each 8 x 8 cell of a picture as shown (0-255 each).
struct CellMeans {
  int columns = 0;
  std::vector<std::array<double, 3>> means;
};
// Columns and rows left over beyond a multiple of 8 are dropped. Cells are stored row by row, so
// cell n is at n % columns, n / columns; 160 x 120 gives 20 x 15 = 300 cells.
CellMeans MeansOf(int width, int height, const std::function<PictureRgb(int, int)>& colour) {
  CellMeans cells;
  cells.columns = width / 8;
  for (int cy = 0; cy < height / 8; ++cy) {
    for (int cx = 0; cx < width / 8; ++cx) {
      std::array<double, 3> sum{};
      for (int y = cy * 8; y < cy * 8 + 8; ++y) {
        for (int x = cx * 8; x < cx * 8 + 8; ++x) {
          PictureRgb c = colour(x, y);
          // Each of the 64 pixels adds a 64th of its value, so the sum is already the mean.
          sum[0] += c.red / 64.0;
          sum[1] += c.green / 64.0;
          sum[2] += c.blue / 64.0;
        }
      }
      cells.means.push_back(sum);
    }
  }
  return cells;
}
double Apart(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// Photos of many colours keep their look: over every 8 x 8 cell the colours
// shown average out to the picture's own, closer than the nearest colour of
// each pixel alone gets.
TEST_F(PictureShowTest, PicturesOfManyColoursShowDithered) {
  constexpr int kWidth = 160, kHeight = 120;
  RgbAt sweep = [](int x, int y) {
    return PictureRgb{static_cast<uint8_t>(x * 255 / (kWidth - 1)),
                      static_cast<uint8_t>(y * 255 / (kHeight - 1)),
                      static_cast<uint8_t>(255 - (x + y) * 255 / (kWidth + kHeight - 2))};
  };
  RgbAt board = [](int x, int y) {  // greens and a little of everything
    return PictureRgb{static_cast<uint8_t>(20 + (x * y) % 50), static_cast<uint8_t>(90 + x / 2),
                      static_cast<uint8_t>(30 + y / 3)};
  };
  // The same gradient in 256 colours: 16 steps of red by 16 of green.
  Table steps;
  for (int n = 0; n < 256; ++n)
    steps.push_back({static_cast<uint8_t>((n % 16) * 17), static_cast<uint8_t>((n / 16) * 17), 96});
  // The table index is the row step times 16 plus the column step: pixel (159, 119) gives 15 * 16
  // + 15 = 255, the last entry.
  ColourAt stepAt = [](int x, int y) { return (y * 16 / kHeight) * 16 + x * 16 / kWidth; };
  RgbAt stepColour = [&steps, &stepAt](int x, int y) { return steps[stepAt(x, y)]; };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    RgbAt colour;
  } cases[] = {
      {"sweep.bmp", TrueColourBmpFile(kWidth, kHeight, sweep), sweep},
      {"board.bmp", TrueColourBmpFile(kWidth, kHeight, board), board},
      {"steps.gif", GifFile(kWidth, kHeight, stepAt, steps), stepColour},
      {"steps.pcx", Pcx256File(kWidth, kHeight, stepAt, steps), stepColour},
  };
  const platform::Palette palette = StandardPaletteEntries();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    display_->Graphics().Clear(kBackground);
    ASSERT_EQ(PictureShow(Write(c.name, c.bytes), 200, 100, 600, 400, 0, 0), 0);
    CellMeans source = MeansOf(kWidth, kHeight, c.colour);
    CellMeans shown = MeansOf(kWidth, kHeight, [this, &palette](int x, int y) {
      return ShownColour(palette[Pixel(200 + x, 100 + y)]);
    });
    // The yardstick: what each pixel would show if it took the nearest palette colour by itself,
    // with no error passed on.
    CellMeans nearest = MeansOf(kWidth, kHeight, [&](int x, int y) {
      return ShownColour(palette[NearestPaletteColour(c.colour(x, y), palette)]);
    });
    for (size_t n = 0; n < source.means.size(); ++n) {
      SCOPED_TRACE("cell " + std::to_string(n % source.columns) + "," +
                   std::to_string(n / source.columns));
      double off = Apart(shown.means[n], source.means[n]);
      ASSERT_LE(off, 24.0);
      // Strictly less, so the sample pictures must have no cell that plain nearest colours already
      // match perfectly; a flat patch in a palette colour would fail here.
      ASSERT_LT(off, Apart(nearest.means[n], source.means[n]));
    }
    EXPECT_EQ(ChangedOutside(200, 100, 200 + kWidth - 1, 100 + kHeight - 1), 0);
  }
}

// Line art and flat colours in a true-colour file stay flat: an exact palette
// colour (written either way of rounding) passes on no error.
TEST_F(PictureShowTest, FlatPaletteColoursOfManyColourPicturesStayFlat) {
  // Flat blocks of 10 x 7 pixels using all 16 colours. Inside a block the two ways of writing the
  // colour alternate from pixel to pixel, so an error passed on from either could change a
  // neighbour.
  auto art = [](int x, int y) { return (x / 10 + 3 * (y / 7)) % 16; };
  RgbAt colour = [&art](int x, int y) {
    int n = art(x, y);
    return (x + y) % 2 == 0 ? Shown(n) : StandardTable()[n];
  };
  ASSERT_EQ(
      PictureShow(Write("art.bmp", TrueColourBmpFile(90, 60, colour)), 16, 16, 300, 300, 0, 0), 0);
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 90; ++x)
      ASSERT_EQ(Pixel(16 + x, 16 + y), art(x, y)) << x << "," << y;
  }
}

// The box bounds the dithering: what shows of a picture cut by the box is
// what the part inside alone shows.
TEST_F(PictureShowTest, DitheringDependsOnlyOnWhatShowsInTheBox) {
  RgbAt colour = [](int x, int y) {
    return PictureRgb{static_cast<uint8_t>(x * 2), static_cast<uint8_t>(100 + y),
                      static_cast<uint8_t>((x * y) % 256)};
  };
  ASSERT_EQ(
      PictureShow(Write("whole.bmp", TrueColourBmpFile(100, 80, colour)), 40, 40, 99, 89, 0, 0), 0);
  std::vector<uint8_t> cutByBox = Frame();
  display_->Graphics().Clear(kBackground);
  ASSERT_EQ(
      PictureShow(Write("part.bmp", TrueColourBmpFile(60, 50, colour)), 40, 40, 300, 300, 0, 0), 0);
  EXPECT_EQ(Frame(), cutByBox);
  EXPECT_EQ(ChangedOutside(40, 40, 99, 89), 0);
}

// Pixels of a 32-bit BMP whose alpha is 0 are not drawn, like a GIF's
// transparent colour.
TEST_F(PictureShowTest, TransparentPixelsOfBitmapsWithAlphaAreNotDrawn) {
  constexpr int kWidth = 6;
  std::vector<uint8_t> file = BmpStart(kWidth, 2, 32, {});
  // Moves the pixel data to just after the 14-byte file header and the 124-byte V5 header, in
  // place of the offset BmpStart wrote.
  Put32(file, 10, 14 + 124);
  file.resize(14 + 124, 0);  // a V5 header with its masks
  Put32(file, 14, 124);
  Put32(file, 30, 3);  // bit fields
  // The masks for red, green, blue and alpha, in this order; they place alpha in the top byte of a
  // pixel.
  Put32(file, 54, 0x00FF0000);
  Put32(file, 58, 0x0000FF00);
  Put32(file, 62, 0x000000FF);
  Put32(file, 66, 0xFF000000);
  const std::string rows[2] = {"X..XX.", "XXXX.X"};  // top row first
  for (int y = 1; y >= 0; --y) {
    for (int x = 0; x < kWidth; ++x) {
      file.resize(file.size() + 4);
      // Both values are the same yellow and differ in the alpha byte alone, so a pixel can be left
      // out for no other reason. Pixels of 4 bytes need no row padding.
      Put32(file, file.size() - 4, rows[y][x] == 'X' ? 0xFFFFFF00 : 0x00FFFF00);  // yellow
    }
  }
  ASSERT_EQ(PictureShow(Write("alpha.bmp", file), 50, 60, 300, 300, 0, 0), 0);
  for (int y = 0; y < 2; ++y) {
    std::string shown;
    for (int x = 0; x < kWidth; ++x)
      shown += Pixel(50 + x, 60 + y) == 11 ? 'X' : Pixel(50 + x, 60 + y) == kBackground ? '.' : '?';
    EXPECT_EQ(shown, rows[y]) << "row " << y;
  }
}

// Pictures that ImageMagick reduced to 16 colours, in the table order it
// chose, show every pixel in the nearest colour of its table entry.
TEST_F(PictureShowTest, SixteenColourPicturesFromImageMagickShowTheirColours) {
  const char* convert = "/usr/bin/convert";
  if (access(convert, X_OK) != 0) GTEST_SKIP() << "no ImageMagick";
  const platform::Palette palette = StandardPaletteEntries();
  for (const char* name : {"magick.gif", "magick.bmp"}) {
    SCOPED_TRACE(name);
    std::string path = directory_ + "/" + name;
    // The BMP3: prefix makes ImageMagick write the version 3 header, whatever it would choose for
    // itself.
    std::string output = (std::string(name).ends_with(".bmp") ? "BMP3:" : "") + path;
    std::vector<std::string> args = {convert,   "-size", "64x48", "gradient:navy-yellow",
                                     "-colors", "16",    "-type", "Palette",
                                     output};
    // The pointers lead into the strings of args, which must not change or go away before
    // posix_spawn has been called. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, convert, nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    // The expected colours come from the project's own readers, so this test checks how table
    // colours are matched to the palette and not the decoding. The limits exceed the 64 x 48
    // picture, so nothing is cut.
    DecodedPicture picture = std::string(name).ends_with(".gif") ? DecodeGif(bytes, {640, 480})
                                                                 : DecodeBmp(bytes, {640, 480});
    ASSERT_EQ(picture.status, kPictureOk);
    ASSERT_LE(PictureColourCount(picture), 16);
    // If the table were the palette itself, pixels would show by value and the nearest-colour
    // expectation below would not be the rule under test.
    ASSERT_FALSE(TableIsPalette(picture, palette));
    display_->Graphics().Clear(kBackground);
    ASSERT_EQ(PictureShow(path, 10, 10, 300, 300, 0, 0), 0);
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        ASSERT_EQ(Pixel(10 + x, 10 + y), NearestPaletteColour(picture.ColourAt(x, y), palette))
            << x << "," << y;
      }
    }
  }
}

// ---------------------------------------------------------------- desktop

TEST_F(PictureShowTest, DesktopShowsItsPictureOrItsColour) {
  // Larger than the screen in both directions, to show the cut at its edges.
  std::string path =
      Write("desk.pcx", PcxFile(700, 500, [](int x, int y) { return Pattern(x, y); }));
  ASSERT_EQ(DeskTopShow(path), 0);
  EXPECT_EQ(Pixel(0, 0), Pattern(0, 0));
  // The desktop reaches the very last column and row, unlike GIF and BMP pictures, which stop one
  // short.
  EXPECT_EQ(Pixel(639, 479), Pattern(639, 479));

  Screen().colour_scheme.DeskTopcolr = 3;
  EXPECT_EQ(DeskTopShow(directory_ + "/none.pcx"), 53);
  EXPECT_EQ(ChangedOutside(0, 0, 639, 479), 0);
  // Samples about 300 pixels; as 997 is no multiple of the width, they spread over different
  // columns.
  for (int n = 0; n < 640 * 480; n += 997)
    ASSERT_EQ(Pixel(n % 640, n / 640), 3);

  // A file that is no PCX picture leaves the colour, with the PCX result;
  // so does a picture refused whole.
  display_->Graphics().Clear(kBackground);
  // DeskTopShow hands whatever it reads to the PCX reader without looking at signatures or the
  // name.
  EXPECT_EQ(DeskTopShow(Write("desk.gif", std::vector<uint8_t>(200, 0x47))), 54);
  EXPECT_EQ(Pixel(320, 240), 3);
  std::vector<uint8_t> noTable = Pcx256File(
      64, 48, [](int, int) { return 9; }, StandardTable());
  // 769 bytes are the marker and the whole table, so the pixels have no colours and none are kept.
  // A damaged picture that had kept some would be shown in place of the colour.
  noTable.resize(noTable.size() - 769);
  display_->Graphics().Clear(kBackground);
  EXPECT_EQ(DeskTopShow(Write("desk-no-table.pcx", noTable)), kPictureDamagedData);
  EXPECT_EQ(ChangedOutside(0, 0, -1, -1), 640 * 480);
  EXPECT_EQ(Pixel(10, 10), 3);

  Screen().colour_scheme.DeskTopcolr = -1;
  display_->Graphics().Clear(kBackground);
  // An empty name means no picture is wanted, so the result is 0 and not 53; with the colour at -1
  // the screen is left as it was.
  EXPECT_EQ(DeskTopShow(""), 0);
  EXPECT_EQ(ChangedOutside(0, 0, -1, -1), 0);
}

}  // namespace
}  // namespace cardora::ui::screen
