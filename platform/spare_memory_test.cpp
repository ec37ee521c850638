// The spare display memory: byte-aligned copies out of the screen and back.
#include "platform/spare_memory.h"

#include <gtest/gtest.h>

#include <span>

#include "platform/graphics_test_support.h"

namespace cardora::platform {
namespace {

using SpareMemoryTest = GraphicsTest;

TEST_F(SpareMemoryTest, SpareMemoryKeepsAByteAlignedRectangle) {
  SpareMemory& spare = display.Spare();
  Pattern();
  auto before = Snapshot();
  spare.FromScreen(2, 10, 5, 30, 1000);
  // Plane bytes are packed at the store offset, row after row.
  uint8_t expected = 0;
  for (int i = 0; i < 8; ++i) {
    if (screen.GetPixel(16 + i, 10) & 1) expected |= static_cast<uint8_t>(0x80 >> i);
  }
  EXPECT_EQ(spare.Plane(0)[1000], expected);
  screen.FilledBox(16, 10, 55, 39, 0);
  spare.ToScreen(2, 10, 5, 30, 1000);
  EXPECT_TRUE(Snapshot() == before);
  // Another place: the same pixels appear there.
  spare.ToScreen(40, 200, 5, 30, 1000);
  EXPECT_EQ(screen.GetPixel(320 + 3, 205), before[15 * 640 + 16 + 3]);
  // Past the end of the spare memory nothing is written or read.
  spare.FromScreen(0, 0, 80, 480, SpareMemory::kPlaneBytes - 10);
  const std::vector<uint8_t> frame = Snapshot();
  EXPECT_EQ(spare.Plane(3)[SpareMemory::kPlaneBytes - 1],
            PlaneBytesOfPixels(std::span(frame).subspan(72, 8))[3])
      << "the copy runs up to the last byte of a plane";
  before = Snapshot();
  spare.ToScreen(0, 0, 80, 480, SpareMemory::kPlaneBytes + 10);
  EXPECT_TRUE(Snapshot() == before);
  EXPECT_TRUE(spare.Plane(4).empty());
}

TEST_F(SpareMemoryTest, NothingIsCopiedInTextMode) {
  SpareMemory& spare = display.Spare();
  spare.Plane(1)[0] = 0xA5;
  ASSERT_TRUE(display.SetMode(kModeText));
  spare.FromScreen(0, 0, 4, 4, 0);
  EXPECT_EQ(spare.Plane(1)[0], 0xA5);
  spare.ToScreen(0, 0, 4, 4, 0);
  EXPECT_EQ(display.Text().Transcript(), "") << "the text screen is untouched";
}

}  // namespace
}  // namespace cardora::platform
