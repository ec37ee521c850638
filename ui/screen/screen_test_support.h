// A headless 640x480 (or 640x350) screen for the screen layer's tests, with
// every module-wide record of the layer back at its start-up state.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "isam/services/memory_services.h"
#include "platform/display.h"
#include "platform/headless_display.h"
#include "ui/screen/screen_state.h"

namespace cardora::ui::screen::testing {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { StartScreen(platform::kModeVga); }

  void TearDown() override {
    ScreenReset();
    services::MemFreeAll();
    for (const auto& [name, value] : saved_environment_) {
      if (value.has_value) {
        setenv(name.c_str(), value.text.c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    for (const std::string& directory : temporary_directories_) {
      std::error_code ignored;
      std::filesystem::remove_all(directory, ignored);
    }
  }

  // A fresh screen in the given mode, everything of the layer reset.
  void StartScreen(int mode) {
    auto display = std::make_unique<platform::HeadlessDisplay>();
    display_ = display.get();
    platform::SetCurrentDisplay(std::move(display));
    ASSERT_TRUE(display_->SetMode(mode));
    ScreenReset();
    services::MemFreeAll();
    // What start-up sets for the mode.
    Screen().screen_info.ScreenMode = static_cast<int16_t>(mode);
    Screen().screen_info.ScreenMaxY = static_cast<int16_t>(display_->Graphics().Height() - 1);
    FontSelect(0);
  }

  platform::HeadlessDisplay& display() { return *display_; }
  int Pixel(int x, int y) const { return display_->Graphics().GetPixel(x, y); }
  std::vector<uint8_t> Frame() const {
    auto frame = display_->Graphics().Framebuffer();
    return {frame.begin(), frame.end()};
  }

  // A screen full of a pattern that differs from pixel to pixel.
  void FillPattern(uint32_t seed = 1) {
    auto frame = display_->Graphics().MutableFramebuffer();
    uint32_t value = seed;
    for (uint8_t& pixel : frame) {
      value = value * 1103515245u + 12345u;
      pixel = static_cast<uint8_t>((value >> 16) & 15);
    }
  }

  // Pixels of a rectangle (edges included) that have the colour.
  int CountColour(int x1, int y1, int x2, int y2, int colour) const {
    int count = 0;
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x)
        count += Pixel(x, y) == colour ? 1 : 0;
    }
    return count;
  }

  // Sets an environment variable for this test only.
  void SetEnvironment(const std::string& name, const char* value) {
    if (saved_environment_.count(name) == 0) {
      const char* old = getenv(name.c_str());
      saved_environment_[name] = old != nullptr ? Saved{true, old} : Saved{false, ""};
    }
    if (value == nullptr) {
      unsetenv(name.c_str());
    } else {
      setenv(name.c_str(), value, 1);
    }
  }

  // A new empty directory, removed after the test; ends in "/".
  std::string MakeTemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cardora-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "mkdtemp failed";
      return "/nonexistent/";
    }
    temporary_directories_.push_back(pattern);
    return pattern + "/";
  }

 private:
  struct Saved {
    bool has_value;
    std::string text;
  };
  platform::HeadlessDisplay* display_ = nullptr;
  std::map<std::string, Saved> saved_environment_;
  std::vector<std::string> temporary_directories_;
};

}  // namespace cardora::ui::screen::testing
