/*
 * Checks panels, frames and button faces by reading single pixels back from a headless 640x480
 * screen. The fixture clears the screen to colour 1, which none of the shapes here uses, so an
 * untouched pixel can be told from a drawn one. Edge probes sit away from the corners, where light
 * and dark lines meet, and whole frames are compared where nothing may be drawn.
 */
#include "ui/screen/shapes_3d.h"

#include <limits>

#include "ui/screen/screen_test_support.h"

namespace cardora::ui::screen {
namespace {

class ShapesTest : public testing::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    display().Graphics().Clear(1);
  }
};

// These match the start-up NamedColours, and kBlack also the start-up Outlinecolr, which the
// fixture's ScreenReset brings back; if those defaults change, change these too.
constexpr int kWhite = 15, kDarkGrey = 8, kLightGrey = 7, kBlack = 0;

TEST_F(ShapesTest, PanelEdgesAndOutline) {
  struct Case {
    const char* what;
    int16_t style, outline;
    int outline_inset;  // -1: no outline
    int edge_inset;
    int light, dark;
  };
  const Case cases[] = {
      {"raised", 0, 0, -1, 0, kWhite, kDarkGrey},
      {"sunken", -1, 0, -1, 0, kDarkGrey, kWhite},
      {"raised with outline", 0, -1, 0, 1, kWhite, kDarkGrey},
      {"sunken with outline", -1, -1, 1, 0, kDarkGrey, kWhite},
  };
  const int x = 100, y = 50, w = 60, h = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartScreen(platform::kModeVga);
    display().Graphics().Clear(1);
    int32_t colour = -1;
    DrawPanel3D(x, y, w, h, c.style, c.outline, colour);
    EXPECT_EQ(colour, kLightGrey) << "-1 becomes LightGrey";
    const int e = c.edge_inset;
    EXPECT_EQ(Pixel(x + 20, y + e), c.light) << "top";
    EXPECT_EQ(Pixel(x + e, y + 15), c.light) << "left";
    EXPECT_EQ(Pixel(x + w - e, y + 15), c.dark) << "right";
    EXPECT_EQ(Pixel(x + 20, y + h - e), c.dark) << "bottom";
    if (c.outline_inset >= 0) {
      const int o = c.outline_inset;
      EXPECT_EQ(Pixel(x + 20, y + o), kBlack);
      EXPECT_EQ(Pixel(x + o, y + 15), kBlack);
      EXPECT_EQ(Pixel(x + w - o, y + 15), kBlack);
      EXPECT_EQ(Pixel(x + 20, y + h - o), kBlack);
    }
    // Two pixels in from each side is clear of outline and edges in all four cases, which leaves
    // 57 x 27 = 1539 pixels of pure fill.
    EXPECT_EQ(CountColour(x + 2, y + 2, x + w - 2, y + h - 2, kLightGrey), (w - 3) * (h - 3));
    EXPECT_EQ(Pixel(x - 1, y), 1);
    EXPECT_EQ(Pixel(x + w + 1, y + h), 1);
  }
  // A given colour fills and stays.
  int32_t colour = 11;
  DrawPanel3D(300, 300, 10, 10, 0, 0, colour);
  EXPECT_EQ(colour, 11);
  EXPECT_EQ(Pixel(305, 305), 11);
}

TEST_F(ShapesTest, EngravedFrame) {
  // The dark outline spans x 20 to 60 and y 20 to 50, the light one x 21 to 61 and y 21 to 51.
  DrawFrame3D(20, 20, 40, 30, -1, -1);
  EXPECT_EQ(Pixel(20, 35), kDarkGrey);  // dark outline at the rectangle
  EXPECT_EQ(Pixel(21, 35), kWhite);     // light one a pixel right and down
  EXPECT_EQ(Pixel(60, 35), kDarkGrey);
  EXPECT_EQ(Pixel(61, 35), kWhite);
  EXPECT_EQ(Pixel(40, 20), kDarkGrey);
  EXPECT_EQ(Pixel(40, 21), kWhite);
  EXPECT_EQ(Pixel(40, 51), kWhite);
  EXPECT_EQ(Pixel(40, 35), 1) << "the inside is left alone";
  DrawFrame3D(100, 100, 10, 10, 12, 13);
  EXPECT_EQ(Pixel(100, 105), 13);
  EXPECT_EQ(Pixel(111, 105), 12);
}

TEST_F(ShapesTest, BevelBoxStyles) {
  Screen().colour_scheme.ButtonFace = 7;
  Screen().colour_scheme.Outlinecolr = 0;
  // 99 must be overwritten: this argument only returns the face colour.
  int32_t colour = 99;
  DrawBevelBox(10, 10, 50, 30, 0, colour);
  EXPECT_EQ(colour, 7);
  EXPECT_EQ(Pixel(10, 20), kBlack);
  EXPECT_EQ(Pixel(50, 20), kBlack);
  EXPECT_EQ(Pixel(30, 11), kWhite);
  EXPECT_EQ(Pixel(11, 20), kWhite);
  EXPECT_EQ(Pixel(49, 20), kDarkGrey);
  EXPECT_EQ(Pixel(30, 29), kDarkGrey);
  EXPECT_EQ(Pixel(11, 29), kWhite) << "bottom-left corner pixel";
  EXPECT_EQ(Pixel(49, 11), kWhite) << "top-right corner pixel";
  EXPECT_EQ(Pixel(49, 29), kDarkGrey);
  EXPECT_EQ(Pixel(30, 20), 7);

  DrawBevelBox(100, 10, 140, 30, 1, colour);
  EXPECT_EQ(Pixel(120, 11), kBlack) << "second line along the top";
  EXPECT_EQ(Pixel(101, 20), kBlack) << "and the left";
  EXPECT_EQ(Pixel(139, 20), 7);
  EXPECT_EQ(Pixel(120, 12), 7);

  const auto before = Frame();
  for (int16_t style : {int16_t{2}, int16_t{-1}}) {
    // Cleared each round so that the 7 can only come from this call.
    colour = 0;
    DrawBevelBox(200, 10, 240, 30, style, colour);
    EXPECT_EQ(colour, 7);
  }
  EXPECT_EQ(Frame(), before) << "other styles draw nothing";
}

TEST_F(ShapesTest, ShapesFarOffTheScreenDrawNothing) {
  const auto before = Frame();
  const int huge = std::numeric_limits<int>::max();
  const int low = std::numeric_limits<int>::min();
  int32_t colour = -1;
  // Between them the calls give a start that is too far out and sizes whose sum would overflow an
  // int, such as 10 + 2147483647.
  DrawPanel3D(huge, 10, 10, 10, 0, -1, colour);
  DrawPanel3D(10, huge - 5, 10, 10, -1, -1, colour);
  DrawPanel3D(10, 10, huge, 10, 0, 0, colour);
  DrawPanel3D(low, 10, -10, 10, 0, 0, colour);
  DrawFrame3D(huge, 10, 10, 10, -1, -1);
  DrawFrame3D(10, 10, 10, huge, -1, -1);
  DrawFrame3D(10, low, 10, -1, -1, -1);
  DrawBevelBox(huge, 10, low, 30, 0, colour);
  EXPECT_EQ(Frame(), before);
  // The first refused panel turned -1 into LightGrey; the refused bevel box then wrote ButtonFace,
  // which starts with the same number.
  EXPECT_EQ(colour, kLightGrey);
}

}  // namespace
}  // namespace cardora::ui::screen
