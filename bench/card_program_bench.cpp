// The card program's own figures, measured on the real program as a child
// process: how long it takes from its start to the card screen waiting for
// input (headless, in an empty directory, so that the first run creates the
// card file; then on that file), and how much CPU it uses while it waits in
// the id field with the cursor blinking, in a window on an X server (Xvfb of
// its own when there is no display).
//
// Usage: cardora_card_program_bench [runs [seconds]]   (default 20 runs, 5 s)

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/x_server_test_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Starts the program in `directory` with the environment added; its output
// goes nowhere.
pid_t Start(const fs::path& directory, const std::vector<std::string>& environment) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    for (const std::string& entry : environment)
      putenv(strdup(entry.c_str()));
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, STDOUT_FILENO);
    execl(CARDORA_PROGRAM, CARDORA_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Milliseconds of one headless run with no input: it sets up, draws the card
// screen, waits for input for the first time, takes the close request that
// the empty script gives and ends.
double HeadlessRunMilliseconds(const fs::path& directory) {
  const auto start = Clock::now();
  const pid_t pid = Start(directory, {"CARDORA_DISPLAY=headless"});
  int status = 0;
  waitpid(pid, &status, 0);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// CPU seconds (user and system) a process has used, from /proc.
double CpuSecondsOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long utime = 0;
  long stime = 0;
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14) utime = std::stol(field);
    if (n == 15) stime = std::stol(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
  using cardora::platform::testing::WaitForMappedWindow;
  using cardora::platform::testing::XServer;
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const double seconds = argc > 2 ? std::max(1.0, std::atof(argv[2])) : 5.0;
  char pattern[] = "/tmp/cardora-program-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path directory = pattern;

  const double first = HeadlessRunMilliseconds(directory);
  std::vector<double> later;
  for (int n = 0; n < runs; ++n)
    later.push_back(HeadlessRunMilliseconds(directory));
  std::printf(
      "start-up to the card screen waiting, headless: first run (creates the card file) "
      "%.1f ms, later runs median %.1f ms (%d runs)\n",
      first, Median(later), runs);

  XServer xvfb;
  std::string display;
  const char* existing = std::getenv("DISPLAY");
  if (existing != nullptr && *existing != '\0') {
    display = existing;
  } else if (xvfb.Start("1024x768x24").empty()) {
    display = xvfb.Name();
  } else {
    std::fprintf(stderr, "no display and no Xvfb: the wait in a window is not measured\n");
    fs::remove_all(directory);
    return 0;
  }
  const pid_t pid =
      Start(directory, {"CARDORA_DISPLAY=window", "DISPLAY=" + display, "CARDORA_SCALE=1",
                        "SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=x11"});
  if (WaitForMappedWindow(display, "--pid " + std::to_string(pid)).empty())
    std::fprintf(stderr, "the window did not appear (xdotool is needed)\n");
  // Settled in the id field, its cursor blinking.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const double cpu_before = CpuSecondsOf(pid);
  const auto wall_before = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double cpu = CpuSecondsOf(pid) - cpu_before;
  const double wall = std::chrono::duration<double>(Clock::now() - wall_before).count();
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  std::printf(
      "waiting in the id field in a window (cursor blinking) for %.1f s: %.4f CPU seconds "
      "per wall second (%.2f%% of a core); ended by SIGTERM with status %d\n",
      wall, cpu / wall, 100 * cpu / wall, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  fs::remove_all(directory);
  return 0;
}
