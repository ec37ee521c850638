// A headless display in the 640x480 mode for the tests of drawing on the
// graphics screen, with a busy background and a copy of the framebuffer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/headless_display.h"

namespace cardora::platform {

class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(display.SetMode(kModeVga)); }

  // A background with every colour in a busy pattern.
  void Pattern() {
    auto fb = screen.MutableFramebuffer();
    for (std::size_t i = 0; i < fb.size(); ++i)
      fb[i] = static_cast<uint8_t>((i * 7 + i / 640) & 15);
  }
  std::vector<uint8_t> Snapshot() const {
    auto fb = screen.Framebuffer();
    return {fb.begin(), fb.end()};
  }

  HeadlessDisplay display;
  GraphicsScreen& screen = display.Graphics();
};

}  // namespace cardora::platform
