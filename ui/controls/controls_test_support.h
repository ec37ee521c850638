// The controls' tests: the kernel's headless 640x480 screen (KernelTest)
// with the controls layer reset, and a display that lets a test see the
// screen while a control or a dialog waits for the user (a dialog closes its
// window before it returns, so the screen afterwards shows nothing of it).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless_display.h"
#include "ui/controls/controls_state.h"
#include "ui/kernel/kernel_test_support.h"
#include "ui/screen/drawing.h"
#include "ui/screen/fonts.h"
#include "ui/screen/screen_state.h"
#include "ui/screen/text_drawing.h"

namespace cardora::ui::controls::testing {

using Pixels = std::vector<uint8_t>;

// A headless display that calls on_poll each time the program looks at its
// input, before the input is delivered: the screen then is the one the user
// sees when they act.
class WatchedDisplay : public platform::HeadlessDisplay {
 public:
  std::function<void()> on_poll;

 protected:
  void PumpEvents(bool may_sleep) override {
    if (on_poll) on_poll();
    HeadlessDisplay::PumpEvents(may_sleep);
  }
};

class ControlsTest : public kernel::testing::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    ControlsReset();
  }
  void TearDown() override {
    ControlsReset();
    KernelTest::TearDown();
  }

  std::unique_ptr<platform::HeadlessDisplay> NewDisplay() override {
    auto display = std::make_unique<WatchedDisplay>();
    display->on_poll = [this] { Polled(); };
    return display;
  }

  // From now on the screen is kept each time the program looks at its input
  // and the screen differs from the one kept last (at most kMostKept).
  static constexpr std::size_t kMostKept = 64;
  void WatchScreen() {
    watching_ = true;
    seen_.clear();
  }
  const std::vector<Pixels>& SeenFrames() const { return seen_; }
  // Called at every input poll of the program (watched or not), e.g. to note
  // the kernel's state while a dialog waits.
  std::function<void()> at_poll;
  // The first screen kept (a failure when there is none).
  Pixels FirstSeen() const {
    if (seen_.empty()) {
      ADD_FAILURE() << "the program never looked at its input";
      return Pixels(640 * 480, 0);
    }
    return seen_.front();
  }

  static int PixelOf(const Pixels& frame, int x, int y) { return frame[y * 640 + x]; }
  static int CountIn(const Pixels& frame, int x1, int y1, int x2, int y2, int colour) {
    int count = 0;
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x)
        count += PixelOf(frame, x, y) == colour ? 1 : 0;
    }
    return count;
  }

  // Whether `frame` shows `text` at pixel x, y in the font and colour: the
  // text drawn there again (transparent: only its glyph pixels) changes
  // nothing. The screen and the font are as they were afterwards.
  bool Shows(const Pixels& frame, int x, int y, std::string_view text, int32_t colour,
             int16_t font = 0, bool transparent = false) {
    auto screen = display().Graphics().MutableFramebuffer();
    const Pixels before(screen.begin(), screen.end());
    std::copy(frame.begin(), frame.end(), screen.begin());
    const int16_t saved_font = screen::Screen().screen_info.FontNo;
    screen::FontSelect(font);
    if (transparent) screen::Screen().draw_state.TextTransparent = -1;
    screen::DrawTextXY(x, y, text, int16_t{0}, colour);
    const bool same = std::equal(frame.begin(), frame.end(), screen.begin());
    screen::FontSelect(saved_font);
    std::copy(before.begin(), before.end(), screen.begin());
    return same;
  }
  bool ShowsNow(int x, int y, std::string_view text, int32_t colour, int16_t font = 0) {
    return Shows(Frame(), x, y, text, colour, font);
  }

 private:
  void Polled() {
    if (at_poll) at_poll();
    if (!watching_ || seen_.size() >= kMostKept) return;
    auto screen = display().Graphics().Framebuffer();
    if (!seen_.empty() && std::equal(screen.begin(), screen.end(), seen_.back().begin())) return;
    seen_.emplace_back(screen.begin(), screen.end());
  }

  bool watching_ = false;
  std::vector<Pixels> seen_;
};

}  // namespace cardora::ui::controls::testing
