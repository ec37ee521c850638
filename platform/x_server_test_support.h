// A private X server (Xvfb) for tests of real windows, and the command-line
// tools they drive it with (xdotool, import). The server takes a display
// number of its own choosing, so that several test suites may run at once.
//
// The programs under test run beside many others on a loaded machine, and
// each step of theirs may take seconds: a test waits for the condition it
// needs (a window mapped, a screen shown, a file written) with a generous
// deadline, never for a fixed time.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace cardora::platform::testing {

inline bool OnPath(const char* program) {
  std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// How long a test waits for a condition before it gives up.
inline constexpr std::chrono::seconds kXTestDeadline{60};

// Waits until `done` holds, at most `limit`; false when it never did.
template <typename Done>
bool WaitUntil(Done done, std::chrono::seconds limit = kXTestDeadline) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Runs a command (through the shell: the test's own fixed text) with a time
// limit; true when it succeeded, with its standard output.
inline bool RunTool(const std::string& command, std::string* output = nullptr) {
  std::string full = "timeout " + std::to_string(kXTestDeadline.count()) + " " + command;
  FILE* pipe = popen(full.c_str(), "r");
  if (pipe == nullptr) return false;
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, n);
  int status = pclose(pipe);
  if (output != nullptr) *output = out;
  return status == 0;
}

// The first window on the display (":N") that xdotool finds with the
// criteria ("--pid 123", "--name '^Cardora$'") once it is mapped, as a
// decimal id; empty when none was mapped in time. A window is found by its
// name or its process as soon as it is made, but only a mapped one takes the
// focus and shows what is drawn.
inline std::string WaitForMappedWindow(const std::string& display, const std::string& criteria) {
  std::string found;
  if (!RunTool("env DISPLAY=" + display + " xdotool search --sync --onlyvisible " + criteria,
               &found)) {
    return {};
  }
  return found.substr(0, found.find('\n'));
}

// The window's pixels as a PNG file (ImageMagick's import); false when it
// could not be taken.
inline bool CaptureWindow(const std::string& display, const std::string& window,
                          const std::string& path) {
  return RunTool("env DISPLAY=" + display + " import -window " + window + " -depth 8 png:'" + path +
                 "'");
}

class XServer {
 public:
  XServer() = default;
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  // Starts Xvfb with a screen of the size given ("1600x1200x24"); empty
  // reason on success.
  std::string Start(const char* screen = "1600x1200x24") {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return "no pipe";
    pid_ = fork();
    if (pid_ < 0) return "cannot fork";
    if (pid_ == 0) {
      dup2(fds[1], 3);
      int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0) {
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
      }
      execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + kXTestDeadline;
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      char c[16];
      ssize_t got = read(fds[0], c, sizeof c);
      if (got <= 0) break;
      number.append(c, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
      number.pop_back();
    if (number.empty()) return "Xvfb did not start";
    display_ = ":" + number;
    return {};
  }
  ~XServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The display name (":N") for DISPLAY.
  const std::string& Name() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace cardora::platform::testing
