// The frame as shown: composition in text and graphics modes, the pace of
// presenting, screenshots.
#include "platform/frame_presenter.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless_display.h"

namespace cardora::platform {
namespace {

// Red, green and blue of a pixel of a composed frame.
std::vector<uint8_t> RgbAt(const std::vector<uint8_t>& rgb, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * kScreenWidth + x) * 3;
  return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

std::vector<uint8_t> RgbOf(const PaletteEntry& entry) {
  return {EightBitFromSixBit(entry.red), EightBitFromSixBit(entry.green),
          EightBitFromSixBit(entry.blue)};
}

TEST(FramePresenter, TextModeShowsTheCellsInTheirAttributesWithoutThePointer) {
  HeadlessDisplay display;
  ASSERT_TRUE(display.SetMode(kModeText));
  display.Mouse().Reset();
  display.Mouse().SetPosition(0, 0);
  display.Mouse().Show();
  display.Text().SetColour(14, 1);
  display.Text().Print("\xDB ");  // a full block, then a blank
  const std::vector<uint8_t> rgb = display.Frame().Compose();
  ASSERT_EQ(rgb.size(), static_cast<std::size_t>(kScreenWidth) * kScreenHeightText * 3);
  const Palette palette = StandardVgaPalette();
  EXPECT_EQ(RgbAt(rgb, 0, 0), RgbOf(palette[14])) << "no pointer over the text";
  EXPECT_EQ(RgbAt(rgb, 7, 15), RgbOf(palette[14]));
  EXPECT_EQ(RgbAt(rgb, 12, 8), RgbOf(palette[1])) << "the blank's background";
  EXPECT_EQ(RgbAt(rgb, 20, 8), RgbOf(palette[0])) << "cells never printed: attribute 7";
}

TEST(FramePresenter, AChangedFrameIsShownOnAPollAndAnUnchangedOneIsNot) {
  HeadlessDisplay display;
  ASSERT_TRUE(display.SetMode(kModeVga));
  display.Present();
  const int shown = display.FramesShown();
  // Past the rate limit of about 60 frames a second, a poll with nothing new
  // shows nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  display.Poll();
  EXPECT_EQ(display.FramesShown(), shown);
  display.Graphics().SetPixel(1, 1, 15);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  display.Poll();
  EXPECT_EQ(display.FramesShown(), shown + 1);
  display.Poll();
  EXPECT_EQ(display.FramesShown(), shown + 1) << "shown once";
  // The pointer following the host's mouse is a change too.
  display.Mouse().Reset();
  display.Mouse().Show();
  display.Present();
  display.PushMouseMove(100, 100);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  display.Poll();
  EXPECT_EQ(display.FramesShown(), shown + 3);
}

TEST(FramePresenter, OnlyTheRowsThatChangedAreShownAndAFrameAsBeforeNotAtAll) {
  HeadlessDisplay display;
  ASSERT_TRUE(display.SetMode(kModeVga));
  display.Present();
  EXPECT_EQ(display.LastChangedRows(), (std::vector<RowRun>{{0, 479}})) << "the first frame whole";
  const int shown = display.FramesShown();
  // A cursor drawn and taken away again by XOR leaves the frame as it was.
  display.Graphics().SetPlaneOp(PlaneOp::kXor);
  display.Graphics().FilledBox(100, 100, 101, 115, 15);
  display.Graphics().FilledBox(100, 100, 101, 115, 15);
  display.Graphics().SetPlaneOp(PlaneOp::kReplace);
  display.Present();
  EXPECT_EQ(display.FramesShown(), shown) << "nothing to show";
  display.Graphics().FilledBox(100, 100, 101, 115, 15);
  display.Graphics().SetPixel(5, 300, 3);
  display.Graphics().SetPixel(6, 301, 3);
  display.Present();
  EXPECT_EQ(display.FramesShown(), shown + 1);
  EXPECT_EQ(display.LastChangedRows(), (std::vector<RowRun>{{100, 115}, {300, 301}}));
  // A new palette colours every row anew; so does a window drawn anew.
  display.Graphics().SetPaletteEntry(3, 63, 0, 0);
  display.Present();
  EXPECT_EQ(display.LastChangedRows(), (std::vector<RowRun>{{0, 479}}));
  display.Frame().MarkDirty();
  display.Present();
  EXPECT_EQ(display.FramesShown(), shown + 3);
  EXPECT_EQ(display.LastChangedRows(), (std::vector<RowRun>{{0, 479}}));
  ASSERT_TRUE(display.SetMode(kModeText));
  display.Present();
  EXPECT_EQ(display.LastChangedRows(), (std::vector<RowRun>{{0, 399}})) << "another height";
}

TEST(FramePresenter, ScreenshotsArePngFilesOfTheFrameSize) {
  char pattern[] = "/tmp/cardora_shot_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  HeadlessDisplay display;
  ASSERT_TRUE(display.SetMode(kModeEga));
  const std::string path = dir + "/shot.png";
  ASSERT_TRUE(display.Frame().WriteScreenshot(path));
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_GT(bytes.size(), 24u);
  const std::vector<uint8_t> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(std::equal(signature.begin(), signature.end(), bytes.begin()));
  // The header chunk's width and height, big-endian.
  EXPECT_EQ((bytes[18] << 8) | bytes[19], kScreenWidth);
  EXPECT_EQ((bytes[22] << 8) | bytes[23], kScreenHeightEga);
  EXPECT_FALSE(display.Frame().WriteScreenshot(dir + "/missing/shot.png"));
  unlink(path.c_str());
  rmdir(dir.c_str());
}

}  // namespace
}  // namespace cardora::platform
