/*
 * Delivers a printout either by appending it to a file or by piping it into a spawned `lp`. Print
 * chooses the way from the environment at each call, and both ways send the text through WriteAll.
 * Any failure along the way comes back as kPrinterError, though part of the text may already have
 * been written.
 */
#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

extern char** environ;

namespace cardora::platform {

namespace {

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take only part of the text, so the loop goes on with the remainder.
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

int16_t PrintToFile(const char* path, std::string_view text) {
  int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return kPrinterError;
  bool written = WriteAll(fd, text);
  // Some file systems report a failed write only on close, so its result counts too.
  if (::close(fd) != 0) written = false;
  return written ? 0 : kPrinterError;
}

int16_t PrintWithLp(std::string_view text) {
  int pipe_fds[2];
  // Close-on-exec keeps the write end out of `lp`, which would otherwise never see the end of its
  // input; the dup2 onto standard input stays open.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return kPrinterError;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char program[] = "lp";
  char* argv[] = {program, nullptr};
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, "lp", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[0]);
  if (spawned != 0) {
    ::close(pipe_fds[1]);
    return kPrinterError;
  }
  // A printer client that goes away early must not end this program.
  sigset_t pipe_signal;
  sigset_t previous;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  // With SIGPIPE blocked, writing to a client that has gone fails with EPIPE instead of ending the
  // process.
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  bool written = WriteAll(pipe_fds[1], text);
  ::close(pipe_fds[1]);
  timespec no_wait{0, 0};
  // A SIGPIPE raised by the write is still pending and must be taken here, before the old mask
  // lets it through.
  while (sigtimedwait(&pipe_signal, nullptr, &no_wait) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  int status = 0;
  // Waits even after a failed write, so that the child does not remain a zombie.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return kPrinterError;
  }
  if (!written || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return kPrinterError;
  return 0;
}

}  // namespace

int16_t PrinterPort::Print(std::string_view text) {
  const char* file = std::getenv("CARDORA_PRINTER");
  if (file != nullptr && *file != '\0') return PrintToFile(file, text);
  return PrintWithLp(text);
}

}  // namespace cardora::platform
