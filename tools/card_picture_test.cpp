/*
 * Checks the naming, storing, finding and converting of card pictures against real files in a
 * temporary directory. Pictures are built in memory with the project's own encoders, passed
 * through the function under test and decoded again, so the expectations are about sizes and
 * pixels and not about encoded bytes. The functions that return an optional error are checked with
 * ASSERT_FALSE, where an empty optional means success.
 */
#include "tools/card_picture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tools/tool_test_support.h"
#include "ui/screen/gif_reader.h"
#include "ui/screen/gif_writer.h"
#include "ui/screen/palette_dithering.h"
#include "ui/screen/picture_colours.h"
#include "ui/screen/png_codec.h"

namespace cardora::tools {
namespace {

namespace fs = std::filesystem;
namespace screen = ui::screen;

// The helpers take names relative to the test's directory and convert between byte vectors and the
// strings that the shared file functions use.
class CardPictureTest : public testing::TemporaryDirectoryTest {
 protected:
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    testing::WriteFile(Path(name), std::string(bytes.begin(), bytes.end()));
  }
  std::vector<uint8_t> Read(const std::string& name) {
    const std::string bytes = testing::ReadFile(Path(name));
    return {bytes.begin(), bytes.end()};
  }
};

// A photo of two halves, red left and blue right, with a transparent column
// at its right edge.
screen::RgbaImage TwoHalves(int32_t width, int32_t height) {
  // Pixels are appended row by row, four bytes each. At a width of 40, columns 0 to 19 are red, 20
  // to 39 are blue, and column 39 has alpha 0.
  screen::RgbaImage image{width, height, {}};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t alpha = x == width - 1 ? 0 : 255;
      if (x < width / 2) {
        image.rgba.insert(image.rgba.end(), {255, 0, 0, alpha});
      } else {
        image.rgba.insert(image.rgba.end(), {0, 0, 255, alpha});
      }
    }
  }
  return image;
}

TEST_F(CardPictureTest, FileNamesComeFromTheIdAlone) {
  struct Case {
    std::string id;
    int attempt;
    const char* name;
  };
  // "../X" has three characters outside the allowed set and so gets three underscores, while the
  // blank in "A B" vanishes. The byte 0x9A stands for any id character beyond ASCII.
  const Case cases[] = {
      {"SMITH", 1, "SMITH.gif"},      {"SMITH", 3, "SMITH-3.gif"}, {"A B", 1, "AB.gif"},
      {"../X", 1, "___X.gif"},        {"", 1, "CARD.gif"},         {"//", 2, "CARD-2.gif"},
      {"M\x9ALLER", 1, "M_LLER.gif"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PictureFileName(c.id, c.attempt), c.name) << c.id;
}

TEST_F(CardPictureTest, StoringNeverWritesOverAnotherFileAndReusesItsOwn) {
  const std::vector<uint8_t> mine = {'G', 'I', 'F', '8', '9', 'a', 1};
  const std::vector<uint8_t> other = {'G', 'I', 'F', '8', '9', 'a', 2};
  // The two files block the first two attempts for different reasons: the first name differs only
  // in letter case, the second is exact but holds other bytes. The third attempt is therefore the
  // first free one.
  Write("smith.GIF", other);  // another card's, in other letter case
  Write("SMITH-2.gif", other);
  std::string name;
  bool created = false;
  ASSERT_FALSE(StoreCardPicture(dir_, "SMITH", mine, name, created));
  EXPECT_EQ(name, "SMITH-3.gif");
  EXPECT_TRUE(created);
  EXPECT_EQ(Read("SMITH-3.gif"), mine);
  EXPECT_EQ(Read("smith.GIF"), other);
  EXPECT_EQ(Read("SMITH-2.gif"), other);
  // The same picture again is the file made before.
  ASSERT_FALSE(StoreCardPicture(dir_, "SMITH", mine, name, created));
  EXPECT_EQ(name, "SMITH-3.gif");
  EXPECT_FALSE(created);
  // A directory that cannot be written to gives the reason.
  if (::geteuid() != 0) {
    ::chmod(dir_.c_str(), 0500);
    // Mode 0500 lets the directory be listed but no file be added, so the failure comes from the
    // open and not from the scan. Root is left out because mode bits do not stop it. The mode is
    // restored before the assertions, so that a failing one cannot leave a directory that resists
    // cleaning up.
    auto error = StoreCardPicture(dir_, "JONES", mine, name, created);
    ::chmod(dir_.c_str(), 0700);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("JONES.gif: cannot be made"), std::string::npos) << *error;
  }
}

TEST_F(CardPictureTest, PicturePathsAreFoundBesideTheDatabaseInAnyCase) {
  Write("Photo.GIF", {1});
  fs::create_directory(dir_ / "folder");
  EXPECT_EQ(CardPicturePath(dir_, "Photo.GIF"), (dir_ / "Photo.GIF").string());
  EXPECT_EQ(CardPicturePath(dir_, "photo.gif"), (dir_ / "Photo.GIF").string());
  // An absolute name is not joined to the directory, yet its last part is still matched without
  // regard to case.
  EXPECT_EQ(CardPicturePath(dir_, (dir_ / "PHOTO.gif").string()), (dir_ / "Photo.GIF").string());
  EXPECT_EQ(CardPicturePath(dir_, "missing.gif"), "");
  // The folder exists, but only a regular file counts as a picture.
  EXPECT_EQ(CardPicturePath(dir_, "folder"), "");
  EXPECT_EQ(CardPicturePath(dir_, ""), "");
}

TEST_F(CardPictureTest, PictureFilesGoOutAsPngInTheirOwnColours) {
  const platform::Palette palette = screen::StandardPaletteEntries();
  const std::vector<uint8_t> colours = {0, 1, 2, 3, 12, 13, 14, 15};
  Write("card.gif", screen::EncodePaletteGif(colours, 4, 2, palette));
  auto png = PictureFileAsPng((dir_ / "card.gif").string());
  ASSERT_TRUE(png);
  // A second conversion must give identical bytes, so that an unchanged picture does not look
  // changed to whoever compares exports.
  EXPECT_EQ(PictureFileAsPng((dir_ / "card.gif").string()), png);
  screen::RgbaImage image;
  ASSERT_EQ(screen::DecodePng(*png, image), screen::kPictureOk);
  ASSERT_EQ(image.width, 4);
  ASSERT_EQ(image.height, 2);
  // Each pixel takes four bytes, so pixel n starts at n * 4 with red and has blue two bytes on.
  // Comparing both ends would expose a swapped channel order.
  for (size_t n = 0; n < colours.size(); ++n) {
    const screen::PictureRgb shown = screen::ShownColour(palette[colours[n]]);
    EXPECT_EQ(image.rgba[n * 4], shown.red) << n;
    EXPECT_EQ(image.rgba[n * 4 + 2], shown.blue) << n;
  }
  // The bytes begin with the GIF mark, so the refusal has to come through the GIF reader and not
  // the PCX fallback.
  Write("text.gif", {'G', 'I', 'F', 'x'});
  EXPECT_FALSE(PictureFileAsPng((dir_ / "text.gif").string()));
  EXPECT_FALSE(PictureFileAsPng((dir_ / "missing.gif").string()));
}

TEST_F(CardPictureTest, PhotosAreFittedToTheBoxAndShownInThePalettesColours) {
  const platform::Palette palette = screen::StandardPaletteEntries();
  struct Case {
    int32_t width, height, fitted_width, fitted_height;
  };
  // The cases are an exact halving, a picture limited by its width alone, and one smaller than the
  // box that must not grow.
  const Case cases[] = {{300, 360, 150, 180}, {600, 100, 150, 25}, {40, 30, 40, 30}};
  for (const Case& c : cases) {
    CardPhoto photo = CardPhotoFromBytes(screen::EncodePng(TwoHalves(c.width, c.height)));
    ASSERT_FALSE(photo.gif.empty()) << photo.problem;
    screen::DecodedPicture picture = screen::DecodeGif(photo.gif, {});
    ASSERT_EQ(picture.status, screen::kPictureOk);
    EXPECT_EQ(picture.width, c.fitted_width);
    EXPECT_EQ(picture.height, c.fitted_height);
    EXPECT_TRUE(screen::TableIsPalette(picture, palette));
    const auto at = [&](int32_t x, int32_t y) {
      return picture.indices[static_cast<size_t>(y) * picture.width + x];
    };
    const int32_t middle = picture.height / 2;
    // The samples lie well inside each half, because shrinking can blend the colours where they
    // meet. At a width of 150 the border is at column 75 and the blue sample at 112.
    EXPECT_EQ(at(2, middle), screen::NearestPaletteColour({255, 0, 0}, palette));
    EXPECT_EQ(at(picture.width * 3 / 4, middle),
              screen::NearestPaletteColour({0, 0, 255}, palette));
    // Only an unscaled photo is checked here: shrinking mixes the one transparent column with its
    // blue neighbours.
    if (c.fitted_width == c.width) {
      // The transparent column shows the card window's colour.
      EXPECT_EQ(at(picture.width - 1, middle), kCardPictureBackground);
    }
  }
  // A BMP is accepted as a card's picture file but not as a photo.
  EXPECT_EQ(CardPhotoFromBytes(std::vector<uint8_t>{'B', 'M', 1, 2}).problem,
            "it is not a JPEG, PNG or GIF picture");
  std::vector<uint8_t> cut = screen::EncodePng(TwoHalves(40, 30));
  // Sixty bytes keep the 8-byte PNG signature, so the photo is still recognised as a PNG and fails
  // in decoding, which gives a different message.
  cut.resize(60);
  EXPECT_EQ(CardPhotoFromBytes(cut).problem, "it cannot be decoded");
}

}  // namespace
}  // namespace cardora::tools
