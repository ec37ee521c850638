/*
 * Turns each lock or unlock request into one non-waiting fcntl call on a byte range, and its
 * failure into a DOS error number. The range calls share one helper and differ only in the lock
 * type; the support probe tries the same helper on a scratch file.
 */
#include "platform/host/host_locks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/host/dos_errors.h"

namespace cardora::platform::host {
namespace {

int SetLock(int fd, short type, int64_t position, int64_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(position);
  lock.l_len = static_cast<off_t>(length);
  lock.l_pid = 0;  // required for open-file-description locks
  return fcntl(fd, F_OFD_SETLK, &lock);
}

bool ProbeRangeLocks() {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = (dir != nullptr && *dir != '\0') ? dir : "/tmp";
  pattern += "/cardora-lock-probe-XXXXXX";
  // mkostemp writes the final name into pattern, so the unlink below removes the real file while
  // the descriptor stays usable.
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return false;
  unlink(pattern.c_str());
  const bool supported = SetLock(fd, F_WRLCK, 0, 1) == 0;
  if (supported) SetLock(fd, F_UNLCK, 0, 1);
  close(fd);
  return supported;
}

}  // namespace

int16_t HostLockRange(int fd, int64_t position, int64_t length) {
  // To fcntl a length of 0 means everything from position onwards, so it is refused here.
  if (length < 1 || position < 0) return kDosInvalidParameter;
  if (SetLock(fd, F_WRLCK, position, length) == 0) return 0;
  return DosErrorFromErrno(errno, ErrnoContext::kRangeLock);
}

int16_t HostLockRangeShared(int fd, int64_t position, int64_t length) {
  if (length < 1 || position < 0) return kDosInvalidParameter;
  if (SetLock(fd, F_RDLCK, position, length) == 0) return 0;
  return DosErrorFromErrno(errno, ErrnoContext::kRangeLock);
}

int16_t HostUnlockRange(int fd, int64_t position, int64_t length) {
  if (length < 1 || position < 0) return kDosInvalidParameter;
  if (SetLock(fd, F_UNLCK, position, length) == 0) return 0;
  return DosErrorFromErrno(errno, ErrnoContext::kRangeLock);
}

bool HostRangeLocksSupported() {
  // A failure to create the temporary file is remembered as false too.
  static const bool supported = ProbeRangeLocks();
  return supported;
}

}  // namespace cardora::platform::host
