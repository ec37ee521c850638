// Drawing on the framebuffer: line styles, plane operations, figures, fills,
// block images, glyphs, palette, byte-aligned moves.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "platform/graphics_test_support.h"

namespace cardora::platform {
namespace {

using Drawing = GraphicsTest;

// Dotted lines consume the 16-bit style one bit per pixel from bit 15 down. 0xCCCC is 1100
// repeated, so pixels 0-1 are drawn, 2-3 skipped, 4-5 drawn. The 32 pixels checked here run
// through the mask twice, which also covers the wrap from bit 0 back to bit 15.
TEST_F(Drawing, DottedLineDrawsAlternatePairsAndBoxesContinueThePattern) {
  screen.Line(0, 10, 31, 10, 15, kDottedLine);
  for (int x = 0; x < 32; ++x) {
    EXPECT_EQ(screen.GetPixel(x, 10), (x / 2) % 2 == 0 ? 15 : 0) << "x=" << x;
  }
  // A vertical line follows the same pattern downwards.
  screen.Line(100, 0, 100, 7, 9, kDottedLine);
  EXPECT_EQ(screen.GetPixel(100, 0), 9);
  EXPECT_EQ(screen.GetPixel(100, 1), 9);
  EXPECT_EQ(screen.GetPixel(100, 2), 0);
  EXPECT_EQ(screen.GetPixel(100, 4), 9);
  // A dotted box outline: never two neighbouring runs longer than 2.
  screen.Box(200, 200, 209, 205, 12, kDottedLine);
  // The run counts consecutive drawn pixels and falls back to 0 at a gap, so a top side drawn
  // solid would reach 10 and fail. The limit holds wherever the pattern starts.
  int run = 0;
  for (int x = 200; x <= 209; ++x) {
    run = screen.GetPixel(x, 200) == 12 ? run + 1 : 0;
    EXPECT_LE(run, 2);
  }
  EXPECT_EQ(screen.GetPixel(203, 203), 0) << "outline only";
}

// XOR undoes itself, since (s ^ c) ^ c = s, so a figure drawn twice must visit the same pixels
// both times, also where it is clipped. The figures use non-zero colours, because XOR with 0
// changes nothing and would look like an empty drawing.
TEST_F(Drawing, XorDrawnTwiceRestoresTheScreen) {
  struct Figure {
    const char* name;
    void (*draw)(GraphicsScreen&);
  };
  // The degenerate shapes matter most. In the flat box the top and bottom sides are the same row,
  // so drawing both would cancel that row within a single call. The point line must likewise touch
  // its one pixel an odd number of times.
  const Figure figures[] = {
      {"line", [](GraphicsScreen& d) { d.Line(-5, 3, 400, 300, 13); }},
      {"steep line", [](GraphicsScreen& d) { d.Line(10, 470, 12, 2, 6); }},
      {"point line", [](GraphicsScreen& d) { d.Line(50, 50, 50, 50, 6); }},
      {"box", [](GraphicsScreen& d) { d.Box(20, 30, 300, 200, 11); }},
      {"thin box", [](GraphicsScreen& d) { d.Box(20, 30, 21, 200, 11); }},
      {"flat box", [](GraphicsScreen& d) { d.Box(20, 30, 300, 30, 11); }},
      {"clipped box", [](GraphicsScreen& d) { d.Box(-10, -10, 700, 300, 5); }},
      {"filled box", [](GraphicsScreen& d) { d.FilledBox(600, 400, 700, 500, 7); }},
      {"circle", [](GraphicsScreen& d) { d.Circle(320, 240, 100, 14); }},
      {"small circle", [](GraphicsScreen& d) { d.Circle(3, 3, 1, 14); }},
      {"arc", [](GraphicsScreen& d) { d.Arc(320, 240, 60, 3, 60, 200); }},
      {"ellipse", [](GraphicsScreen& d) { d.Ellipse(100, 100, 80, 9, 0, 360, 0.3); }},
      {"tall ellipse", [](GraphicsScreen& d) { d.Ellipse(100, 100, 80, 9, 0, 360, 3.0); }},
  };
  for (const auto& figure : figures) {
    // The pattern is rewritten for each figure, so a failed restore does not spill over into the
    // next one.
    Pattern();
    auto before = Snapshot();
    screen.SetPlaneOp(PlaneOp::kXor);
    figure.draw(screen);
    // Without this check a figure that draws nothing, or cancels itself, would pass the restore
    // check below.
    EXPECT_TRUE(Snapshot() != before) << figure.name << " drew nothing";
    figure.draw(screen);
    screen.SetPlaneOp(PlaneOp::kReplace);
    EXPECT_TRUE(Snapshot() == before) << figure.name;
  }
}

// Screen 6 (0110) and colour 12 (1100) contain all four combinations of a screen bit and a colour
// bit, so each operation gives a different result: AND 0100 = 4, OR 1110 = 14, XOR 1010 = 10.
TEST_F(Drawing, PlaneOperationsCombineWithTheScreen) {
  struct Case {
    PlaneOp op;
    int expected;  // screen 0b0110 with colour 0b1100
  } cases[] = {
      {PlaneOp::kReplace, 12}, {PlaneOp::kAnd, 4}, {PlaneOp::kOr, 14}, {PlaneOp::kXor, 10}};
  for (const auto& c : cases) {
    screen.Clear(6);
    screen.SetPlaneOp(c.op);
    screen.FilledBox(10, 10, 12, 12, 12);
    screen.SetPlaneOp(PlaneOp::kReplace);
    EXPECT_EQ(screen.GetPixel(11, 11), c.expected) << static_cast<int>(c.op);
    // Column 13 is the first one past the right edge. Both edges belong to the box, so 12 is drawn
    // and 13 keeps the background.
    EXPECT_EQ(screen.GetPixel(13, 11), 6);
  }
}

TEST_F(Drawing, BlockImageLayoutIsWidthHeightThenPlaneRows) {
  // Row 0: colours 0..9; row 1: all 15.
  for (int x = 0; x < 10; ++x) {
    screen.SetPixel(100 + x, 50, x);
    screen.SetPixel(100 + x, 51, 15);
  }
  // The corners are given bottom right first. The image must still start at (100, 50), otherwise
  // the plane rows below would come out mirrored or swapped.
  auto image = screen.GetBlock(109, 51, 100, 50);  // corners in any order
  ASSERT_EQ(image.size(), BlockImageSize(10, 2));
  // Ten pixels need (10 + 7) / 8 = 2 bytes per plane row, so the size is 4 + 2 rows x 4 planes x 2
  // bytes = 20. Row 0 takes bytes 4-11 and row 1 bytes 12-19.
  ASSERT_EQ(image.size(), 4u + 2 * 4 * 2);
  EXPECT_EQ(image[0], 10);
  EXPECT_EQ(image[1], 0);
  EXPECT_EQ(image[2], 2);
  EXPECT_EQ(image[3], 0);
  // Plane p of pixel x is bit p of colour x; leftmost pixel in bit 7.
  const uint8_t row0[8] = {
      0b01010101, 0b01000000,  // plane 0: x = 1,3,5,7,9
      0b00110011, 0b00000000,  // plane 1: x = 2,3,6,7
      0b00001111, 0b00000000,  // plane 2: x = 4..7
      0b00000000, 0b11000000,  // plane 3: x = 8,9
  };
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(image[4 + i], row0[i]) << "byte " << i;
  // In row 1 plane i starts at byte 12 + 2i. Colour 15 sets every plane, so the first byte is full
  // and the second holds only pixels 8 and 9, in bits 7 and 6: 0xC0.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(image[12 + 2 * i], 0xFF);
    EXPECT_EQ(image[13 + 2 * i], 0xC0) << "bits past the width are 0";
  }
}

TEST_F(Drawing, GetThenPutWithEachActionGivesTheExpectedPixels) {
  for (int x = 0; x < 16; ++x)
    screen.SetPixel(x, 0, x);  // image: colours 0..15
  auto image = screen.GetBlock(0, 0, 15, 0);
  struct Case {
    PutAction action;
    int (*expected)(int screen, int image);
  } cases[] = {
      {PutAction::kPset, [](int, int i) { return i; }},
      {PutAction::kPreset, [](int, int i) { return 15 - i; }},
      {PutAction::kAnd, [](int s, int i) { return s & i; }},
      {PutAction::kOr, [](int s, int i) { return s | i; }},
      {PutAction::kXor, [](int s, int i) { return s ^ i; }},
  };
  for (const auto& c : cases) {
    // The background is redrawn before each action because the previous put changed it. The
    // formula gives 3, 8, 13, 2 and so on: sixteen different colours, none equal to the image
    // colour in its column, so a replacing put that did nothing would show at every pixel.
    for (int x = 0; x < 16; ++x)
      screen.SetPixel(200 + x, 100, (x * 5 + 3) & 15);
    ASSERT_TRUE(screen.PutBlock(200, 100, image, c.action));
    for (int x = 0; x < 16; ++x) {
      // Image pixel x has colour x, so x itself serves as the image argument.
      EXPECT_EQ(screen.GetPixel(200 + x, 100), c.expected((x * 5 + 3) & 15, x))
          << "action " << static_cast<int>(c.action) << " x " << x;
    }
  }
}

TEST_F(Drawing, PutClipsAtTheEdgesAndRefusesMalformedImages) {
  screen.FilledBox(0, 0, 7, 7, 9);
  auto image = screen.GetBlock(0, 0, 7, 7);
  screen.Clear(0);
  // Only the image's first 4 columns and rows fit, at 636-639 and 476-479. Column 635 lies left of
  // the image and shows that clipping does not shift it.
  EXPECT_TRUE(screen.PutBlock(636, 476, image, PutAction::kPset));
  EXPECT_EQ(screen.GetPixel(639, 479), 9);
  EXPECT_EQ(screen.GetPixel(635, 479), 0);
  // Image pixels 4-7 land on 0-3 in both directions, so (3, 3) is the last pixel covered and (4,
  // 4) the first one left alone.
  EXPECT_TRUE(screen.PutBlock(-4, -4, image, PutAction::kPset));
  EXPECT_EQ(screen.GetPixel(3, 3), 9);
  EXPECT_EQ(screen.GetPixel(4, 4), 0);

  // The header still promises 8 x 8 pixels, which is 4 + 8 x 4 x 1 = 36 bytes, but only 35 are
  // there. The next call passes 3 bytes, less than the header itself.
  std::vector<uint8_t> short_image(image.begin(), image.end() - 1);
  screen.Clear(0);
  EXPECT_FALSE(screen.PutBlock(10, 10, short_image, PutAction::kPset));
  EXPECT_FALSE(
      screen.PutBlock(10, 10, std::span<const uint8_t>(image.data(), 3), PutAction::kPset));
  // 5 is the first value past kXor. The image is valid here, so the action alone causes the
  // refusal.
  EXPECT_FALSE(screen.PutBlock(10, 10, image, static_cast<PutAction>(5)));
  EXPECT_EQ(screen.GetPixel(10, 10), 0) << "a refused put draws nothing";
}

TEST_F(Drawing, FloodFillStopsAtTheBorderColour) {
  screen.Clear(3);
  screen.SetPixel(55, 55, 5);     // another colour inside: filled over
  screen.Box(50, 50, 60, 60, 4);  // border
  screen.Line(0, 55, 49, 55, 7);  // outside: untouched
  // Only colour 4 stops the fill, so the pixel of colour 5 is overwritten. The interior is 51-59
  // in both directions, inside the box sides at 50 and 60.
  screen.FloodFill(55, 52, 2, 4);
  for (int y = 51; y <= 59; ++y) {
    for (int x = 51; x <= 59; ++x)
      ASSERT_EQ(screen.GetPixel(x, y), 2) << x << "," << y;
  }
  EXPECT_EQ(screen.GetPixel(50, 50), 4);
  EXPECT_EQ(screen.GetPixel(61, 55), 3);
  EXPECT_EQ(screen.GetPixel(49, 55), 7);

  // Fill and border of the same colour, the way the toolkit fills.
  screen.Clear(0);
  screen.Circle(300, 300, 40, 12);
  // Each filled pixel takes the border colour and so counts as border from then on. The fill has
  // to handle that without stopping early: (330, 300) is inside the radius of 40, (345, 300)
  // outside.
  screen.FloodFill(300, 300, 12, 12);
  EXPECT_EQ(screen.GetPixel(300, 300), 12);
  EXPECT_EQ(screen.GetPixel(330, 300), 12);
  EXPECT_EQ(screen.GetPixel(345, 300), 0);

  // A start on the border or off the screen does nothing.
  auto before = Snapshot();
  // (340, 300) is the circle's rightmost pixel and so has the border colour. Row 480 is the first
  // one below the screen.
  screen.FloodFill(340, 300, 1, 12);
  screen.FloodFill(-1, 5, 1, 12);
  screen.FloodFill(5, 480, 1, 12);
  EXPECT_TRUE(Snapshot() == before);
}

TEST_F(Drawing, CircleAndArcPixelsLieAtTheRadius) {
  for (int r : {1, 4, 17, 100}) {
    screen.Clear(0);
    screen.Circle(320, 240, r, 15);
    int count = 0;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        if (screen.GetPixel(x, y) != 15) continue;
        ++count;
        double d = std::hypot(x - 320, y - 240);
        // Rounding a point of the true circle to the nearest pixel moves it by at most half a
        // pixel each way, about 0.71 diagonally, which the tolerance of 0.75 just admits.
        EXPECT_NEAR(d, r, 0.75) << "r " << r << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(screen.GetPixel(320 + r, 240), 15);
    EXPECT_EQ(screen.GetPixel(320, 240 - r), 15);
    // A closed ring crosses each of the 2r - 1 inner columns at least twice and the two outermost
    // at least once, which makes 4r pixels. For r = 17 that is 68.
    EXPECT_GE(count, 4 * r) << "the circle is closed";
  }
  // Arc from 0 to 90 degrees: the upper right quarter (screen y grows down).
  screen.Clear(0);
  screen.Arc(320, 240, 30, 15, 0, 90);
  bool any = false;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (screen.GetPixel(x, y) != 15) continue;
      any = true;
      EXPECT_GE(x, 320);
      EXPECT_LE(y, 240);
      EXPECT_NEAR(std::hypot(x - 320, y - 240), 30, 0.75);
    }
  }
  // The checks in the loop run only for drawn pixels, so an arc that drew nothing would pass them.
  EXPECT_TRUE(any);
  EXPECT_EQ(screen.GetPixel(350, 240), 15);
  EXPECT_EQ(screen.GetPixel(320, 210), 15);
  // An arc across 0 degrees (300 to 60) takes the right-hand side only.
  screen.Clear(0);
  // The end angle is smaller than the start, so the arc runs 300 to 360 and on to 60. It passes
  // (350, 240) at 0 degrees and must miss (290, 240) at 180.
  screen.Arc(320, 240, 30, 15, 300, 60);
  EXPECT_EQ(screen.GetPixel(350, 240), 15);
  EXPECT_EQ(screen.GetPixel(290, 240), 0);
  // Ellipse with aspect 0.5: horizontal radius 40, vertical 20.
  screen.Clear(0);
  screen.Ellipse(320, 240, 40, 15, 0, 360, 0.5);
  EXPECT_EQ(screen.GetPixel(360, 240), 15);
  EXPECT_EQ(screen.GetPixel(320, 220), 15);
  // This point is 40 above the centre and would be drawn if the aspect were ignored.
  EXPECT_EQ(screen.GetPixel(320, 200), 0);
}

TEST_F(Drawing, PaletteEntriesAreSixBitValues) {
  // Modulo 64 turns 70 into 6, 64 into 0 and 127 into 63.
  screen.SetPaletteEntry(3, 70, 64, 127);
  EXPECT_EQ(screen.GetPaletteEntry(3), (PaletteEntry{6, 0, 63}));
  screen.SetPaletteEntry(16, 1, 1, 1);  // no such entry: nothing
  screen.SetPaletteEntry(-1, 1, 1, 1);
  Palette changed = StandardVgaPalette();
  changed[3] = {6, 0, 63};
  // Comparing the whole palette also shows that the two calls with colour numbers out of range
  // changed no other entry.
  EXPECT_EQ(screen.CurrentPalette(), changed);
  for (const auto& entry : StandardVgaPalette()) {
    EXPECT_LE(entry.red, 63);
    EXPECT_LE(entry.green, 63);
    EXPECT_LE(entry.blue, 63);
  }
  EXPECT_EQ(StandardVgaPalette()[15], (PaletteEntry{63, 63, 63}));
  EXPECT_EQ(StandardVgaPalette()[6], (PaletteEntry{42, 21, 0})) << "brown";
  ASSERT_TRUE(display.SetMode(kModeVga));
  EXPECT_EQ(screen.CurrentPalette(), StandardVgaPalette()) << "a mode set restores it";
  EXPECT_EQ(EightBitFromSixBit(63), 255);
  EXPECT_EQ(EightBitFromSixBit(0), 0);
  // (42 x 255 + 31) / 63 = 10741 / 63, which integer division cuts to 170.
  EXPECT_EQ(EightBitFromSixBit(42), 170);
  // The frame shows the palette's colours.
  screen.Clear(3);
  // The entry changes after the screen was filled. The framebuffer holds colour numbers, so the
  // composed frame must show the new colour without any redrawing. Component 21 becomes (5355 +
  // 31) / 63 = 85.
  screen.SetPaletteEntry(3, 63, 0, 21);
  auto rgb = display.Frame().Compose();
  EXPECT_EQ(rgb[0], 255);
  EXPECT_EQ(rgb[1], 0);
  EXPECT_EQ(rgb[2], 85);
}

TEST_F(Drawing, MoveBytesShiftsARectangle) {
  Pattern();
  auto before = Snapshot();
  // Byte column 1 and 3 bytes are pixels 8-31, and rows 10-29 move to 5-24. Rows 10-24 are both
  // source and target, so a copy in the wrong order would read rows it had already overwritten.
  // Comparing with the snapshot reveals that, because the pattern's colour goes up by one, modulo
  // 16, with each row.
  screen.MoveBytes(1, 10, 3, 20, 0, -5);  // up five rows, overlapping
  for (int y = 5; y < 25; ++y) {
    for (int x = 8; x < 32; ++x) {
      ASSERT_EQ(screen.GetPixel(x, y), before[(y + 5) * 640 + x]) << x << "," << y;
    }
  }
  // Rows 25-29 are source rows that no moved row lands on.
  EXPECT_EQ(screen.GetPixel(8, 27), before[27 * 640 + 8]) << "uncovered rows keep their pixels";
}

TEST_F(Drawing, GlyphsWithAndWithoutBackground) {
  FontTable font = BuiltinFont8x16();
  ASSERT_TRUE(font.valid());
  screen.Clear(1);
  screen.DrawGlyph(0, 0, 0xDB, font, 14, 4);  // full block
  EXPECT_EQ(screen.GetPixel(0, 0), 14);
  EXPECT_EQ(screen.GetPixel(7, 15), 14);
  screen.DrawGlyph(8, 0, ' ', font, 14, 4);
  EXPECT_EQ(screen.GetPixel(10, 5), 4);
  screen.DrawGlyph(16, 0, ' ', font, 14, -1);  // transparent
  EXPECT_EQ(screen.GetPixel(18, 5), 1);
  // A covers columns 630-637 and B starts at 638, so B is cut after two columns and both glyphs
  // are cut below row 479.
  screen.DrawText(630, 470, "AB", font, 15, 0);  // clipped, no fault
  for (const FontTable& f : {BuiltinFont8x8(), BuiltinFont8x14(), BuiltinFont8x16()}) {
    ASSERT_TRUE(f.valid());
    int ink = 0;
    for (int r = 0; r < f.height; ++r)
      ink += f.Glyph('A')[r] != 0;
    // Counts the rows of A that have any pixel set; more than 2, 4 or 5 are required for heights
    // 8, 14 and 16.
    EXPECT_GT(ink, f.height / 3) << f.height;
    int blank = 0;
    for (int r = 0; r < f.height; ++r)
      blank += f.Glyph(' ')[r];
    EXPECT_EQ(blank, 0);
  }
}

// The numbers are chosen so that plain int arithmetic would overflow: INT_MAX - 3 plus the image's
// 16 pixels, or the distance from INT_MAX to INT_MIN. Clipping has to come before such sums or use
// a wider type.
TEST_F(Drawing, CoordinatesFarOffTheScreenAreClippedQuickly) {
  // Calls that lie wholly off the screen draw nothing, whatever their numbers.
  const auto image = screen.GetBlock(0, 0, 15, 15);
  struct Case {
    const char* name;
    void (*draw)(Display&, std::span<const uint8_t>);
  } off_screen[] = {
      {"line", [](Display& d, auto) { d.Graphics().Line(INT_MAX, INT_MAX, INT_MIN, INT_MAX, 15); }},
      {"diagonal",
       [](Display& d, auto) { d.Graphics().Line(INT_MIN, INT_MIN, -1, -1000000000, 15); }},
      {"put right",
       [](Display& d, auto i) { d.Graphics().PutBlock(INT_MAX - 3, 0, i, PutAction::kXor); }},
      {"put below",
       [](Display& d, auto i) { d.Graphics().PutBlock(0, INT_MAX - 3, i, PutAction::kXor); }},
      {"put left",
       [](Display& d, auto i) { d.Graphics().PutBlock(INT_MIN, INT_MIN, i, PutAction::kXor); }},
      {"glyph",
       [](Display& d, auto) {
         d.Graphics().DrawGlyph(INT_MAX - 3, INT_MAX - 3, 'A', BuiltinFont8x16(), 15, 3);
       }},
      {"move",
       [](Display& d, auto) { d.Graphics().MoveBytes(INT_MAX - 1, INT_MAX - 1, 3, 3, 1, 1); }},
      {"move out", [](Display& d, auto) { d.Graphics().MoveBytes(1, 1, 3, 3, INT_MAX, INT_MAX); }},
      {"from spare",
       [](Display& d, auto) { d.Spare().ToScreen(INT_MAX - 1, INT_MAX - 1, 4, 4, 0); }},
  };
  for (const auto& c : off_screen) {
    Pattern();
    // Puts set bits into the spare memory, so that it is not blank when copied to the screen.
    display.Spare().Plane(0)[0] = 0xFF;
    auto before = Snapshot();
    c.draw(display, image);
    // Reading from far off the screen runs after every case and must leave the framebuffer
    // unchanged too.
    display.Spare().FromScreen(INT_MAX - 1, INT_MAX - 1, 4, 4, 0);
    EXPECT_TRUE(Snapshot() == before) << c.name;
  }
  // A line across the whole screen from far away still draws its visible part,
  // solid and dotted.
  screen.Clear(0);
  screen.Line(INT_MIN, 5, INT_MAX, 5, 15);
  screen.Line(7, -2000000000, 7, 2000000000, 14);
  // The style counts from the line's true start, not from the screen edge. Column 7 is
  // 1,000,000,007 pixels along, which is position 7 of the mask and a gap, so the vertical line's
  // pixel at (7, 300) survives for the column check below.
  screen.Line(-1000000000, 300, 1000000000, 300, 9, kDottedLine);
  for (int x = 0; x < 640; ++x) {
    if (x == 7) continue;  // the vertical line crosses here
    ASSERT_EQ(screen.GetPixel(x, 5), 15) << x;
  }
  for (int y = 0; y < 480; ++y)
    ASSERT_EQ(screen.GetPixel(7, y), 14) << y;
  int dotted = 0;
  for (int x = 0; x < 640; ++x)
    dotted += screen.GetPixel(x, 300) == 9;
  // 640 columns are 40 rounds of the 16-bit mask with 8 drawn pixels each, which gives 320.
  EXPECT_EQ(dotted, 320) << "half the pixels of a dotted line";
}

}  // namespace
}  // namespace cardora::platform
