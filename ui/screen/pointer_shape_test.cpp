// The mouse pointer shapes as the screen shows them: each is rendered over a
// grey screen by the headless display and compared with its picture.
#include "ui/screen/pointer_shape.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/display.h"
#include "platform/headless_display.h"

namespace cardora::ui::screen {
namespace {

// Grey 7 inverts to 8, so unchanged, inverted, black (0) and white (15) pixels all have different
// colour numbers.
constexpr int kGrey = 7;
// Far enough from the edges that the whole 16 x 16 square lies on the screen for the hot spots
// used here; Shown does not check its coordinates.
constexpr int kMouseX = 200;
constexpr int kMouseY = 100;

using Picture = std::array<const char*, 16>;

// "." the screen unchanged, "#" black, "O" white.
constexpr Picture kArrowPicture = {
    "................", ".##.............", ".#O#............", ".#OO#...........",
    ".#OOO#..........", ".#OOOO#.........", ".#OOOOO#........", ".#OOOOOO#.......",
    ".#OOOOOOO#......", ".#OOOOOOOO#.....", ".#OOOOO####.....", ".#O##OO#........",
    ".##..#OO#.......", ".....#OO#.......", "......#OO#......", "......####......",
};
// With the hot spot 5, 1 the mouse position falls on column 5 of row 1, both counted from 0, which
// is inside the raised finger.
constexpr Picture kHandPicture = {
    "....##..........", "...#OO#.........", "...#OO#.........", "...#OO#.........",
    "...#OO######....", "..##OO#OO#OO#...", ".#O#OO#OO#OO##..", ".#O#OO#OO#OO#O#.",
    ".#O#OO#OO#OO#O#.", ".#O#OO#OO#OO#O#.", ".#OOOOOOOOOOOO#.", ".#OOOOOOOOOOOO#.",
    ".#OOOOOOOOOOOO#.", "..#OOOOOOOOOO#..", "...#OOOOOOOO#...", "...##########...",
};
constexpr Picture kWaitPicture = {
    ".##############.", "#OOOOOOOOOOOOOO#", ".##############.", "..#OOOOOOOOOO#..",
    "..#OOO#O#OOOO#..", "...#OOO#OOOO#...", "....##OO#O##....", "......#OO#......",
    "......#OO#......", "....##OO#O##....", "...#OO#O#OOO#...", "..#OO###O##OO#..",
    "..#O######O#O#..", ".##############.", "#OOOOOOOOOOOOOO#", "################",
};

// Gives each test a fresh headless display in VGA mode, cleared to grey and with the mouse at a
// known place. Tests set a shape through the public functions, then read it back from the driver's
// saved state or from the composed frame.
class PointerShapeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto display = std::make_unique<platform::HeadlessDisplay>();
    // Ownership moves to SetCurrentDisplay below, so the plain pointer is taken first; the tests
    // use it to reach the same display that the pointer functions find through CurrentDisplay.
    display_ = display.get();
    platform::SetCurrentDisplay(std::move(display));
    ASSERT_TRUE(display_->SetMode(platform::kModeVga));
    // Shown and Rendered recognise an untouched pixel by this colour, so the clearing must come
    // before any pointer is drawn.
    display_->Graphics().Clear(kGrey);
    ASSERT_GT(display_->Mouse().Reset(), 0);
    display_->Mouse().SetPosition(kMouseX, kMouseY);
  }

  // The colour number shown at x, y, from the composed frame's RGB.
  int Shown(const std::vector<uint8_t>& frame, int x, int y) const {
    // Three bytes per pixel and 640 pixels per row: x 200, y 100 starts at byte (100 * 640 + 200)
    // * 3 = 192600.
    const uint8_t* rgb = &frame[(static_cast<size_t>(y) * 640 + x) * 3];
    for (int n = 0; n < 16; ++n) {
      platform::PaletteEntry entry = display_->Graphics().GetPaletteEntry(n);
      // Palette entries hold six bits per colour part and are widened to eight before comparing.
      // If two entries had the same colour, the lower number would be returned.
      if (platform::EightBitFromSixBit(entry.red) == rgb[0] &&
          platform::EightBitFromSixBit(entry.green) == rgb[1] &&
          platform::EightBitFromSixBit(entry.blue) == rgb[2]) {
        return n;
      }
    }
    // No palette colour matches; Rendered turns this into "?", which appears in none of the
    // pictures.
    return -1;
  }

  // The 16 x 16 square the pointer covers, as a picture, its top-left corner
  // at the mouse position less the hot spot.
  std::vector<std::string> Rendered(int hotX, int hotY) const {
    // Composed once for all 256 pixels, so every row comes from the same frame.
    std::vector<uint8_t> frame = display_->Frame().Compose();
    std::vector<std::string> rows;
    for (int r = 0; r < 16; ++r) {
      std::string row;
      for (int c = 0; c < 16; ++c) {
        int colour = Shown(frame, kMouseX - hotX + c, kMouseY - hotY + r);
        // An inverted pixel (8) also becomes "?", so a wrongly set cursor bit over a set screen
        // bit cannot pass for unchanged screen.
        row += colour == kGrey ? '.' : colour == 0 ? '#' : colour == 15 ? 'O' : '?';
      }
      rows.push_back(row);
    }
    return rows;
  }

  // Not owned; set in SetUp.
  platform::HeadlessDisplay* display_ = nullptr;
};

TEST_F(PointerShapeTest, BuiltInPointersDrawTheirPictures) {
  struct Case {
    const char* name;
    void (*select)();
    const Picture& picture;
    int hotX, hotY;
  } cases[] = {
      {"arrow", PointerArrow, kArrowPicture, 1, 1},
      {"hand", PointerHand, kHandPicture, 5, 1},
      {"wait", PointerWait, kWaitPicture, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Hidden beforehand, so that its being visible afterwards must come from the select function.
    // That function hides it once more, yet its single Show has to be enough.
    display_->Mouse().Hide();
    c.select();
    EXPECT_TRUE(display_->Mouse().Visible());
    platform::PointerShape shape = display_->Mouse().SaveState().shape;
    EXPECT_EQ(shape.hot_x, c.hotX);
    EXPECT_EQ(shape.hot_y, c.hotY);
    std::vector<std::string> rows = Rendered(c.hotX, c.hotY);
    for (int r = 0; r < 16; ++r)
      EXPECT_EQ(rows[r], c.picture[r]) << "row " << r;
  }
}

// All 512 characters are filled up with "0": AND with 0 gives black and XOR with 0 leaves it
// black.
TEST_F(PointerShapeTest, EmptyTextBlackensASquare) {
  int16_t hotX = 1, hotY = 1;
  PointerSetShape("", hotX, hotY);
  // PointerSetShape neither hides nor shows the pointer, so the test has to show it itself.
  display_->Mouse().Show();
  std::vector<std::string> rows = Rendered(1, 1);
  for (int r = 0; r < 16; ++r)
    EXPECT_EQ(rows[r], std::string(16, '#')) << "row " << r;
}

TEST_F(PointerShapeTest, MaskBitsCombineAsTheDriverDoes) {
  // Row 0: the four combinations of screen and cursor bit, then characters
  // other than "1", which clear a bit. Row 1 is left short: filled with "0".
  std::string text = std::string("1100xx11") + std::string(8, '1') + "10";
  // The rest of the screen mask up to character 256 is set, so that the next characters begin the
  // cursor mask.
  text.resize(256, '1');
  // The text now ends at 272; the 240 characters still missing become cleared cursor bits.
  text += std::string("0101x1y1") + std::string(8, '0');
  int16_t hotX = 1, hotY = 1;
  PointerSetShape(text, hotX, hotY);
  display_->Mouse().Show();
  std::vector<uint8_t> frame = display_->Frame().Compose();
  // The hot spot is 1, 1, so the square starts one pixel left of and above the mouse position.
  int left = kMouseX - 1;
  int top = kMouseY - 1;
  // screen 1 cursor 0: unchanged; 1 1: inverted; 0 0: black; 0 1: white.
  const int expected[] = {kGrey, kGrey ^ 15, 0, 15, 0, 15, kGrey, kGrey ^ 15};
  for (int c = 0; c < 8; ++c)
    EXPECT_EQ(Shown(frame, left + c, top), expected[c]) << c;
  // Row 1 begins "10" and its cursor row is all filled-up zeros.
  EXPECT_EQ(Shown(frame, left, top + 1), kGrey);
  // The "0" in the screen mask with a cleared cursor bit gives black, between two pixels that keep
  // the grey.
  EXPECT_EQ(Shown(frame, left + 1, top + 1), 0);
  EXPECT_EQ(Shown(frame, left + 2, top + 1), kGrey);
}

// Tries both ends of the range, the values just outside them and a negative one. The corrected
// value must reach the driver and also come back to the caller.
TEST_F(PointerShapeTest, HotSpotOutsideOneToSixteenBecomesOne) {
  struct Case {
    int16_t given;
    int expected;
  } cases[] = {{0, 1}, {17, 1}, {-3, 1}, {1, 1}, {16, 16}, {9, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    int16_t hotX = c.given, hotY = c.given;
    PointerSetShape(PointerArrowText(), hotX, hotY);
    platform::PointerShape shape = display_->Mouse().SaveState().shape;
    EXPECT_EQ(shape.hot_x, c.expected);
    EXPECT_EQ(shape.hot_y, c.expected);
    EXPECT_EQ(hotX, c.expected);
  }
}

TEST_F(PointerShapeTest, LongTextIsCutTo512Characters) {
  std::string text = PointerWaitText() + std::string(100, '1');
  EXPECT_EQ(BuildPointerShape(text, 7, 7).masks, BuildPointerShape(PointerWaitText(), 7, 7).masks);
  platform::PointerShape shape = BuildPointerShape(PointerArrowText(), 1, 1);
  // Row 1 of the arrow's screen mask, "1001111111111111".
  EXPECT_EQ(shape.masks[1], 0x9FFF);
  // The cursor mask starts at word 16, so this is its row 2, "0010000000000000".
  EXPECT_EQ(shape.masks[16 + 2], 0x2000);
}

// The empty text would give all-zero masks and PointerHand a shape of its own, so either one
// reaching the driver would change the masks compared at the end.
TEST_F(PointerShapeTest, WithoutAMouseNothingHappens) {
  platform::PointerShape before = display_->Mouse().SaveState().shape;
  display_->SetMouseButtons(0);
  int16_t hotX = 3, hotY = 3;
  PointerSetShape("", hotX, hotY);
  PointerHand();
  display_->SetMouseButtons(2);
  EXPECT_EQ(display_->Mouse().SaveState().shape.masks, before.masks);
}

}  // namespace
}  // namespace cardora::ui::screen
