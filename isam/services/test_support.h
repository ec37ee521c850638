// Helpers for the service layer's tests: a private temporary directory and
// "another program" as a real child process that opens the file itself.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "isam/services/lock_wait.h"
#include "isam/services/services.h"
#include "platform/host/second_client_test_support.h"

namespace cardora::services::testing {

// A directory of its own for one test, removed with everything in it.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cardora-svc-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The tests across two clients of a network file system.
using platform::host::testing::AcrossTwoClients;
using platform::host::testing::SecondClientPath;

// Every test starts from a layer that was never started.
class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServiceReset();
    ASSERT_FALSE(directory_.path().empty());
  }
  void TearDown() override { ServiceReset(); }

  std::string File(const std::string& name) const { return directory_.File(name); }

  // Opens (creating) a file of the test directory; fails the test otherwise.
  int16_t Open(const std::string& name) {
    int16_t handle = 0;
    EXPECT_EQ(FileOpen(File(name), kShareDenyNone, handle), 0);
    return handle;
  }

  TemporaryDirectory directory_;
};

// Runs body in a child process (another program: it opens its files itself)
// and returns the 16-bit value body returned; -32768 when the child died.
inline int16_t RunInOtherProcess(const std::function<int16_t()>& body) {
  int channel[2];
  if (pipe(channel) != 0) return -32768;
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const int16_t result = body();
    (void)!write(channel[1], &result, sizeof result);
    _exit(0);
  }
  close(channel[1]);
  int16_t result = -32768;
  if (child < 0 || read(channel[0], &result, sizeof result) != sizeof result) result = -32768;
  close(channel[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return result;
}

// Another program's attempt to lock a range of the file at path, at once.
// A range it gets it lets go of before it ends: a network file system drops
// the locks of a program that has ended only a moment later.
inline int16_t OtherProgramLock(const std::string& path, int32_t position, int32_t length) {
  return RunInOtherProcess([&] {
    int16_t handle = 0;
    const int16_t opened = FileOpen(SecondClientPath(path), kShareDenyNone, handle);
    if (opened != 0) return opened;
    const int16_t locked = RangeLock(handle, position, length);
    if (locked == 0) RangeUnlock(handle, position, length);
    return locked;
  });
}

// What another program sees of bytes [from, from + count) of the file at
// path: 'X' for a byte it cannot lock, '.' for one it can.
inline std::string LockedBytesSeenByOther(const std::string& path, int32_t from, int32_t count) {
  int channel[2];
  if (pipe(channel) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::string seen(static_cast<std::size_t>(count), '?');
    int16_t handle = 0;
    if (FileOpen(SecondClientPath(path), kShareDenyNone, handle) == 0) {
      for (int32_t i = 0; i < count; ++i) {
        const int16_t status = RangeLock(handle, from + i, 1);
        seen[static_cast<std::size_t>(i)] = status == 0 ? '.' : (status == 33 ? 'X' : '!');
        if (status == 0) RangeUnlock(handle, from + i, 1);
      }
    }
    (void)!write(channel[1], seen.data(), seen.size());
    _exit(0);
  }
  close(channel[1]);
  std::string seen(static_cast<std::size_t>(count), '\0');
  std::size_t got = 0;
  while (child > 0 && got < seen.size()) {
    const ssize_t n = read(channel[0], seen.data() + got, seen.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(channel[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return got == seen.size() ? seen : "child failed";
}

// Another program that locks a range and holds it until told to let go,
// either by unlocking (and then waiting to be told to exit) or by exiting.
class OtherProgramHolding {
 public:
  OtherProgramHolding(const std::string& path, int32_t position, int32_t length) {
    // An order to a holder that has already gone must not end the test.
    signal(SIGPIPE, SIG_IGN);
    int to_child[2];
    int to_parent[2];
    if (pipe(to_child) != 0 || pipe(to_parent) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(to_child[1]);
      close(to_parent[0]);
      int16_t handle = 0;
      int16_t status = FileOpen(SecondClientPath(path), kShareDenyNone, handle);
      if (status == 0) status = RangeLock(handle, position, length);
      (void)!write(to_parent[1], &status, sizeof status);
      char order = 0;
      while (read(to_child[0], &order, 1) == 1) {
        if (order == 'u') {
          status = RangeUnlock(handle, position, length);
          (void)!write(to_parent[1], &status, sizeof status);
        } else {
          break;  // 'x': exit without unlocking, the kernel lets go
        }
      }
      _exit(0);
    }
    close(to_child[0]);
    close(to_parent[1]);
    orders_ = to_child[1];
    answers_ = to_parent[0];
    if (child_ > 0 && read(answers_, &lock_status_, sizeof lock_status_) != sizeof lock_status_)
      lock_status_ = -32768;
  }
  ~OtherProgramHolding() { Exit(); }
  OtherProgramHolding(const OtherProgramHolding&) = delete;
  OtherProgramHolding& operator=(const OtherProgramHolding&) = delete;

  // The holder's own RangeLock result (0 when it holds the range).
  int16_t lock_status() const { return lock_status_; }

  // Sends the order after about delay_ms, without waiting (from a timer
  // child), so that the caller can be in a lock wait meanwhile.
  void UnlockAfter(int delay_ms) { OrderAfter('u', delay_ms); }
  void ExitAfter(int delay_ms) { OrderAfter('x', delay_ms); }

  // Ends the holder now and waits until it is gone.
  void Exit() {
    if (child_ <= 0) return;
    const char order = 'x';
    (void)!write(orders_, &order, 1);
    close(orders_);
    close(answers_);
    waitpid(child_, nullptr, 0);
    if (timer_ > 0) waitpid(timer_, nullptr, 0);
    child_ = -1;
  }

 private:
  void OrderAfter(char order, int delay_ms) {
    timer_ = fork();
    if (timer_ == 0) {
      usleep(static_cast<useconds_t>(delay_ms) * 1000);
      (void)!write(orders_, &order, 1);
      _exit(0);
    }
  }

  pid_t child_ = -1;
  pid_t timer_ = -1;
  int orders_ = -1;
  int answers_ = -1;
  int16_t lock_status_ = -32768;
};

// A lock on bytes of the file taken directly in the kernel through an open
// file description of its own: to the services it is another program.
class KernelLockHolder {
 public:
  KernelLockHolder(const std::string& path, off_t position, off_t length) {
    fd_ = open(SecondClientPath(path).c_str(), O_RDWR | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = position;
    lock.l_len = length;
    locked_ = fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &lock) == 0;
  }
  ~KernelLockHolder() {
    if (fd_ >= 0) close(fd_);
  }
  KernelLockHolder(const KernelLockHolder&) = delete;
  KernelLockHolder& operator=(const KernelLockHolder&) = delete;
  bool locked() const { return locked_; }
  void Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool locked_ = false;
};

}  // namespace cardora::services::testing
