/*
 * Wraps POSIX calls so that callers see DOS error numbers in place of errno. Opening yields a
 * descriptor that the caller owns and passes to the read, write, seek, sync and lock-free metadata
 * calls until HostClose. Reads and writes, with or without a position, share two loops, ReadAll
 * and WriteAll, which differ from one raw call by continuing after short transfers. Opens, reads,
 * writes, truncation and syncs first consult a process-wide fault hook, which can make them fail
 * without touching the kernel. Functions that work on names split off the directory part where
 * they need the directory itself.
 */
#include "platform/host/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/host/dos_errors.h"

namespace cardora::platform::host {
namespace {

// Call this before close, unlink or anything else that can overwrite errno; callers that clean up
// store the result first. The context matters because one errno can stand for different DOS
// errors.
int16_t FromErrno(ErrnoContext context = ErrnoContext::kGeneral) {
  return DosErrorFromErrno(errno, context);
}

// One hook for the whole process, replaced by HostFaultSet and asked by Injected. A function-local
// static is constructed on first use, so it is ready even during static initialization.
std::function<int(HostCall, int)>& Fault() {
  static std::function<int(HostCall, int)> fault;
  return fault;
}

// An injected failure of the call (sets errno), or 0.
int Injected(HostCall call, int fd) {
  // Without a hook errno stays untouched and the real call goes ahead.
  const auto& fault = Fault();
  if (!fault) return 0;
  const int error = fault(call, fd);
  if (error != 0) errno = error;
  return error;
}

// The directory part of a path ("." when there is none) and its last component.
void SplitPath(const std::string& path, std::string& directory, std::string& name) {
  // "data/a.dat" gives "data" and "a.dat"; "/a.dat" keeps the root and gives "/" and "a.dat". A
  // path ending in a slash gives an empty name, which callers must expect.
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) {
    directory.assign(1, '.');
    name = path;
  } else {
    directory = path.substr(0, slash == 0 ? 1 : slash);
    name = path.substr(slash + 1);
  }
}

// Folds only a to z, independent of the locale; other bytes, such as those of UTF-8 letters, must
// match exactly.
bool SameIgnoringAsciiCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size(); ++i) {
    // b ended before a; stopping here also keeps the loop from reading beyond its terminator.
    if (b[i] == '\0') return false;
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  // a is used up, so b must end here too: "zeph.in" against "ZEPH.INI" still has an "I" left and
  // does not match.
  return b[i] == '\0';
}

// f_bavail counts blocks of f_frsize bytes and leaves out those reserved for privileged users:
// 1000 blocks of 4096 bytes give 4096000. The casts come before the product so that it is computed
// in 64 bits.
int64_t FreeBytes(const struct statvfs& info) {
  return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}

}  // namespace

int16_t HostOpenReadWrite(const std::string& path, int& fd) {
  // The hook is asked once, outside the retry loop, so an injected EINTR is reported and not
  // retried.
  if (Injected(HostCall::kOpen, -1) != 0) return FromErrno();
  int opened;
  do {
    opened = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) return FromErrno();
  fd = opened;
  return 0;
}

int16_t HostOpenReadOnly(const std::string& path, int& fd) {
  if (Injected(HostCall::kOpen, -1) != 0) return FromErrno();
  int opened;
  do {
    opened = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) return FromErrno();
  struct stat info {};
  // Opening a directory with O_RDONLY succeeds, so the kind is checked afterwards on the
  // descriptor. When fstat itself fails, info is still zeroed, S_ISDIR is false and the errno of
  // fstat is kept.
  if (fstat(opened, &info) != 0 || S_ISDIR(info.st_mode)) {
    errno = S_ISDIR(info.st_mode) ? EISDIR : errno;
    // Translated before close, which may change errno.
    const int16_t status = FromErrno();
    close(opened);
    return status;
  }
  fd = opened;
  return 0;
}

int16_t HostSameFile(int fd, const std::string& path, bool& same) {
  struct stat open_file {};
  if (fstat(fd, &open_file) != 0) return FromErrno();
  struct stat named {};
  if (stat(path.c_str(), &named) != 0) {
    // A missing name or a missing directory on the way is an answer, not a failure; other errors
    // leave same unset.
    if (errno != ENOENT && errno != ENOTDIR) return FromErrno();
    same = false;
    return 0;
  }
  // Inode numbers are unique only within one device, so both must agree.
  same = open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
  return 0;
}

int16_t HostCreateExclusive(const std::string& path, int mode, int& fd) {
  if (Injected(HostCall::kOpen, -1) != 0) return FromErrno();
  int opened;
  do {
    // O_EXCL makes the check for an existing name and the creation one step, so two callers cannot
    // both succeed.
    opened = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) return FromErrno();
  // The umask took bits away; the new file gets exactly the ones asked for.
  if (fchmod(opened, static_cast<mode_t>(mode & 07777)) != 0) {
    const int16_t status = FromErrno();
    close(opened);
    // This call made the file, so it removes it again; otherwise a retry would find the name
    // taken.
    unlink(path.c_str());
    return status;
  }
  fd = opened;
  return 0;
}

int16_t HostPermissions(int fd, int& mode) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return FromErrno();
  mode = static_cast<int>(info.st_mode & 07777);
  return 0;
}

int16_t HostClose(int fd) {
  // Linux releases the descriptor even when close reports EINTR; never retry.
  if (close(fd) != 0 && errno != EINTR) return FromErrno();
  return 0;
}

namespace {

// Reads until count bytes arrived or the file ended, resuming interrupted
// calls; step(bytes, wanted, already) makes one read of wanted bytes.
template <typename Step>
int16_t ReadAll(int fd, void* buffer, std::size_t count, std::size_t& done, Step step) {
  // Set before anything can fail, so done is valid on every return, including an error after part
  // of the data arrived.
  done = 0;
  // A request for zero bytes succeeds without asking the hook or the kernel.
  if (count > 0 && Injected(HostCall::kRead, fd) != 0) return FromErrno(ErrnoContext::kRead);
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (done < count) {
    const ssize_t got = step(bytes + done, count - done, done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return FromErrno(ErrnoContext::kRead);
    }
    // Zero means the end of the file: asking for 100 bytes with 60 left gives 60, then 0, and
    // returns success with done at 60.
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return 0;
}

// Writes until count bytes are stored or the disk is full (not an error
// here: done tells), resuming interrupted calls.
template <typename Step>
int16_t WriteAll(int fd, const void* buffer, std::size_t count, std::size_t& done, Step step) {
  done = 0;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  if (count > 0 && Injected(HostCall::kWrite, fd) != 0) {
    // Treated like the real condition in the loop below: success with done at 0.
    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) return 0;
    return FromErrno(ErrnoContext::kWrite);
  }
  while (done < count) {
    const ssize_t put = step(bytes + done, count - done, done);
    if (put < 0) {
      if (errno == EINTR) continue;
      // If 6 of 10 bytes were stored before the disk filled up, the result is 0 with done at 6, so
      // callers must compare done with count.
      if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;
      return FromErrno(ErrnoContext::kWrite);
    }
    // Without this a write that makes no progress would loop forever.
    if (put == 0) break;
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

}  // namespace

int16_t HostRead(int fd, void* buffer, std::size_t count, std::size_t& done) {
  return ReadAll(fd, buffer, count, done, [fd](unsigned char* at, std::size_t wanted, std::size_t) {
    return read(fd, at, wanted);
  });
}

int16_t HostWrite(int fd, const void* buffer, std::size_t count, std::size_t& done) {
  return WriteAll(fd, buffer, count, done,
                  [fd](const unsigned char* at, std::size_t wanted, std::size_t) {
                    return write(fd, at, wanted);
                  });
}

int16_t HostReadAt(int fd, int64_t position, void* buffer, std::size_t count, std::size_t& done) {
  return ReadAll(fd, buffer, count, done,
                 [fd, position](unsigned char* at, std::size_t wanted, std::size_t already) {
                   // Each further read starts after the bytes already received: position 100 with
                   // 40 read continues at 140.
                   return pread(fd, at, wanted, static_cast<off_t>(position + already));
                 });
}

int16_t HostWriteAt(int fd, int64_t position, const void* buffer, std::size_t count,
                    std::size_t& done) {
  return WriteAll(fd, buffer, count, done,
                  [fd, position](const unsigned char* at, std::size_t wanted, std::size_t already) {
                    return pwrite(fd, at, wanted, static_cast<off_t>(position + already));
                  });
}

int16_t HostSeek(int fd, int64_t position) {
  if (lseek(fd, static_cast<off_t>(position), SEEK_SET) < 0) return FromErrno();
  return 0;
}

int16_t HostPosition(int fd, int64_t& position) {
  // Moving by 0 from the current position changes nothing and returns the offset.
  const off_t at = lseek(fd, 0, SEEK_CUR);
  if (at < 0) return FromErrno();
  position = at;
  return 0;
}

int16_t HostLength(int fd, int64_t& length) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return FromErrno();
  length = info.st_size;
  return 0;
}

int16_t HostTruncate(int fd, int64_t length) {
  // The write context is used because changing the length modifies the file, as a write does.
  if (Injected(HostCall::kTruncate, fd) != 0) return FromErrno(ErrnoContext::kWrite);
  int result;
  do {
    result = ftruncate(fd, static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  if (result != 0) return FromErrno(ErrnoContext::kWrite);
  return 0;
}

int16_t HostSync(int fd) {
  // The order matters: an injected error has set errno and skips fdatasync, which could overwrite
  // it.
  if (Injected(HostCall::kSync, fd) != 0 || fdatasync(fd) != 0) {
    return FromErrno(ErrnoContext::kWrite);
  }
  return 0;
}

int16_t HostSyncDirectoryOf(const std::string& path) {
  std::string directory, name;
  SplitPath(path, directory, name);
  int fd;
  do {
    // A directory can be opened only for reading, which is enough for fsync; O_DIRECTORY refuses
    // anything else.
    fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return FromErrno();
  int16_t status = 0;
  // Some file systems cannot force a directory (EINVAL): nothing more can be
  // done there, and the data itself was forced.
  if ((Injected(HostCall::kSync, fd) != 0 || fsync(fd) != 0) && errno != EINVAL) {
    status = FromErrno(ErrnoContext::kWrite);
  }
  close(fd);
  return status;
}

int16_t HostRenameNoReplace(const std::string& from, const std::string& to) {
  // RENAME_NOREPLACE lets the kernel check and rename in one step. A taken name is reported by the
  // next line, since only errors meaning that the flag or call is not supported lead to the
  // fallbacks.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return FromErrno();
  // No such rename here (NFS): a hard link fails just as well when the name
  // is taken.
  if (link(from.c_str(), to.c_str()) == 0) {
    // Until this runs the file has both names, so its data is reachable by at least one of them
    // throughout.
    unlink(from.c_str());
    return 0;
  }
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return FromErrno();
  // Nor hard links (FAT): the last resort is a check and a plain rename.
  struct stat info {};
  if (lstat(to.c_str(), &info) == 0) return kDosFileExists;
  if (rename(from.c_str(), to.c_str()) != 0) return FromErrno();
  return 0;
}

int16_t HostRenameReplace(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) return FromErrno();
  return 0;
}

int16_t HostLink(const std::string& from, const std::string& to) {
  // EEXIST is mapped here so that a taken name gives kDosFileExists whatever the general table
  // says.
  if (link(from.c_str(), to.c_str()) != 0) return errno == EEXIST ? kDosFileExists : FromErrno();
  return 0;
}

std::string HostResolvedPath(const std::string& path) {
  std::string directory, name;
  SplitPath(path, directory, name);
  // Only the directory is resolved, since realpath requires its argument to exist and the file may
  // not. With a null buffer realpath allocates the result, which must be freed.
  char* resolved = realpath(directory.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string full(resolved);
  free(resolved);
  // The root already ends in a slash; adding one would give "//name".
  if (full != "/") full += "/";
  return full + name;
}

int16_t HostDelete(const std::string& path) {
  if (unlink(path.c_str()) != 0) return FromErrno();
  return 0;
}

HostEntryKind HostEntryKindOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return HostEntryKind::kNone;
  return S_ISDIR(info.st_mode) ? HostEntryKind::kDirectory : HostEntryKind::kFile;
}

int16_t HostFreeSpace(const std::string& path, int64_t& bytes) {
  struct statvfs info {};
  if (statvfs(path.c_str(), &info) == 0) {
    bytes = FreeBytes(info);
    return 0;
  }
  // Kept because the second statvfs overwrites errno, and the error reported is that of the path
  // asked for.
  const int first_error = errno;
  // Only a missing name falls back, and only one level up: a path whose directory is missing too
  // fails.
  if (first_error == ENOENT) {
    std::string directory, name;
    SplitPath(path, directory, name);
    if (statvfs(directory.c_str(), &info) == 0) {
      bytes = FreeBytes(info);
      return 0;
    }
  }
  return DosErrorFromErrno(first_error);
}

int16_t HostFreeSpaceOfFile(int fd, int64_t& bytes) {
  struct statvfs info {};
  if (fstatvfs(fd, &info) != 0) return FromErrno();
  bytes = FreeBytes(info);
  return 0;
}

std::string HostFindCaseBlind(const std::string& path) {
  if (path.empty()) return {};
  struct stat info {};
  // The exact name wins, even when other entries differ from it only in case.
  if (stat(path.c_str(), &info) == 0) return path;
  std::string directory, name;
  SplitPath(path, directory, name);
  if (name.empty()) return {};
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return {};
  std::string found;
  // The whole directory is read even after a match, because a second one makes the name ambiguous.
  int matches = 0;
  while (const dirent* entry = readdir(listing)) {
    if (SameIgnoringAsciiCase(name, entry->d_name)) {
      ++matches;
      found = entry->d_name;
    }
  }
  closedir(listing);
  if (matches != 1) return {};
  const auto slash = path.rfind('/');
  // The caller's directory text is kept: "Sub/inner.FNT" gives "Sub/Inner.fnt", and a bare name
  // stays bare without "./".
  return slash == std::string::npos ? found : path.substr(0, slash + 1) + found;
}

int16_t HostCurrentDirectory(std::string& path) {
  std::string buffer(4096, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE means the buffer was too small, so it doubles from 4096; once it exceeds 1 MiB the
    // error is reported instead.
    if (errno != ERANGE || buffer.size() > (std::size_t{1} << 20)) return FromErrno();
    buffer.resize(buffer.size() * 2);
  }
  // Cuts the padding after the terminator, so that the string's size is the path's length.
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  path = buffer;
  return 0;
}

int16_t HostListDirectory(const std::string& directory, std::vector<HostDirectoryEntry>& entries) {
  entries.clear();
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return FromErrno();
  // This descriptor belongs to listing and is closed by closedir, not separately.
  const int dir_fd = dirfd(listing);
  // readdir returns null both at the end and on an error; only errno tells them apart, so it has
  // to be 0 before each call that may be the last.
  errno = 0;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    HostEntryKind kind = HostEntryKind::kNone;
    struct stat info {};
    if (entry->d_type == DT_REG) {
      kind = HostEntryKind::kFile;
    } else if (entry->d_type == DT_DIR) {
      kind = HostEntryKind::kDirectory;
    } else if (fstatat(dir_fd, entry->d_name, &info, 0) == 0) {
      kind = S_ISREG(info.st_mode)   ? HostEntryKind::kFile
             : S_ISDIR(info.st_mode) ? HostEntryKind::kDirectory
                                     : HostEntryKind::kOther;
    }
    entries.push_back({std::string(name), kind});
    // A failed fstatat on a dangling link must not look like a readdir error after the loop.
    errno = 0;
  }
  // Evaluated before closedir, which may change errno.
  const int16_t status = errno != 0 ? FromErrno() : 0;
  closedir(listing);
  if (status != 0) entries.clear();
  return status;
}

void HostFaultSet(std::function<int(HostCall, int)> fault) {
  Fault() = std::move(fault);
}

int64_t HostAvailableMemory() {
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 when it cannot tell; the result is then 0.
  if (pages <= 0 || page_size <= 0) return 0;
  // Dividing the limit checks for overflow without causing it; a product too large is reported as
  // the maximum.
  if (pages > std::numeric_limits<int64_t>::max() / page_size)
    return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(pages) * page_size;
}

}  // namespace cardora::platform::host
