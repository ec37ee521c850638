// The demo program end to end: headless runs of cardora-demo with scripts, as
// a user would drive it, and the screenshots its tour takes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/png_test_support.h"
#include "platform/x_server_test_support.h"

namespace cardora::tools::demo {
namespace {

namespace fs = std::filesystem;

using platform::Png;
using platform::ReadPng;

class Demo : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "cardora-demo-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Runs the demo headless in the test's directory with the script; returns
  // its exit status (128 + the signal when one ended it).
  int Run(const fs::path& script) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(126);
      const int out = open("output.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, 1);
      dup2(out, 2);
      setenv("CARDORA_DISPLAY", "headless", 1);
      setenv("CARDORA_SCRIPT", script.c_str(), 1);
      for (const char* name : {"ZEPH", "QXININI", "CARDORA_ADAPTER", "CARDORA_DATA"})
        unsetenv(name);
      execl(CARDORA_DEMO_PROGRAM, CARDORA_DEMO_PROGRAM, static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  int RunText(const std::string& text) {
    const fs::path script = dir_ / "input.script";
    std::ofstream(script) << text;
    return Run(script);
  }
  std::string Output() const {
    std::ifstream in(dir_ / "output.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path dir_;
};

TEST_F(Demo, TheTourOpensEveryWindowAndTakesAShotOfEach) {
  ASSERT_EQ(Run(fs::path(CARDORA_SOURCE_DIR) / "tools/demo/tour.script"), 0) << Output();
  const char* names[] = {
      "main",        "menu",        "buttons",          "entry_fields", "text_box",
      "combo_box",   "check_boxes", "progress_bar",     "scroll_bars",  "file_lists",
      "message_box", "error_box",   "too_many_windows", "about"};
  std::vector<Png> shots;
  for (const char* name : names) {
    Png png;
    ASSERT_TRUE(ReadPng(dir_ / (std::string(name) + ".png"), png)) << name;
    EXPECT_EQ(png.width, 640) << name;
    EXPECT_EQ(png.height, 480) << name;
    for (const Png& earlier : shots)
      EXPECT_FALSE(png == earlier) << name << " shows a window of its own";
    shots.push_back(std::move(png));
  }
  // The Controls menu opens under its title and changes nothing else: the
  // highlight moves from Demo (x 8-55) to Controls (x 56-135) and the box
  // with its shadow lies in x 56-185, y 42-158 (the bar is y 24-41, the top
  // of the full-screen main window's client area).
  const Png& main = shots[0];
  const Png& menu = shots[1];
  int changed = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * 640 + x) * 3;
      if (main.rgb[at] == menu.rgb[at] && main.rgb[at + 1] == menu.rgb[at + 1] &&
          main.rgb[at + 2] == menu.rgb[at + 2])
        continue;
      ++changed;
      const bool titles = x >= 8 && x <= 135 && y >= 25 && y <= 40;
      const bool box = x >= 56 && x <= 185 && y >= 42 && y <= 158;
      EXPECT_TRUE(titles || box) << x << ", " << y;
      if (changed > 20 && HasFailure()) return;
    }
  }
  EXPECT_GT(changed, 1000);
}

TEST_F(Demo, TheMouseOpensMovesAndClosesAWindow) {
  // Controls / Buttons by clicks; the Buttons window (96, 125)-(535, 354)
  // dragged 40 pixels right and down by its title bar, then closed by its
  // close box; Demo / Exit by clicks. The pointer goes to one place for
  // every shot.
  ASSERT_EQ(RunText("move 600 450\nshot before.png\n"
                    "click 90 32\nclick 90 50\nmove 600 450\nshot open.png\n"
                    "move 300 135\ndown\nmove 320 160\nmove 340 175\nup\n"
                    "move 600 450\nshot moved.png\n"
                    "click 148 177\nmove 600 450\nshot closed.png\n"
                    "click 30 32\nclick 40 114\n"),
            0)
      << Output();
  Png before, open, moved, closed;
  ASSERT_TRUE(ReadPng(dir_ / "before.png", before));
  ASSERT_TRUE(ReadPng(dir_ / "open.png", open));
  ASSERT_TRUE(ReadPng(dir_ / "moved.png", moved));
  ASSERT_TRUE(ReadPng(dir_ / "closed.png", closed));
  EXPECT_FALSE(open == before);
  EXPECT_FALSE(moved == open);
  // The title bar's colour at the new place, and the main window's text
  // back at the old one.
  EXPECT_EQ(std::vector<uint8_t>(moved.At(400, 170), moved.At(400, 170) + 3),
            std::vector<uint8_t>(open.At(360, 130), open.At(360, 130) + 3));
  EXPECT_EQ(closed, before) << "the screen under the window came back";
}

TEST_F(Demo, AltXTheExitEntryAndACloseRequestEndIt) {
  for (const char* script : {"key Alt+X\n", "key d\nkey x\n", "key d\nkey Up\nkey Enter\n",
                             "key c\nkey b\nkey Alt+X\n", "key c\nkey b\n", ""}) {
    EXPECT_EQ(RunText(script), 0) << script << Output();
  }
}

// Each key goes out once the window shows what the one before led to: a
// window that opens empties the keyboard queue, so keys sent ahead of a slow
// demo would be lost. What the window should show is what the demo draws
// headless after the same keys.
TEST_F(Demo, RunsInARealWindowWorkedWithKeys) {
  using platform::testing::CaptureWindow;
  using platform::testing::OnPath;
  using platform::testing::RunTool;
  using platform::testing::WaitForMappedWindow;
  using platform::testing::WaitUntil;
  for (const char* tool : {"Xvfb", "xdotool", "import", "timeout"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";
  }
  // The Buttons window open and closed again, headless; its title bar lies
  // in y 125-145, x 96-535 (away from the pointer).
  ASSERT_EQ(RunText("key c\nkey b\nshot open.png\nkey Esc\nshot closed.png\nkey Alt+X\n"), 0)
      << Output();
  Png buttons_open, buttons_closed;
  ASSERT_TRUE(ReadPng(dir_ / "open.png", buttons_open));
  ASSERT_TRUE(ReadPng(dir_ / "closed.png", buttons_closed));
  const auto same_title_bar = [](const Png& a, const Png& b) {
    if (a.width != 640 || a.height != 480 || b.width != 640 || b.height != 480) return false;
    for (int y = 125; y <= 145; ++y) {
      if (!std::equal(a.At(96, y), a.At(536, y), b.At(96, y))) return false;
    }
    return true;
  };
  ASSERT_FALSE(same_title_bar(buttons_open, buttons_closed));

  platform::testing::XServer server;
  const std::string why = server.Start("1024x768x24");
  if (!why.empty()) GTEST_SKIP() << "cannot start an X server: " << why;
  setenv("DISPLAY", server.Name().c_str(), 1);  // for the demo and for xdotool

  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir_.c_str()) != 0) _exit(126);
    const int out = open("output.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(out, 2);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("CARDORA_SCALE", "1", 1);
    setenv("CARDORA_DISPLAY", "window", 1);
    // The X libraries keep memory to the end of the process; the headless
    // runs above are the leak check of the demo's own code.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    execl(CARDORA_DEMO_PROGRAM, CARDORA_DEMO_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  // A demo the test stopped waiting for ends with it.
  struct Reaper {
    pid_t pid;
    int status = -1;
    bool ended = false;
    bool Ended() {
      ended = ended || waitpid(pid, &status, WNOHANG) == pid;
      return ended;
    }
    ~Reaper() {
      if (!Ended()) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  } demo{pid};
  const std::string id = WaitForMappedWindow(server.Name(), "--name '^Cardora'");
  ASSERT_FALSE(id.empty()) << "window not found";
  ASSERT_TRUE(RunTool("xdotool windowfocus --sync " + id));
  const std::string shot = (dir_ / "window.png").string();
  const auto shows = [&](const auto& condition) {
    return WaitUntil([&] {
      Png png;
      return CaptureWindow(server.Name(), id, shot) && ReadPng(shot, png) && condition(png);
    });
  };

  // c opens the Controls menu: its first entry, highlighted, is black from
  // x 64 to 183 in the row from y 44.
  ASSERT_TRUE(RunTool("xdotool key c"));
  EXPECT_TRUE(shows([](const Png& png) {
    return png.width == 640 && png.height == 480 && png.At(100, 50)[0] == 0 &&
           png.At(100, 50)[1] == 0 && png.At(100, 50)[2] == 0;
  })) << "the menu did not open";

  // b opens the Buttons window, Esc closes it, Alt+X ends the demo.
  ASSERT_TRUE(RunTool("xdotool key b"));
  ASSERT_TRUE(shows([&](const Png& png) { return same_title_bar(png, buttons_open); }))
      << "the Buttons window did not open";
  ASSERT_TRUE(RunTool("xdotool key Escape"));
  ASSERT_TRUE(shows([&](const Png& png) { return same_title_bar(png, buttons_closed); }))
      << "the Buttons window did not close";
  ASSERT_TRUE(RunTool("xdotool key alt+x"));
  EXPECT_TRUE(WaitUntil([&] { return demo.Ended(); })) << "the demo did not end on Alt+X";
  if (demo.ended) {
    EXPECT_TRUE(WIFEXITED(demo.status) && WEXITSTATUS(demo.status) == 0) << Output();
  }
}

}  // namespace
}  // namespace cardora::tools::demo
