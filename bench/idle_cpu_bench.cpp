// Idle use of the window back end: a program waiting for input in the
// controls' polling loops (mouse, keyboard, clock, a blinking cursor), and the
// CPU time it takes per second of waiting. Opens a window on $DISPLAY, or on
// an Xvfb of its own when there is no display.
//
// Usage: cardora_idle_cpu_bench [seconds [steady]]   (default 3 seconds; "steady":
// no blinking cursor)

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/window_display.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec / 1e6;
}

pid_t StartXvfb(std::string& display) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 3);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDOUT_FILENO);
    dup2(devnull, STDERR_FILENO);
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (number.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
    char c[16];
    ssize_t n = read(fds[0], c, sizeof c);
    if (n <= 0) break;
    number.append(c, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
    number.pop_back();
  if (number.empty()) {
    if (pid > 0) kill(pid, SIGTERM);
    return -1;
  }
  display = ":" + number;
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace cardora::platform;
  double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  bool blink = !(argc > 2 && std::string(argv[2]) == "steady");
  if (seconds <= 0) seconds = 3.0;
  pid_t xvfb = -1;
  const char* existing = std::getenv("DISPLAY");
  if (existing == nullptr || *existing == '\0') {
    std::string display;
    xvfb = StartXvfb(display);
    if (xvfb < 0) {
      std::fprintf(stderr, "no display and no Xvfb: nothing to measure\n");
      return 1;
    }
    setenv("DISPLAY", display.c_str(), 1);
  }
  setenv("CARDORA_SCALE", "1", 0);
  std::string message;
  auto window = WindowDisplay::Open(kAdapterVgaColour, message);
  if (!window) {
    std::fprintf(stderr, "cannot open the window: %s\n", message.c_str());
    if (xvfb > 0) kill(xvfb, SIGTERM);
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
  if (xvfb > 0) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }
  return 0;
}
