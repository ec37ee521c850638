// A headless 640x480 screen for the kernel's tests, started as the toolkit
// starts (settings defaults, standard palette, window table), with the
// screen layer and the kernel back at their start-up state. Input comes from
// a headless script (delivered as the routines under test poll) or is pushed
// directly.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "isam/services/memory_services.h"
#include "platform/display.h"
#include "platform/headless_display.h"
#include "platform/input_script.h"
#include "ui/kernel/configuration.h"
#include "ui/kernel/input.h"
#include "ui/kernel/kernel_state.h"
#include "ui/kernel/windows.h"
#include "ui/screen/drawing.h"
#include "ui/screen/screen_state.h"

namespace cardora::ui::kernel::testing {

// What a child process did: its exit status (-1 when it did not exit) and
// what it wrote to standard output.
struct ChildOutcome {
  int status = -1;
  std::string out;
};
// The exit status of a child whose body returned (the program did not end).
inline constexpr int kChildReturned = 99;

// Runs `body` in a child process whose standard output goes to a pipe, for
// routines that end the program. Assertions inside the body do not reach the
// test: the body reports through its output or files.
template <typename Body>
ChildOutcome RunInChild(Body body) {
  ChildOutcome outcome;
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) {
    ADD_FAILURE() << "no pipe";
    return outcome;
  }
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) {
    ADD_FAILURE() << "no child process";
    return outcome;
  }
  if (child == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    body();
    std::fflush(stdout);
    _exit(kChildReturned);
  }
  close(pipe_ends[1]);
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(pipe_ends[0], buffer, sizeof buffer)) > 0)
    outcome.out.append(buffer, static_cast<std::size_t>(got));
  close(pipe_ends[0]);
  int status = 0;
  if (waitpid(child, &status, 0) == child && WIFEXITED(status))
    outcome.status = WEXITSTATUS(status);
  return outcome;
}

class KernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto display = NewDisplay();
    display_ = display.get();
    platform::SetCurrentDisplay(std::move(display));
    ASSERT_TRUE(display_->SetMode(platform::kModeVga));
    screen::ScreenReset();
    screen::Screen().screen_info.ScreenMode = screen::kScreenMode640x480;
    services::MemFreeAll();
    KernelReset();
    ASSERT_EQ(IniRead(""), kIniRead);
    display_->Mouse().Reset();
    display_->Mouse().Show();
    display_->Graphics().Clear(6);
  }

  void TearDown() override {
    screen::ScreenReset();
    services::MemFreeAll();
    KernelReset();
  }

  // The display each test (and each later script) gets; a fixture of a
  // layer above may hand out one that watches what the program does.
  virtual std::unique_ptr<platform::HeadlessDisplay> NewDisplay() {
    return std::make_unique<platform::HeadlessDisplay>();
  }

  platform::HeadlessDisplay& display() { return *display_; }
  int Pixel(int x, int y) const { return display_->Graphics().GetPixel(x, y); }
  std::vector<uint8_t> Frame() const {
    auto frame = display_->Graphics().Framebuffer();
    return {frame.begin(), frame.end()};
  }
  // Pixels of the rectangle (edges included) that have the colour.
  int CountColour(int x1, int y1, int x2, int y2, int colour) const {
    int count = 0;
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x)
        count += Pixel(x, y) == colour ? 1 : 0;
    }
    return count;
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

  // Input as a headless script (one command a line). The end of a script
  // brings a close request, which stays; a later script gets a display of
  // its own with the screen, the pointer and the clock taken over.
  void Script(const std::string& text) {
    if (display_->CloseRequested()) FreshInputKeepingTheScreen();
    platform::InputScript script;
    std::string message;
    ASSERT_TRUE(platform::ParseInputScript(text, script, message)) << message;
    display_->LoadScript(std::move(script));
  }

  // The mouse at x, y with the left button down, at once.
  void PushPress(int x, int y) {
    display_->PushMouseMove(x, y);
    display_->PushMouseButton(0, true);
  }
  void PushRelease() { display_->PushMouseButton(0, false); }

  // Polls until the left button is down (as a control's loop sees a click).
  void WaitForPress() {
    for (int i = 0; i < 100000 && !InputClosed(); ++i) {
      if (LeftDown(MouseRead())) return;
    }
    ADD_FAILURE() << "no press arrived";
  }

  // Opens a window with a title, the other fields of WinParams as `setup`
  // leaves them.
  template <typename Setup>
  int16_t OpenWindow(int left, int top, int right, int bottom, const std::string& title,
                     Setup setup) {
    WinParams& params = Kernel().win_params;
    params.Left = static_cast<int16_t>(left);
    params.Top = static_cast<int16_t>(top);
    params.Right = static_cast<int16_t>(right);
    params.Bottom = static_cast<int16_t>(bottom);
    params.Title = title;
    setup(params);
    return WinOpen();
  }
  int16_t OpenWindow(int left, int top, int right, int bottom, const std::string& title) {
    return OpenWindow(left, top, right, bottom, title, [](WinParams&) {});
  }

  HotAreaBlock& Block() { return Kernel().hot_area_block; }

  // Notes played so far (rests not counted).
  int TonesPlayed() const {
    int count = 0;
    for (const platform::ToneEvent& tone : display_->Sound().Tones())
      count += tone.kind == platform::ToneEvent::Kind::kTone ? 1 : 0;
    return count;
  }

 private:
  void FreshInputKeepingTheScreen() {
    auto display = NewDisplay();
    ASSERT_TRUE(display->SetMode(display_->Graphics().Mode()));
    for (int colour = 0; colour < 16; ++colour) {
      const platform::PaletteEntry entry = display_->Graphics().GetPaletteEntry(colour);
      display->Graphics().SetPaletteEntry(colour, entry.red, entry.green, entry.blue);
    }
    auto old_frame = display_->Graphics().Framebuffer();
    auto frame = display->Graphics().MutableFramebuffer();
    std::copy(old_frame.begin(), old_frame.end(), frame.begin());
    display->Mouse().Reset();
    display->Mouse().RestoreState(display_->Mouse().SaveState());
    display->Clock().Set(display_->Clock().Peek());
    display_ = display.get();
    platform::SetCurrentDisplay(std::move(display));
  }

  platform::HeadlessDisplay* display_ = nullptr;
};

}  // namespace cardora::ui::kernel::testing
