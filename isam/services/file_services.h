// Numbered file handles over the host's files.
//
// Handles are DOS-style 16-bit numbers: the handle table has 20 entries and
// entry i (0..19) hands out handle 5 + i, so the handles are 5..24 (DOS gives
// 0..4 to the standard devices) and 0 never names a file. A handle is not the
// host's file descriptor; a number outside the table, or a free entry, gives
// 6 (invalid handle), and 0 gives 106 (FileSeek: -1 for 0 or below).
//
// Positions and lengths are 32-bit; the bits are read as an unsigned offset,
// so files up to 4 GiB - 1 are reachable. Names are host paths ("/"
// separated); a name holding a zero byte is a bad argument (-1).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/host/host_file_system.h"

namespace cardora::services {

inline constexpr int kHandleTableSize = 20;
inline constexpr int16_t kFirstHandle = 5;
// Sharing modes of FileOpen: compatibility mode, and "others may read and
// write" (the engine passes it whenever the lock mode is not 0).
inline constexpr int16_t kShareCompatibility = 0;
inline constexpr int16_t kShareDenyNone = 64;

// Opens name for reading and writing, creating it empty when it does not
// exist. sharing_mode is one of the DOS modes 0, 16, 32, 48 or 64 (-1 for any
// other); the host has no mandatory sharing, so it is checked but does not
// change the open. -1 for an empty name; -2 when the table is full (nothing
// is opened or created then); otherwise 0 or the DOS error of the open.
// handle is set only on success.
int16_t FileOpen(std::string_view name, int16_t sharing_mode, int16_t& handle);
// Opens an existing file for reading only: nothing is created, and the file
// need not be writable (2 when it does not exist, 5 for a directory). Range
// locks on such a handle are shared (range_locks.h); writes fail. -1 for an
// empty name; -2 when the table is full.
int16_t FileOpenReadOnly(std::string_view name, int16_t& handle);
// Whether the handle was opened with FileOpenReadOnly (false for a handle
// not in the table).
bool FileIsReadOnly(int16_t handle);
// Whether the file open under handle is still the one name gives (the same
// device and inode): same is false when the name now gives another file (one
// put in its place) or none. 0 or the DOS error.
int16_t FileStillNamed(int16_t handle, std::string_view name, bool& same);
// Creates name, empty, for reading and writing, only when it does not exist
// yet: 80 (file exists) when it does. It gets the permission bits of the file
// open under permissions_of (0: the usual ones, less the umask). -1 for an
// empty name; -2 when the table is full.
int16_t FileCreateNew(std::string_view name, int16_t permissions_of, int16_t& handle);

// Closes a handle of the table; the lock table's entries of that handle are
// given back to the kernel and dropped first, so that no other process that
// shares the open file keeps them. A handle not in the
// table is left alone (6; 106 for 0).
int16_t FileClose(int16_t handle);
// Closes every handle of the table.
void FileCloseAll();

// Reads count bytes (0..65535) at the current position into address.
// 0 when all arrived; -2 when fewer did (at the end of the file); count is set
// to the number read. A count outside 0..65535 or a null address with a
// non-zero count: -1, count 0.
int16_t FileRead(int16_t handle, void* address, int32_t& count);
// Writes count bytes (0..65535) from address, as FileRead; -2 with the number
// written when the disk is full. Writing 0 bytes sets the file's length to
// the current position (shortens or extends it).
int16_t FileWrite(int16_t handle, const void* address, int32_t& count);

// The same at a position (read as unsigned 32-bit), without using or moving
// the file's current position, in one call; writing 0 bytes does nothing.
int16_t FileReadAt(int16_t handle, int32_t position, void* address, int32_t& count);
int16_t FileWriteAt(int16_t handle, int32_t position, const void* address, int32_t& count);

// ---------------------------------------------------------------------------
// Seams for tests: failing calls, and what reaches the disk.

// The calls a fault may fail.
enum class FileCall {
  kOpen,             // FileOpen
  kCreate,           // FileCreateNew
  kRead,             // FileRead and FileReadAt of one byte or more
  kWrite,            // FileWrite and FileWriteAt of one byte or more
  kSetLength,        // FileSetLength, and FileWrite of 0 bytes
  kCommit,           // FileCommit
  kDirectoryCommit,  // DirectoryCommit
  kDelete,           // FileDelete
  kRename,           // FileRenameNew, FileRenameOver, FileLinkNew
};
// When a fault is set, it is asked before every such call (with the handle,
// 0 for the calls by name); a non-zero answer fails the call with that status
// and nothing is done (so a test can make the n-th call fail and see what a
// failure half-way through an operation leaves behind). An empty function
// removes it; ServiceReset does too.
void FileFaultSet(std::function<int16_t(FileCall, int16_t)> fault);
// The same for FileWrite alone.
void FileWriteFaultSet(std::function<int16_t()> fault);

// What reaches the disk, for a recorder that models a power loss: told after
// every successful FileWrite and FileWriteAt (the file's name, where and what), FileSetLength
// (and FileWrite of 0 bytes), FileCommit (the file's name), DirectoryCommit
// (the name given), FileOpen or FileCreateNew that made a file, FileDelete,
// FileRenameNew and FileRenameOver (both names) and FileLinkNew (both names). An empty function
// removes it.
struct FileEvent {
  enum Kind {
    kWritten,
    kLengthSet,
    kCommitted,
    kDirectoryCommitted,
    kCreated,
    kDeleted,
    kRenamed,
    kLinked  // a second name, FileLinkNew
  };
  Kind kind;
  std::string name;
  std::string to;        // kRenamed and kLinked only
  int64_t position = 0;  // kWritten: where; kLengthSet: the new length
  std::string bytes;     // kWritten: what
};
void FileEventObserverSet(std::function<void(const FileEvent&)> observer);

// Sets the file's length (shortens it, or extends it with zero bytes); the
// position is kept.
int16_t FileSetLength(int16_t handle, int32_t length);

// Moves to position (from the start). Handle 0 or below: -1.
int16_t FileSeek(int16_t handle, int32_t position);
// The current position; -1 (and LastError set) for a bad handle.
int32_t FilePosition(int16_t handle);
// The length in bytes (the position is kept); -1 for a bad handle. Lengths
// beyond 4 GiB - 1 are reported as 4 GiB - 1 (0xFFFFFFFF = -1 as well).
int32_t FileLength(int16_t handle);

// -1 when a file (anything but a directory) of that name exists, else 0.
int16_t FileExists(std::string_view name);
// The variant for directories: -1 when a directory of that name exists.
int16_t DirectoryExists(std::string_view name);

// All data written so far reaches the disk with the file's metadata.
int16_t FileCommit(int16_t handle);
// The directory that holds name reaches the disk: files made in it or
// deleted from it since stay so after a power loss.
int16_t DirectoryCommit(std::string_view name);
// Deletes the file: 0 or the DOS error (2 when it does not exist).
int16_t FileDelete(std::string_view name);
// Gives the file from the name to, only when nothing of that name exists (80
// when something does); in one step where the file system allows it.
int16_t FileRenameNew(std::string_view from, std::string_view to);
// Gives the file from the name to in one step, replacing a file of that name.
int16_t FileRenameOver(std::string_view from, std::string_view to);
// Gives the file from a second name to (a hard link), only when nothing of
// that name exists (80 when something does).
int16_t FileLinkNew(std::string_view from, std::string_view to);
// The name with the symbolic links of its directory resolved, so that files
// named after a file are found beside the file itself (the name as given when
// its directory cannot be resolved).
std::string FileResolvedName(std::string_view name);

// Free bytes on a drive: 0 the current one (the current directory's file
// system); there are no drive letters, so 1 (A:) and up, and negative values,
// give -1. Held at 2147483647.
int32_t DiskFree(int16_t drive);
// Free bytes on the file system holding path (a file or a directory; for a
// file that does not exist yet, its directory); -1 when it cannot be asked.
int32_t DiskFreeOfPath(std::string_view path);
// Free bytes on the file system holding an open handle's file; -1 for a bad
// handle.
int32_t DiskFreeOfFile(int16_t handle);

// The kind of file system a file lies on: its type as the kernel names it
// ("ext4", "nfs4", "cifs", "fuse.glusterfs") and whether it is a network file
// system, which programs on other machines reach too.
using FileSystemKind = platform::host::HostFileSystem;
// The file system holding name (a file or a directory; for a name not made
// yet, its directory): 0; -1 for an empty name; otherwise the DOS error (2 or
// 3 when neither the name nor its directory exists), and kind is left alone.
int16_t FileSystemKindOf(std::string_view name, FileSystemKind& kind);

}  // namespace cardora::services
