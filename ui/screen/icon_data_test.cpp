// The system's own icons and cover picture, as the build makes them from the
// pixel art in data/: each file loads with the system's own readers, shows
// exactly its art, and fits the place the toolkit draws it in.
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "ui/screen/gif_reader.h"
#include "ui/screen/icon_reader.h"
#include "ui/screen/palette_dithering.h"
#include "ui/screen/picture_colours.h"
#include "ui/screen/picture_show.h"
#include "ui/screen/screen_test_support.h"

namespace cardora::ui::screen {
namespace {

constexpr std::string_view kColourCharacters = "krgybmc.xRGYBMCW";

struct Art {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> colours;
};

// The pictures of an art file by name (a deliberately plain reading of the
// format, separate from the generator's).
std::map<std::string, Art> ReadArtFile(const std::string& path) {
  std::map<std::string, Art> pictures;
  std::ifstream in(path);
  std::string line;
  Art* current = nullptr;
  while (std::getline(in, line)) {
    if (current == nullptr) {
      if (line.rfind("picture ", 0) == 0) current = &pictures[line.substr(8)];
      continue;
    }
    if (line == "end") {
      current = nullptr;
      continue;
    }
    current->width = static_cast<int>(line.size());
    ++current->height;
    for (char c : line)
      current->colours.push_back(static_cast<uint8_t>(kColourCharacters.find(c)));
  }
  return pictures;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string Source(const std::string& name) {
  return std::string(CARDORA_SOURCE_DIR) + "/data/" + name;
}
std::string Built(const std::string& name) {
  return std::string(CARDORA_TEST_DATA_DIR) + "/" + name;
}

// Where each icon goes: the largest size that fits there.
struct Place {
  const char* name;
  int maxWidth;
  int maxHeight;
  int background;  // the colour around it (the art's corners must have it)
};

// Arrow buttons 42 x 42 and scroll buttons 19 x 19 (combo 19 x 20) with the
// icon at offset 5, 5 inside the button's edges; message-box icons between
// the box's left edge and its text column, above its buttons, on white.
constexpr Place kPlaces[] = {
    {"arw01lt.icn", 32, 32, 7}, {"arw01rt.icn", 32, 32, 7}, {"QXDNARW.ICN", 12, 12, 7},
    {"QXLFARW.ICN", 12, 12, 7}, {"QXRTARW.ICN", 12, 12, 7}, {"QXUPARW.ICN", 12, 12, 7},
    {"QXCMB.ICN", 12, 13, 7},   {"QXCMBR.ICN", 12, 13, 7},  {"QXINFO.ICN", 64, 64, 15},
    {"QXWARN.ICN", 64, 64, 15}, {"QXSTOP.ICN", 64, 64, 15}, {"QXEROR.ICN", 64, 64, 15},
};

TEST(SystemPictures, EachIconShowsItsArtAndFitsItsPlace) {
  std::map<std::string, Art> art = ReadArtFile(Source("icons.txt"));
  ASSERT_EQ(art.size(), std::size(kPlaces));
  for (const Place& place : kPlaces) {
    SCOPED_TRACE(place.name);
    ASSERT_TRUE(art.count(place.name));
    const Art& source = art[place.name];
    OwnIcon icon = DecodeOwnIcon(ReadAll(Built(place.name)));
    ASSERT_EQ(icon.status, kIconOk);
    EXPECT_EQ(icon.width, source.width);
    EXPECT_EQ(icon.height, source.height);
    DecodedPicture picture = BlockImageToPicture(icon.image);
    ASSERT_EQ(picture.status, kPictureOk);
    ASSERT_EQ(picture.width, source.width);
    ASSERT_EQ(picture.height, source.height);
    EXPECT_EQ(picture.indices, source.colours);
    EXPECT_LE(source.width, place.maxWidth);
    EXPECT_LE(source.height, place.maxHeight);
    // Drawn with PSET, the icon's border blends with what lies around it.
    EXPECT_EQ(source.colours.front(), place.background);
    EXPECT_EQ(source.colours.back(), place.background);
  }
}

TEST(SystemPictures, CoverIsASixteenColourGifOfItsArtInTheStandardOrder) {
  std::map<std::string, Art> art = ReadArtFile(Source("mnemo_cover.txt"));
  ASSERT_TRUE(art.count("MnemoCover.gif"));
  const Art& source = art["MnemoCover.gif"];
  DecodedPicture picture = DecodeGif(ReadAll(Built("MnemoCover.gif")), {640, 480});
  ASSERT_EQ(picture.status, kPictureOk);
  // It fills the card's picture box of 150 x 180 pixels.
  EXPECT_EQ(picture.width, 150);
  EXPECT_EQ(picture.height, 180);
  ASSERT_EQ(source.width, picture.width);
  ASSERT_EQ(source.height, picture.height);
  EXPECT_EQ(picture.indices, source.colours);
  EXPECT_EQ(picture.offsetX, 0);
  EXPECT_EQ(picture.offsetY, 0);
  // Its colour numbers are those of the screen, so its table is the standard
  // palette in its own order.
  ASSERT_EQ(picture.paletteSize, 16);
  for (size_t n = 0; n < 16; ++n) {
    auto eight = [](uint8_t six) { return static_cast<uint8_t>((six * 255 + 31) / 63); };
    EXPECT_EQ(picture.palette[n],
              (PictureRgb{eight(kStandardPalette[n].red), eight(kStandardPalette[n].green),
                          eight(kStandardPalette[n].blue)}))
        << "entry " << n;
  }
  EXPECT_TRUE(TableIsPalette(picture, StandardPaletteEntries()));
}

// On the screen, with the palette the toolkit loads, the cover and every icon
// show their art pixel for pixel.
class SystemPicturesOnScreen : public testing::ScreenTest {};

TEST_F(SystemPicturesOnScreen, CoverAndIconsShowTheirArtExactly) {
  platform::Palette palette = StandardPaletteEntries();
  for (int n = 0; n < 16; ++n)
    display().Graphics().SetPaletteEntry(n, palette[n].red, palette[n].green, palette[n].blue);
  auto expectArt = [this](const Art& art, int left, int top) {
    for (int y = 0; y < art.height; ++y) {
      for (int x = 0; x < art.width; ++x) {
        ASSERT_EQ(Pixel(left + x, top + y), art.colours[static_cast<size_t>(y) * art.width + x])
            << x << "," << y;
      }
    }
  };
  std::map<std::string, Art> cover = ReadArtFile(Source("mnemo_cover.txt"));
  // In a box of the card's picture box size, framed.
  ASSERT_EQ(PictureShow(Built("MnemoCover.gif"), 368, 69, 518, 249, -1, 0), 0);
  expectArt(cover["MnemoCover.gif"], 368, 69);
  std::map<std::string, Art> icons = ReadArtFile(Source("icons.txt"));
  for (const Place& place : kPlaces) {
    SCOPED_TRACE(place.name);
    ASSERT_EQ(IconShow(Built(place.name), 20, 300, 0), 0);
    expectArt(icons[place.name], 20, 300);
  }
}

}  // namespace
}  // namespace cardora::ui::screen
