/*
 * Draws through the toolkit's routines and reads the result back as single pixels, counts of a
 * colour in a rectangle, or whole frames compared before and after. The settings in
 * Screen().draw_state carry over from one call to the next, so a test sets the one-shot ones again
 * before each line or box that needs them, while figures go on using a plane operation set once.
 * The last test also runs the text and 3D routines, because they share the rule about the mouse
 * pointer.
 */
#include "ui/screen/drawing.h"

#include <cmath>
#include <functional>
#include <limits>

#include "ui/screen/screen_test_support.h"
#include "ui/screen/shapes_3d.h"
#include "ui/screen/text_drawing.h"

namespace cardora::ui::screen {
namespace {

class DrawingTest : public testing::ScreenTest {};

TEST_F(DrawingTest, DottedBoxIsDottedOnceAndTheNextBoxIsSolid) {
  Screen().draw_state.LineStyle = kLineStyleDotted;
  DrawBox(10, 10, 50, 30, 14, 0);
  // 52428 = 1100110011001100: two pixels drawn, two left, along the top edge.
  int drawn = 0;
  int left = 0;
  // The edge has 41 pixels, x 10 to 50. The pattern repeats every four, so ten rounds and one more
  // pixel make 21 drawn and 20 left; the bounds of 15 leave some slack.
  for (int x = 10; x <= 50; ++x)
    (Pixel(x, 10) == 14 ? drawn : left)++;
  EXPECT_GT(drawn, 15);
  EXPECT_GT(left, 15);
  EXPECT_EQ(Pixel(10, 10), 14);
  EXPECT_EQ(Pixel(11, 10), 14);
  EXPECT_EQ(Pixel(12, 10), 0);
  EXPECT_EQ(Pixel(13, 10), 0);
  EXPECT_EQ(Screen().draw_state.LineStyle, kLineStyleSolid);

  DrawBox(100, 10, 140, 30, 14, 0);
  // Both ends count: 140 - 100 + 1 = 41 pixels across and 30 - 10 + 1 = 21 down.
  EXPECT_EQ(CountColour(100, 10, 140, 10, 14), 41);
  EXPECT_EQ(CountColour(100, 30, 140, 30, 14), 41);
  EXPECT_EQ(CountColour(100, 10, 100, 30, 14), 21);
  EXPECT_EQ(CountColour(101, 11, 139, 29, 14), 0) << "an outline leaves the inside alone";
}

TEST_F(DrawingTest, PlaneOperationDrawsSolidAndIsReset) {
  // A variable is passed here to see the reset through the reference; the literal fills elsewhere
  // take the overload for constants.
  int16_t fill = -1;
  DrawBox(0, 0, 99, 9, 5, fill);
  EXPECT_EQ(fill, 0) << "the fill argument is set back";
  EXPECT_EQ(CountColour(0, 0, 99, 9, 5), 1000);

  // XOR with a dotted style: the style is not applied.
  Screen().draw_state.PlaneOp = 3;
  Screen().draw_state.LineStyle = kLineStyleDotted;
  DrawLine(0, 5, 99, 5, 3);
  // 5 ^ 3 = 6 on all 100 pixels. Had the dotted style been applied, half of them would still be 5.
  EXPECT_EQ(CountColour(0, 5, 99, 5, 5 ^ 3), 100);
  EXPECT_EQ(Screen().draw_state.PlaneOp, 0);
  EXPECT_EQ(Screen().draw_state.LineStyle, kLineStyleSolid);
  EXPECT_EQ(display().Graphics().CurrentPlaneOp(), platform::PlaneOp::kReplace);

  // The next line replaces again.
  DrawLine(0, 6, 99, 6, 3);
  EXPECT_EQ(CountColour(0, 6, 99, 6, 3), 100);

  // An XOR outline drawn twice leaves the screen as it was, corners included.
  const auto before = Frame();
  // PlaneOp is set inside the loop because DrawBox puts it back to 0; a second pass without it
  // would replace the outline with colour 11.
  for (int pass = 0; pass < 2; ++pass) {
    Screen().draw_state.PlaneOp = 3;
    DrawBox(20, 2, 60, 8, 11, 0);
  }
  EXPECT_EQ(Frame(), before);

  // AND and OR of a filled box.
  Screen().draw_state.PlaneOp = 1;
  // Rows 0 and 1 still hold colour 5 from the first box, as the lines went to rows 5 and 6. So AND
  // gives 5 & 4 = 4 here, and OR below gives 5 | 10 = 15.
  DrawBox(0, 0, 9, 0, 4, -1);
  EXPECT_EQ(CountColour(0, 0, 9, 0, 5 & 4), 10);
  Screen().draw_state.PlaneOp = 2;
  DrawBox(0, 1, 9, 1, 10, -1);
  EXPECT_EQ(CountColour(0, 1, 9, 1, 5 | 10), 10);
}

TEST_F(DrawingTest, FiguresUseThePlaneOperationAndKeepIt) {
  display().Graphics().Clear(6);
  const auto before = Frame();
  Screen().draw_state.PlaneOp = 3;
  DrawCircle(200, 200, 50, 9);
  EXPECT_EQ(Screen().draw_state.PlaneOp, 3);
  EXPECT_EQ(display().Graphics().CurrentPlaneOp(), platform::PlaneOp::kReplace);
  // The rightmost point of the circle, 200 + 50, where 6 ^ 9 = 15.
  EXPECT_EQ(Pixel(250, 200), 6 ^ 9);
  DrawCircle(200, 200, 50, 9);
  EXPECT_EQ(Frame(), before) << "the second XOR circle removes the first";
  // PlaneOp is still 3 from the start of the test, since figures do not reset it. XOR does not
  // depend on order, so each shape drawn a second time cancels its first drawing even with the
  // other shape in between.
  DrawEllipse(300, 300, 40, 20, 1);
  DrawArc(100, 100, 140, 0, 1, 0, 90);
  DrawEllipse(300, 300, 40, 20, 1);
  DrawArc(100, 100, 140, 0, 1, 0, 90);
  EXPECT_EQ(Frame(), before);
}

TEST_F(DrawingTest, EllipseArcAndCircleGeometry) {
  // Horizontal radius rx and vertical radius ry, whichever is longer.
  struct Case {
    float rx, ry;
  };
  // The three cases take both branches of the radius choice in DrawEllipse: 40 by 20 gives aspect
  // 0.5 and radius 40, 10 by 30 gives aspect 3 and radius 30, and 25 by 25 gives aspect 1.
  for (const Case c : {Case{40, 20}, Case{10, 30}, Case{25, 25}}) {
    // The zero counts below reach to the screen edges, so an ellipse left from the case before
    // would spoil them: 40 wide, it sticks out past the next one, which is 10 wide.
    StartScreen(platform::kModeVga);
    DrawEllipse(300, 200, c.rx, c.ry, 12);
    const int rx = static_cast<int>(c.rx), ry = static_cast<int>(c.ry);
    SCOPED_TRACE(::testing::Message() << "rx " << rx << " ry " << ry);
    EXPECT_EQ(Pixel(300 + rx, 200), 12);
    EXPECT_EQ(Pixel(300 - rx, 200), 12);
    EXPECT_EQ(Pixel(300, 200 - ry), 12);
    EXPECT_EQ(Pixel(300, 200 + ry), 12);
    EXPECT_EQ(CountColour(0, 0, 639, 200 - ry - 1, 12), 0);
    EXPECT_EQ(CountColour(0, 0, 300 - rx - 1, 479, 12), 0);
    EXPECT_EQ(CountColour(300 + rx + 1, 0, 639, 479, 12), 0);
  }

  // The arc of the circle inscribed in the square 100..140: centre (120, 70),
  // radius 20, from 0 degrees (right) counter-clockwise to 90 (top).
  StartScreen(platform::kModeVga);
  // The 999 shows that y2 has no influence: the radius is (140 - 100) / 2 = 20, and the centre's y
  // is 50 + 20 = 70.
  DrawArc(100, 50, 140, 999, 13, 0, 90);
  EXPECT_EQ(Pixel(140, 70), 13);
  EXPECT_EQ(Pixel(120, 50), 13);
  EXPECT_EQ(Pixel(100, 70), 0);
  EXPECT_EQ(Pixel(120, 90), 0);
  EXPECT_EQ(CountColour(100, 71, 140, 90, 13), 0) << "nothing below the centre";
  EXPECT_EQ(CountColour(100, 50, 119, 90, 13), 0) << "nothing left of the centre";

  StartScreen(platform::kModeVga);
  // With a centre between two pixels the exact outline depends on rounding, so only a minimum
  // number of pixels is asked for.
  DrawCircle(320.5f, 240.0f, 10.0f, 2);
  EXPECT_GT(CountColour(300, 220, 340, 260, 2), 40);
}

TEST_F(DrawingTest, FloodFillStopsAtItsColour) {
  // The outline has the fill colour and is closed, so it is the border at which the fill stops.
  // Border and inside together make the full 21 by 21 square.
  DrawBox(10, 10, 30, 30, 4, 0);
  FloodFill(20, 20, 4);
  EXPECT_EQ(CountColour(10, 10, 30, 30, 4), 21 * 21);
  EXPECT_EQ(CountColour(0, 0, 639, 9, 4), 0);
  EXPECT_EQ(CountColour(31, 0, 639, 479, 4), 0);
}

TEST_F(DrawingTest, ScreenGetAndPutWithEveryAction) {
  FillPattern(7);
  std::vector<uint8_t> image;
  ScreenGet(13, 21, 50, 40, image);  // 38 x 20, not a whole number of bytes
  ASSERT_EQ(image.size(), platform::BlockImageSize(38, 20));
  const auto original = Frame();

  // The expected colour is worked out from the colour on the screen before the put and the colour
  // in the image.
  struct Case {
    int16_t action;
    int (*expected)(int screen, int image);
  };
  const Case cases[] = {
      {0, [](int, int image) { return image; }},
      {1, [](int, int image) { return 15 - image; }},
      {2, [](int screen, int image) { return screen & image; }},
      {3, [](int screen, int image) { return screen | image; }},
      {4, [](int screen, int image) { return screen ^ image; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    auto frame = display().Graphics().MutableFramebuffer();
    std::copy(original.begin(), original.end(), frame.begin());
    display().Graphics().Clear(9);
    ScreenPut(300, 200, image, c.action);
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 38; ++x) {
        // The source pixel is found by row times 640 plus column, offset by the corner (13, 21) of
        // the saved block. For a source colour of 6 on the background 9, the five actions give 6,
        // 9, 0, 15 and 15.
        ASSERT_EQ(Pixel(300 + x, 200 + y), c.expected(9, original[(21 + y) * 640 + 13 + x]))
            << x << "," << y;
      }
    }
    EXPECT_EQ(Pixel(338, 200), 9) << "nothing past the image's width";
  }

  // Unknown actions and damaged images draw nothing.
  display().Graphics().Clear(9);
  const auto cleared = Frame();
  // -1 and 5 lie just outside the accepted range of 0 to 4.
  for (int16_t action : {int16_t{-1}, int16_t{5}, int16_t{300}})
    ScreenPut(0, 0, image, action);
  // ScreenPut checks only the action and the position itself, so turning down a cut or empty image
  // is left to PutBlock.
  std::vector<uint8_t> cut(image.begin(), image.begin() + 40);
  ScreenPut(0, 0, cut, 0);
  ScreenPut(0, 0, std::span<const uint8_t>(), 0);
  // Places far off the screen draw nothing (their pixel rows would not fit an int).
  ScreenPut(std::numeric_limits<int>::max(), std::numeric_limits<int>::max() - 5, image, 0);
  ScreenPut(std::numeric_limits<int>::max() - 5, 0, image, 0);
  EXPECT_EQ(Frame(), cleared);
}

TEST_F(DrawingTest, MeaninglessArgumentsDrawNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const auto before = Frame();
  // Each call fails one of the guards: not finite, negative radius, or beyond 32767 either way.
  DrawCircle(nan, 10, 10, 1);
  DrawCircle(10, 10, inf, 1);
  DrawCircle(10, 10, -5, 1);
  DrawCircle(10, 10, 1e30f, 1);
  // A horizontal radius of 0 has to be refused because the aspect is ry / rx; a vertical radius of
  // 0 is allowed.
  DrawEllipse(10, 10, 0, 5, 1);
  DrawEllipse(10, 10, 5, nan, 1);
  DrawArc(0, 0, 1e20f, 0, 1, 0, 90);
  DrawArc(0, 0, 40, 0, 1, nan, 90);
  DrawLine(std::numeric_limits<int>::min(), 0, std::numeric_limits<int>::max(), 479, 1);
  DrawBox(-2000000000, -2000000000, 2000000000, 2000000000, 1, 0);
  EXPECT_EQ(Frame(), before);
  // Off-screen parts are clipped.
  DrawLine(-100, 5, 700, 5, 3);
  EXPECT_EQ(CountColour(0, 5, 639, 5, 3), 640);
}

// Every drawing routine hides the pointer while it draws and shows it after,
// unless NoMouseHide says the caller has hidden it.
TEST_F(DrawingTest, EveryRoutineShowsThePointerAfterwardsUnlessNoMouseHide) {
  // The ScreenPut entry below holds a reference to this image, so it must be filled before the
  // loop and outlive the table.
  std::vector<uint8_t> image;
  ScreenGet(0, 0, 15, 15, image);
  const std::vector<std::pair<const char*, std::function<void()>>> routines = {
      {"DrawLine", [] { DrawLine(0, 0, 10, 10, 1); }},
      {"DrawBox", [] { DrawBox(0, 0, 10, 10, 1, 0); }},
      {"DrawCircle", [] { DrawCircle(50, 50, 10, 1); }},
      {"DrawEllipse", [] { DrawEllipse(50, 50, 10, 5, 1); }},
      {"DrawArc", [] { DrawArc(0, 0, 20, 20, 1, 0, 180); }},
      {"FloodFill", [] { FloodFill(300, 300, 2); }},
      {"ScreenGet",
       [] {
         std::vector<uint8_t> copy;
         ScreenGet(0, 0, 9, 9, copy);
       }},
      {"ScreenPut", [&image] { ScreenPut(100, 100, image, 0); }},
      {"DrawTextXY", [] { DrawTextXY(0, 0, "Abc", 0, -1); }},
      {"DrawTextAt", [] { DrawTextAt(3, 0, "Abc", 0, -1); }},
      {"DrawTextRaised", [] { DrawTextRaised(0, 0, "Abc", 0, -1); }},
      {"DrawPanel3D", [] { DrawPanel3D(10, 10, 40, 20, 0, -1, -1); }},
      {"DrawFrame3D", [] { DrawFrame3D(10, 10, 40, 20, -1, -1); }},
      {"DrawBevelBox", [] { DrawBevelBox(10, 10, 40, 20, 0, 0); }},
      {"ScreenSaveArea",
       [] {
         ScreenSaveArea(0, 0, 200, 100, 8, kSaveAreaSave);
         ScreenSaveArea(0, 0, 200, 100, 8, kSaveAreaRestore);
       }},
      {"RectCopyOffscreen", [] { RectCopyOffscreen(1, 1, 4, 4, 0, 0); }},
      {"ScreenScroll", [] { ScreenScroll(1, 1, 4, 4, 1, 1); }},
  };
  for (const auto& [name, routine] : routines) {
    SCOPED_TRACE(name);
    Screen().draw_state.NoMouseHide = 0;
    // The pointer starts out hidden, so finding it visible afterwards proves that the routine
    // itself showed it. In the second half the same start proves the opposite: a routine that
    // ignored NoMouseHide would make it visible.
    display().Mouse().Hide();
    routine();
    EXPECT_TRUE(display().Mouse().Visible());

    Screen().draw_state.NoMouseHide = -1;
    display().Mouse().Hide();
    routine();
    EXPECT_FALSE(display().Mouse().Visible());
    EXPECT_EQ(Screen().draw_state.NoMouseHide, -1) << "the switch is kept";
  }
}

}  // namespace
}  // namespace cardora::ui::screen
