/*
 * Draws text on a headless screen and checks it by counting colours in a rectangle, by comparing
 * whole frames or by reading the font table bit by bit. A text call leaves the hot key at 0, so a
 * test that wants another underline sets it again first. StartScreen separates draws that must not
 * mix: it gives a fresh picture, the start-up colours and font 0.
 */
#include "ui/screen/text_drawing.h"

#include "ui/screen/screen_test_support.h"

namespace cardora::ui::screen {
namespace {

class TextTest : public testing::ScreenTest {};

TEST_F(TextTest, DrawTextAtKeepsTheTextInColumnsOneTo79) {
  struct Case {
    int column;
    std::string text;
    int16_t result;
  };
  // Column plus length may reach 80 and no more: 75 + 5 passes, 75 + 6 fails. The empty text at -5
  // fails on the column alone.
  const Case cases[] = {
      {75, "ABCDE", 0},
      {75, "ABCDEF", kTextOutsideColumns},
      {1, "A", 0},
      {79, "A", 0},
      {80, "A", kTextOutsideColumns},
      {0, "A", kTextOutsideColumns},
      {-5, "", kTextOutsideColumns},
      {1, std::string(79, 'x'), 0},
      {1, std::string(80, 'x'), kTextOutsideColumns},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.column << " \"" << c.text << "\"");
    StartScreen(platform::kModeVga);
    int16_t hot_key = 1;
    EXPECT_EQ(DrawTextAt(c.column, 100, c.text, hot_key, 0x0E01), c.result);
    EXPECT_EQ(hot_key, 0);
    // 0x0E01 is foreground 1 on background 14, and the underline has colour 1 too, so the sum is
    // the whole painted area; five characters give 5 * 128 = 640.
    const int drawn = CountColour(0, 100, 639, 115, 14) + CountColour(0, 100, 639, 115, 1);
    if (c.result == 0) {
      const int length = static_cast<int>(c.text.size());
      EXPECT_EQ(drawn, length * 8 * 16) << "every cell of the text";
      const int left = (c.column - 1) * 8;
      EXPECT_EQ(CountColour(left, 100, left + length * 8 - 1, 115, 0), 0);
    } else {
      EXPECT_EQ(drawn, 0);
    }
  }
}

TEST_F(TextTest, HotKeyUnderlinesOnlyItsCharacter) {
  // The same text without a hot key is the reference for both comparisons below.
  int16_t none = 0;
  DrawTextXY(40, 60, "Delete", none, 0x0F04);
  const auto plain = Frame();

  StartScreen(platform::kModeVga);
  int16_t hot_key = 3;
  DrawTextXY(40, 60, "Delete", hot_key, 0x0F04);
  EXPECT_EQ(hot_key, 0) << "the caller's variable is reset";
  const auto underlined = Frame();
  // The only changed pixels are the 8 under the "l", at y + UnderlineRow.
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      // The third cell covers x 56 to 63, and the underline row of font 0 is 13, so the line is at
      // y 73.
      const bool under_l = y == 60 + 13 && x >= 40 + 16 && x < 40 + 24;
      const uint8_t pixel = underlined[y * 640 + x];
      if (under_l) {
        ASSERT_EQ(pixel, 4) << x;
      } else {
        ASSERT_EQ(pixel, plain[y * 640 + x]) << x << "," << y;
      }
    }
  }

  // Past the end of the text there is no character to underline.
  StartScreen(platform::kModeVga);
  // The text has six characters, so 7 is the first position past its end.
  hot_key = 7;
  DrawTextXY(40, 60, "Delete", hot_key, 0x0F04);
  EXPECT_EQ(Frame(), plain);
  EXPECT_EQ(hot_key, 0);
}

TEST_F(TextTest, UnderlineFollowsTheFont) {
  FontSelect(4);
  int16_t hot_key = 1;
  DrawTextXY(0, 0, "ab", hot_key, 0x0002);
  // Row 8 lies just below the 8x8 cell, so only the underline can put colour 2 there.
  EXPECT_EQ(CountColour(0, 8, 7, 8, 2), 8) << "8x8: row 8";
  EXPECT_EQ(CountColour(8, 8, 15, 8, 2), 0);
  FontSelect(1);
  hot_key = 2;
  DrawTextXY(0, 100, "ab", hot_key, 0x0002);
  EXPECT_EQ(CountColour(8, 112, 15, 112, 2), 8) << "8x14: row 12";
}

TEST_F(TextTest, TransparentTextLeavesTheBackgroundOnce) {
  // Colour 5 is neither half of 0x0201, so a pixel of colour 2 could only be painted background.
  display().Graphics().Clear(5);
  Screen().draw_state.TextTransparent = -1;
  int16_t hot_key = 0;
  DrawTextXY(10, 10, "Hello", hot_key, 0x0201);
  EXPECT_EQ(Screen().draw_state.TextTransparent, 0);
  EXPECT_EQ(CountColour(0, 0, 639, 479, 2), 0) << "no background drawn";
  EXPECT_GT(CountColour(10, 10, 49, 25, 1), 30);
  // Five cells of 8 x 16 are 640 pixels, each either glyph or still 5.
  EXPECT_EQ(CountColour(10, 10, 49, 25, 1) + CountColour(10, 10, 49, 25, 5), 40 * 16);

  // The next text draws its background again.
  DrawTextXY(10, 40, "Hello", hot_key, 0x0201);
  EXPECT_EQ(CountColour(10, 40, 49, 55, 1) + CountColour(10, 40, 49, 55, 2), 40 * 16);
  EXPECT_GT(CountColour(10, 40, 49, 55, 2), 0);
}

TEST_F(TextTest, ColourMinusOneIsTheSchemesTextColours) {
  // Numbers other than the start-up 0 and 15, so text drawn in the defaults would not pass.
  Screen().colour_scheme.TextFore = 4;
  Screen().colour_scheme.TextBack = 9;
  int16_t hot_key = 0;
  DrawTextXY(0, 0, "Hi", hot_key, -1);
  EXPECT_EQ(CountColour(0, 0, 15, 15, 4) + CountColour(0, 0, 15, 15, 9), 256);
  EXPECT_GT(CountColour(0, 0, 15, 15, 4), 10);
}

TEST_F(TextTest, GlyphsComeFromTheSelectedFont) {
  const auto draw = [&](int16_t font) {
    StartScreen(platform::kModeVga);
    // Has to follow StartScreen, which selects font 0.
    FontSelect(font);
    int16_t hot_key = 0;
    DrawTextXY(0, 0, "W", hot_key, 0x000F);
    const platform::FontTable& table = CurrentFont();
    for (int row = 0; row < table.height; ++row) {
      for (int column = 0; column < 8; ++column) {
        const bool ink = (table.Glyph('W')[row] & (0x80 >> column)) != 0;
        ASSERT_EQ(Pixel(column, row), ink ? 15 : 0) << font << ": " << column << "," << row;
      }
    }
  };
  for (int16_t font : {int16_t{0}, int16_t{1}, int16_t{4}})
    draw(font);
}

TEST_F(TextTest, RaisedTextIsDrawnTwiceWithItsHotKey) {
  display().Graphics().Clear(3);
  int16_t hot_key = 2;
  DrawTextRaised(100, 100, "AB", hot_key, -1);  // Black over White
  EXPECT_EQ(hot_key, 0);
  const platform::FontTable& font = CurrentFont();
  for (int index = 0; index < 2; ++index) {
    const uint8_t* glyph = font.Glyph(static_cast<uint8_t>("AB"[index]));
    const int x = 100 + index * 8;
    for (int row = 0; row < 16; ++row) {
      for (int column = 0; column < 8; ++column) {
        if (!(glyph[row] & (0x80 >> column))) continue;
        // The first colour lies on top, one pixel right and down.
        EXPECT_EQ(Pixel(x + column + 1, 100 + row + 1), 0) << index << ":" << column << "," << row;
        // Second-colour ink is hidden where the pixel up and to the left is ink too, because the
        // first colour's shifted copy lands on it.
        const bool covered = row > 0 && column > 0 && (glyph[row - 1] & (0x80 >> (column - 1)));
        if (!covered && !(index == 0 && column == 0)) {
          // 0 is allowed as well: the first colour of "A" can reach into the cell of "B", and the
          // hot-key line crosses that cell.
          const int under = Pixel(x + column, 100 + row);
          EXPECT_TRUE(under == 15 || under == 0) << index << ":" << column << "," << row;
        }
      }
    }
  }
  EXPECT_GT(CountColour(100, 100, 117, 117, 15), 10) << "the second colour shows";
  // Hot key on "B": 8 pixels at y + 14 in the first colour, and at x + 1,
  // y + 15 in the second.
  EXPECT_EQ(CountColour(108, 114, 115, 114, 0), 8);
  EXPECT_EQ(CountColour(109, 115, 116, 115, 15), 8);
  EXPECT_EQ(Screen().draw_state.TextTransparent, 0);

  // Given colours: first = colours mod 256, second = colours / 256; the
  // background is always left alone.
  StartScreen(platform::kModeVga);
  display().Graphics().Clear(3);
  // hot_key is 0 since the first call, so no lines are drawn here and only glyph pixels are
  // counted.
  DrawTextRaised(0, 0, "M", hot_key, 0x0C0A);
  EXPECT_GT(CountColour(0, 0, 9, 17, 10), 5);
  EXPECT_GT(CountColour(0, 0, 9, 17, 12), 0);
  EXPECT_EQ(
      CountColour(0, 0, 9, 17, 3) + CountColour(0, 0, 9, 17, 10) + CountColour(0, 0, 9, 17, 12),
      10 * 18);
}

TEST_F(TextTest, TextOffTheScreenIsClipped) {
  int16_t hot_key = 1;
  // Runs over the right and bottom edges. The next text starts left of and above the screen, where
  // its 72 pixels of width leave x 0 to 51 visible.
  DrawTextXY(630, 470, "Wide text", hot_key, 0x0F01);
  DrawTextXY(-20, -5, "Wide text", hot_key, 0x0F01);
  // These extreme positions are refused by the range check instead of being clipped.
  DrawTextXY(std::numeric_limits<int>::max(), 0, "x", hot_key, 0x0F01);
  DrawTextRaised(std::numeric_limits<int>::min(), 0, "x", hot_key, -1);
  EXPECT_GT(CountColour(630, 470, 639, 479, 15) + CountColour(630, 470, 639, 479, 1), 0);
  EXPECT_GT(CountColour(0, 0, 60, 10, 15) + CountColour(0, 0, 60, 10, 1), 0);
}

}  // namespace
}  // namespace cardora::ui::screen
