// Idle use of a program waiting for input, and the CPU time it takes per
// second of waiting: first a bare polling loop of the window back end (mouse,
// keyboard, clock, a blinking cursor), then a program waiting in Button (a
// window with three buttons, the focus on one) in the window and on the
// headless display. Opens a window on $DISPLAY, or on an Xvfb of its own when
// there is no display. Each Button wait runs in a child process of its own
// and ends with an alarm that makes a close request, as a signal would.
//
// The headless display never sleeps (it has no user to wait for: its input
// comes from scripts at once, and its clock moves only when read), so its
// figure is that of the polling loop at full speed.
//
// Usage: cardora_idle_cpu_bench [seconds [steady]]   (default 3 seconds; "steady":
// no blinking cursor)

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/display.h"
#include "platform/headless_display.h"
#include "platform/window_display.h"
#include "platform/x_server_test_support.h"
#include "ui/kernel/buttons.h"
#include "ui/kernel/configuration.h"
#include "ui/kernel/hot_areas.h"
#include "ui/kernel/kernel_state.h"
#include "ui/kernel/windows.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec / 1e6;
}

void CloseOnAlarm(int) {
  cardora::platform::NoteCloseSignal();
}

// A window with three buttons, the middle one waiting for the user until the
// alarm after `seconds`; prints the figures.
void WaitInButton(const char* back_end, double seconds) {
  using namespace cardora;
  namespace kernel = ui::kernel;
  platform::Display& display = platform::CurrentDisplay();
  display.SetMode(platform::kModeVga);
  kernel::KernelReset();
  (void)kernel::IniRead("");
  display.Graphics().Clear(6);
  display.Mouse().Reset();
  display.Mouse().Show();
  kernel::WinParams& window = kernel::Kernel().win_params;
  window.Left = 100;
  window.Top = 100;
  window.Right = 400;
  window.Bottom = 250;
  window.Title = "Waiting";
  (void)kernel::WinOpen();
  kernel::ButtonParams& button = kernel::Kernel().button_params;
  for (int x : {120, 200, 280}) {
    button.X = static_cast<int16_t>(x);
    button.Y = 180;
    button.DrawButton = kernel::kTrue;
    (void)kernel::Button("OK");
    button.RegisterArea = kernel::kTrue;
    (void)kernel::Button("OK");
  }
  (void)kernel::HotAreasCommand(kernel::kHotFindRun);
  kernel::Kernel().hot_area_block.Focus = 2;
  button.X = 200;

  signal(SIGALRM, CloseOnAlarm);
  auto start_wall = std::chrono::steady_clock::now();
  double start_cpu = CpuSeconds();
  alarm(static_cast<unsigned>(seconds + 0.5));
  const int16_t result = kernel::Button("OK");
  double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_wall).count();
  double cpu = CpuSeconds() - start_cpu;
  std::printf("waiting in Button, %s, for %.1f s: %.4f CPU seconds per wall second", back_end, wall,
              cpu / wall);
  std::printf(" (left with %d)\n", result);
  std::fflush(stdout);
  display.Shutdown();
}

// Runs `measure` in a child process; false when the child failed.
template <typename Measure>
bool InChild(Measure measure) {
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    measure();
    _exit(0);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace cardora::platform;
  double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  bool blink = !(argc > 2 && std::string(argv[2]) == "steady");
  if (seconds <= 0) seconds = 3.0;
  cardora::platform::testing::XServer xvfb;
  const char* existing = std::getenv("DISPLAY");
  if (existing == nullptr || *existing == '\0') {
    if (!xvfb.Start("1024x768x24").empty()) {
      std::fprintf(stderr, "no display and no Xvfb: nothing to measure\n");
      return 1;
    }
    setenv("DISPLAY", xvfb.Name().c_str(), 1);
  }
  setenv("CARDORA_SCALE", "1", 0);
  std::string message;
  auto window = WindowDisplay::Open(kAdapterVgaColour, message);
  if (!window) {
    std::fprintf(stderr, "cannot open the window: %s\n", message.c_str());
    return 1;
  }
  window->SetMode(kModeVga);
  window->Graphics().Clear(6);
  window->Mouse().Reset();
  window->Mouse().Show();

  // The entry field's waiting loop: mouse, key, clock; the cursor blinks every
  // 4 ticks (an XOR bar drawn and removed).
  auto start_wall = std::chrono::steady_clock::now();
  double start_cpu = CpuSeconds();
  long polls = 0;
  int32_t blink_at = window->Clock().Ticks() + 4;
  auto end = start_wall + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    window->Mouse().State();
    if (window->Keyboard().Peek() != 0) window->Keyboard().ReadCode();
    int32_t now = window->Clock().Ticks();
    if (blink && now >= blink_at) {
      window->Graphics().SetPlaneOp(PlaneOp::kXor);
      window->Graphics().FilledBox(100, 100, 101, 115, 15);
      window->Graphics().SetPlaneOp(PlaneOp::kReplace);
      blink_at = now + 4;
    }
    ++polls;
  }
  double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_wall).count();
  double cpu = CpuSeconds() - start_cpu;
  std::printf("idle waiting for %.1f s: %.4f CPU seconds per wall second, %.0f polling passes/s\n",
              wall, cpu / wall, polls / wall);
  window->Shutdown();
  window.reset();

  bool waited = InChild([&] {
    std::string why;
    auto display = WindowDisplay::Open(kAdapterVgaColour, why);
    if (!display) _exit(1);
    SetCurrentDisplay(std::move(display));
    WaitInButton("window", seconds);
  });
  waited = InChild([&] {
             SetCurrentDisplay(std::make_unique<HeadlessDisplay>());
             WaitInButton("headless", seconds);
           }) &&
           waited;
  if (!waited) std::fprintf(stderr, "a wait in Button could not be measured\n");
  return 0;
}
