// The window back end on a real X server (Xvfb): what is drawn shows in the
// window in its colours and at its scale, and keys and the mouse sent with
// xdotool arrive as BIOS codes and screen pixels.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/png_test_support.h"
#include "platform/window_display.h"
#include "platform/x_server_test_support.h"

// The leak check of the sanitizer build. The X and graphics libraries that
// the video driver loads keep allocations for the life of the process and are
// unloaded again when the window closes; their memory would then be reported
// as leaked by a module that no longer exists. Pinning every library loaded
// while the window is open keeps their memory reachable, so that the check
// still covers everything this program allocates. The message bus library
// alone leaks one buffer for good; only stacks through it are left out.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

namespace cardora::platform {
namespace {

using testing::CaptureWindow;
using testing::kXTestDeadline;
using testing::OnPath;
using testing::RunTool;
using testing::WaitForMappedWindow;
using testing::WaitUntil;
using testing::XServer;

int PinLibrary(dl_phdr_info* info, std::size_t, void*) {
  if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
    dlopen(info->dlpi_name, RTLD_NOLOAD | RTLD_NODELETE | RTLD_LAZY);
  }
  return 0;
}

// Keeps every library loaded now in memory until the process ends.
void PinLoadedLibraries() {
  dl_iterate_phdr(PinLibrary, nullptr);
}

// Polls the display for a while, as a program waiting for input does.
void PumpFor(Display& display, int milliseconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end)
    display.Keyboard().Count();
}

TEST(WindowDisplay, DrawingShowsScaledAndKeysArriveAsBiosCodes) {
  for (const char* tool : {"Xvfb", "xdotool", "import", "timeout"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";
  }
  XServer server;
  std::string why = server.Start();
  if (!why.empty()) GTEST_SKIP() << "cannot start an X server: " << why;
  setenv("DISPLAY", server.Name().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("CARDORA_SCALE", "2", 1);

  std::string message;
  auto display = WindowDisplay::Open(kAdapterVgaColour, message);
  ASSERT_NE(display, nullptr) << message;
  PinLoadedLibraries();
  EXPECT_EQ(display->Scale(), 2);
  ASSERT_TRUE(display->SetMode(kModeVga));
  display->Graphics().Clear(0);
  display->Graphics().SetPaletteEntry(4, 63, 0, 0);
  display->Graphics().FilledBox(10, 10, 49, 29, 4);  // bright red after the palette change
  display->Graphics().FilledBox(60, 10, 69, 19, 2);  // standard green
  display->Graphics().SetPixel(100, 100, 15);
  PumpFor(*display, 300);
  display->Present();

  char dir_pattern[] = "/tmp/cardora_window_XXXXXX";
  ASSERT_NE(mkdtemp(dir_pattern), nullptr);
  std::string dir = dir_pattern;
  const std::string id = WaitForMappedWindow(server.Name(), "--name '^Cardora$'");
  ASSERT_FALSE(id.empty()) << "window not found";

  std::string capture = dir + "/window.png";
  Png png;
  bool captured = WaitUntil([&] {
    PumpFor(*display, 100);
    display->Present();
    return CaptureWindow(server.Name(), id, capture) && ReadPng(capture, png) &&
           png.width == 1280 && png.height == 960 && png.At(20, 20)[0] == 255;
  });
  ASSERT_TRUE(captured) << "window " << png.width << "x" << png.height;
  auto expect_rgb = [&](int x, int y, int r, int g, int b) {
    const uint8_t* p = png.At(x, y);
    EXPECT_EQ(p[0], r) << x << "," << y;
    EXPECT_EQ(p[1], g) << x << "," << y;
    EXPECT_EQ(p[2], b) << x << "," << y;
  };
  expect_rgb(20, 20, 255, 0, 0);
  expect_rgb(99, 59, 255, 0, 0);  // last screen pixel (49, 29), scaled by 2
  expect_rgb(100, 60, 0, 0, 0);
  expect_rgb(125, 25, 0, 170, 0);
  expect_rgb(200, 200, 255, 255, 255);  // pixel (100, 100) is a 2x2 block
  expect_rgb(201, 201, 255, 255, 255);
  expect_rgb(202, 200, 0, 0, 0);
  expect_rgb(199, 199, 0, 0, 0);

  // A later frame shows only its changed rows; the rest of the window stays.
  display->Graphics().FilledBox(300, 200, 309, 203, 4);
  captured = WaitUntil([&] {
    PumpFor(*display, 100);
    display->Present();
    return CaptureWindow(server.Name(), id, capture) && ReadPng(capture, png) &&
           png.width == 1280 && png.At(610, 402)[0] == 255;
  });
  ASSERT_TRUE(captured) << "the change did not show";
  expect_rgb(600, 400, 255, 0, 0);
  expect_rgb(619, 407, 255, 0, 0);
  expect_rgb(620, 407, 0, 0, 0);
  expect_rgb(20, 20, 255, 0, 0);
  expect_rgb(200, 200, 255, 255, 255);

  // Keys sent to the window.
  ASSERT_TRUE(RunTool("xdotool windowfocus --sync " + id));
  ASSERT_TRUE(RunTool("xdotool key --delay 30 F1 ctrl+c alt+x a shift+Tab Left e"));
  std::vector<int> codes;
  auto deadline = std::chrono::steady_clock::now() + kXTestDeadline;
  while (codes.size() < 7 && std::chrono::steady_clock::now() < deadline) {
    if (int code = display->Keyboard().ReadCode(); code != 0) codes.push_back(code);
  }
  EXPECT_EQ(codes, (std::vector<int>{-59, 3, -45, 'a', -15, -75, 'e'}));

  ASSERT_TRUE(RunTool("xdotool key alt"));
  bool alone = false;
  deadline = std::chrono::steady_clock::now() + kXTestDeadline;
  while (!alone && std::chrono::steady_clock::now() < deadline)
    alone = display->Keyboard().TakeAltAlone();
  EXPECT_TRUE(alone) << "Alt pressed and released alone";
  EXPECT_EQ(display->Keyboard().Count(), 0);

  // The mouse in screen pixels, whatever the scale.
  display->Mouse().Reset();
  ASSERT_TRUE(RunTool("xdotool mousemove --window " + id + " 201 101"));
  MouseStatus state{};
  deadline = std::chrono::steady_clock::now() + kXTestDeadline;
  while (std::chrono::steady_clock::now() < deadline && (state.x != 100 || state.y != 50)) {
    state = display->Mouse().State();
  }
  EXPECT_EQ(state.x, 100);
  EXPECT_EQ(state.y, 50);

  int32_t ticks = display->Clock().Ticks();
  EXPECT_GE(ticks, 0);
  EXPECT_LT(ticks, kTicksPerDay);
  display->Shutdown();
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
}  // namespace cardora::platform
