// Thin POSIX file calls for the engine's file services. Every function reports
// 0 or a DOS error number (dos_errors.h); none throws. Descriptors are opened
// close-on-exec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cardora::platform::host {

// Opens path for reading and writing, creating it empty (mode 0666 less the
// umask) when it does not exist. An existing file keeps its contents.
int16_t HostOpenReadWrite(const std::string& path, int& fd);
// Creates path for reading and writing only when it does not exist yet (80,
// file exists, when it does), with exactly the permission bits mode (the
// umask is not applied).
int16_t HostCreateExclusive(const std::string& path, int mode, int& fd);
// Opens an existing path for reading only (2 when it does not exist; 5 for
// a directory, which holds no file data).
int16_t HostOpenReadOnly(const std::string& path, int& fd);
int16_t HostClose(int fd);
// Whether the open file is the one path names now (the same device and
// inode): false when path names another file or nothing.
int16_t HostSameFile(int fd, const std::string& path, bool& same);
// The permission bits of an open file (st_mode & 07777).
int16_t HostPermissions(int fd, int& mode);

// Reads up to count bytes at the current position; done is how many arrived
// (fewer at the end of the file). Interrupted calls are resumed.
int16_t HostRead(int fd, void* buffer, std::size_t count, std::size_t& done);
// Writes count bytes; done is how many were written. A full disk is not an
// error here: the call returns 0 with done < count, as a DOS write does.
int16_t HostWrite(int fd, const void* buffer, std::size_t count, std::size_t& done);
// The same at a position, without using or moving the file position
// (pread, pwrite).
int16_t HostReadAt(int fd, int64_t position, void* buffer, std::size_t count, std::size_t& done);
int16_t HostWriteAt(int fd, int64_t position, const void* buffer, std::size_t count,
                    std::size_t& done);
int16_t HostSeek(int fd, int64_t position);
int16_t HostPosition(int fd, int64_t& position);
// The file's length from its metadata; the position is not touched.
int16_t HostLength(int fd, int64_t& length);
int16_t HostTruncate(int fd, int64_t length);
// The file's data, and the metadata needed to read it back (its length),
// reach the disk (fdatasync: times are not forced).
int16_t HostSync(int fd);
// The directory that holds path ("." for a bare name) reaches the disk, so
// that files made in it or taken from it stay so after a power loss.
int16_t HostSyncDirectoryOf(const std::string& path);
int16_t HostDelete(const std::string& path);
// Gives the file at from the name to, only when no entry of that name exists
// (80 when one does); atomic where the file system allows it (a rename that
// does not replace, else a hard link and an unlink).
int16_t HostRenameNoReplace(const std::string& from, const std::string& to);
// Gives the file at from the name to, replacing what had that name, in one
// step (rename).
int16_t HostRenameReplace(const std::string& from, const std::string& to);
// A second name to for the file at from (a hard link); 80 when to exists.
int16_t HostLink(const std::string& from, const std::string& to);
// The path with its directory's symbolic links resolved (the file itself
// need not exist); path itself when its directory cannot be resolved.
std::string HostResolvedPath(const std::string& path);

// kOther: something that is neither a regular file nor a directory (a device,
// a pipe, a socket); only directory listings report it.
enum class HostEntryKind { kNone, kFile, kDirectory, kOther };
// What the name refers to, following symbolic links; kNone when it is missing
// or cannot be examined. Anything that is not a directory counts as a file.
HostEntryKind HostEntryKindOf(const std::string& path);

// Free bytes available to this user on the file system holding path (statvfs).
// A path that is not a directory is taken as a file in its directory.
int16_t HostFreeSpace(const std::string& path, int64_t& bytes);
// The same for the file system holding an open descriptor (fstatvfs).
int16_t HostFreeSpaceOfFile(int fd, int64_t& bytes);

// DOS names are case-blind. For a file the system reads: path when it exists
// as given; otherwise the one entry of the same directory whose name differs
// from the last component only in the case of ASCII letters; empty when there
// is none or more than one (an ambiguous match is not guessed). The directory
// part of path is used as given.
std::string HostFindCaseBlind(const std::string& path);

// The current directory as an absolute path, without a trailing "/" except
// for the root itself ("/").
int16_t HostCurrentDirectory(std::string& path);

// One entry of a directory listing. kind follows symbolic links: kFile is a
// regular file, kNone a link that leads nowhere.
struct HostDirectoryEntry {
  std::string name;
  HostEntryKind kind = HostEntryKind::kNone;
};

// The entries of directory in the order the system returns them, without
// "." and ".."; entries is replaced. An error leaves it empty.
int16_t HostListDirectory(const std::string& directory, std::vector<HostDirectoryEntry>& entries);

// Bytes of memory the machine has available now (physical pages not in use).
int64_t HostAvailableMemory();

// For tests only: the calls of this file that reach the kernel, so that a
// test can make the real calls fail as a failing disk would.
enum class HostCall { kOpen, kRead, kWrite, kSync, kTruncate };
// When set, asked before every such call with the call and its descriptor (-1
// for an open); a non-zero answer is an errno the call then fails with,
// without reaching the kernel (ENOSPC and EFBIG make a write short, as a full
// disk does). An empty function removes it.
void HostFaultSet(std::function<int(HostCall, int)> fault);

}  // namespace cardora::platform::host
