// Runs of the real card program for the tests: a child process in an empty
// directory of its own, on the headless display, driven by a headless script,
// with what it printed, its exit status and its screenshots kept beside that
// directory. The database it leaves is read back through the engine
// (card_file_test_support.h).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/card_file_test_support.h"
#include "platform/png_test_support.h"

namespace cardora::app::testing {

struct ProgramResult {
  int exit_status = -1;  // 128 + the signal when it was killed
  std::string out;
  std::string err;
};

// The card program, started and waited for.
class CardProgramRun {
 public:
  // `work` is the program's current directory (made when missing); the
  // script, the outputs and the shots go to `files`.
  CardProgramRun(fs::path work, fs::path files) : work_(std::move(work)), files_(std::move(files)) {
    fs::create_directories(work_);
    fs::create_directories(files_);
  }
  // A run the test did not wait for (it stopped early) is ended.
  ~CardProgramRun() {
    for (const auto& [pid, run] : running_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  CardProgramRun(const CardProgramRun&) = delete;
  CardProgramRun& operator=(const CardProgramRun&) = delete;

  const fs::path& work() const { return work_; }
  fs::path File(const std::string& name) const { return files_ / name; }
  fs::path Database() const { return work_ / std::string(kCardDatabaseName); }

  // Starts the program with the script and the environment (NAME=VALUE;
  // CARDORA_DISPLAY defaults to headless).
  pid_t Start(const std::string& script, std::vector<std::string> environment = {}) {
    ++runs_;
    WriteWholeFile(Script(), script);
    bool display_given = false;
    for (const std::string& entry : environment)
      display_given = display_given || entry.rfind("CARDORA_DISPLAY=", 0) == 0;
    if (!display_given) environment.push_back("CARDORA_DISPLAY=headless");
    environment.push_back("CARDORA_SCRIPT=" + Script().string());
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int out_fd = ::open(Out().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err_fd = ::open(Err().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int null_fd = ::open("/dev/null", O_RDONLY);
      ::dup2(null_fd, 0);
      ::dup2(out_fd, 1);
      ::dup2(err_fd, 2);
      if (::chdir(work_.c_str()) != 0) ::_exit(126);
      // The run sees only the settings the test gives it.
      for (const char* name : {"ZEPH", "QXININI", "CARDORA_ADAPTER", "CARDORA_DATA",
                               "CARDORA_PRINTER", "CARDORA_SCALE", "CARDORA_SYNC"})
        ::unsetenv(name);
      for (const std::string& entry : environment)
        ::putenv(::strdup(entry.c_str()));
      ::execl(CARDORA_PROGRAM, CARDORA_PROGRAM, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    running_[pid] = runs_;
    return pid;
  }

  // Waits for the program (killing it after `limit`) and collects its output.
  ProgramResult Finish(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(60)) {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "the card program did not end in time";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const int run = running_[pid];
    running_.erase(pid);
    ProgramResult result;
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadWholeFile(Out(run));
    result.err = ReadWholeFile(Err(run));
    return result;
  }

  ProgramResult Run(const std::string& script, std::vector<std::string> environment = {}) {
    return Finish(Start(script, std::move(environment)));
  }

 private:
  fs::path Script() const { return files_ / ("script." + std::to_string(runs_)); }
  fs::path Out(int run) const { return files_ / ("out." + std::to_string(run)); }
  fs::path Err(int run) const { return files_ / ("err." + std::to_string(run)); }
  fs::path Out() const { return Out(runs_); }
  fs::path Err() const { return Err(runs_); }

  fs::path work_;
  fs::path files_;
  int runs_ = 0;
  std::map<pid_t, int> running_;  // started and not yet waited for: run number
};

}  // namespace cardora::app::testing
