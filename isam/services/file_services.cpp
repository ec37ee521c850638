/*
 * Gives callers small integer handles for host files and 16-bit status codes for the outcome. A
 * handle is kFirstHandle plus an index into the descriptor table in State(), where the names and
 * read-only flags lie in parallel arrays under the same index. A typical call checks its
 * arguments, turns the handle into a descriptor, asks the injected fault, counts and makes the
 * host call, and tells the observer once it has succeeded. Failures pass through Fail on their way
 * to the caller. Offsets are 32 bits wide and read as unsigned, so positions above 2 GB travel as
 * negative numbers.
 */
#include "isam/services/file_services.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "isam/services/service_state.h"
#include "isam/services/services.h"
#include "platform/host/host_files.h"

namespace cardora::services {

using detail::Fail;
using detail::State;

namespace detail {

// Handle 0 gets a status of its own, apart from handles that are out of range or whose entry is
// free (-1). The failure is only handed back in status; passing it to Fail is left to the caller.
int DescriptorOf(int16_t handle, int16_t& status) {
  if (handle == 0) {
    status = kStatusNoHandle;
    return -1;
  }
  const int index = handle - kFirstHandle;
  if (index < 0 || index >= kHandleTableSize || State().descriptors[index] < 0) {
    status = kStatusInvalidHandle;
    return -1;
  }
  status = 0;
  return State().descriptors[index];
}

}  // namespace detail

namespace {

// The most bytes a single read or write accepts; a larger count is refused as a bad argument, not
// split.
constexpr int32_t kMaxTransfer = 65535;

// A name the host can take: not empty and without zero bytes.
bool UsableName(std::string_view name) {
  return !name.empty() && name.find('\0') == std::string_view::npos;
}

// Values too large for a signed long are held at its maximum and not wrapped: 5,000,000,000 free
// bytes are given as 2,147,483,647.
int32_t HeldAtLong(int64_t bytes) {
  return static_cast<int32_t>(std::clamp<int64_t>(bytes, 0, std::numeric_limits<int32_t>::max()));
}

// The descriptor for a transfer of `wanted` bytes at `address`; -1 with the
// failure already recorded in `status` when the arguments or handle are bad.
int TransferDescriptor(int16_t handle, const void* address, int32_t wanted, int16_t& status) {
  // A null address is accepted when no bytes are wanted, because a write of zero bytes still has a
  // meaning in FileWrite.
  if (wanted < 0 || wanted > kMaxTransfer || (address == nullptr && wanted > 0)) {
    status = Fail(kStatusBadArgument);
    return -1;
  }
  const int fd = detail::DescriptorOf(handle, status);
  if (fd < 0) status = Fail(status);
  return fd;
}

// A finished transfer: `count` takes what was moved; fewer bytes than wanted
// is a short transfer.
int16_t TransferEnd(int16_t status, std::size_t done, int32_t wanted, int32_t& count) {
  // Set before the status is looked at, so a transfer that failed part of the way still reports
  // the bytes it moved.
  count = static_cast<int32_t>(done);
  if (status != 0) return Fail(status);
  return count < wanted ? Fail(kStatusShortTransfer) : 0;
}

// The file's position or length as the 32-bit offset callers see; -1 on
// failure.
int32_t OffsetOf(int16_t handle, int16_t (*query)(int, int64_t&)) {
  int16_t status = 0;
  const int fd = detail::DescriptorOf(handle, status);
  int64_t offset = 0;
  if (fd >= 0) {
    detail::CountCalls();
    status = query(fd, offset);
  }
  if (status != 0) {
    Fail(status);
    return -1;
  }
  // Offsets from 2 GB up come out negative: 3,000,000,000 is returned as -1,294,967,296. Casting
  // the result to uint32_t gives the offset back, which is what FileSeek and the positioned
  // transfers do with theirs.
  return static_cast<int32_t>(static_cast<uint32_t>(std::min<int64_t>(offset, 0xFFFFFFFF)));
}

// FileOpen uses this to refuse other values; the mode itself is not handed on to the host.
bool KnownSharingMode(int16_t mode) {
  return mode == 0 || mode == 16 || mode == 32 || mode == 48 || mode == 64;
}

// A fault the test seam injects into this call, or 0.
int16_t Injected(FileCall call, int16_t handle) {
  const auto& fault = State().file_fault;
  return fault ? fault(call, handle) : int16_t{0};
}

void Tell(FileEvent::Kind kind, std::string name, std::string to = {}, int64_t position = 0,
          std::string bytes = {}) {
  // Without an observer nothing is reported, so callers need not ask first unless preparing the
  // event costs an extra host call.
  const auto& observer = State().file_observer;
  if (observer) {
    observer(FileEvent{kind, std::move(name), std::move(to), position, std::move(bytes)});
  }
}

// The name is the one given when the handle was opened; a later rename does not change it. A
// handle outside the table gives an empty name.
const std::string& NameOf(int16_t handle) {
  static const std::string none;
  const int index = handle - kFirstHandle;
  return index >= 0 && index < kHandleTableSize ? State().names[index] : none;
}

// Puts a host descriptor into a free entry of the table.
int16_t TakeEntry(int fd, std::string_view name, int16_t& handle, bool read_only = false) {
  // Needs a free entry: the search result is used unchecked, so callers ask TableFull before they
  // open anything. The lowest free index is taken, which means a closed handle's number is soon
  // given out again.
  auto& descriptors = State().descriptors;
  const auto free_entry = std::find(descriptors.begin(), descriptors.end(), -1);
  *free_entry = fd;
  const auto index = free_entry - descriptors.begin();
  State().names[index] = std::string(name);
  State().read_only[index] = read_only;
  handle = static_cast<int16_t>(kFirstHandle + index);
  return 0;
}

bool TableFull() {
  const auto& descriptors = State().descriptors;
  return std::find(descriptors.begin(), descriptors.end(), -1) == descriptors.end();
}

}  // namespace

int16_t FileOpen(std::string_view name, int16_t sharing_mode, int16_t& handle) {
  if (!UsableName(name) || !KnownSharingMode(sharing_mode)) return Fail(kStatusBadArgument);
  // Checked before the host open, so that no descriptor is ever obtained without an entry to hold
  // it.
  if (TableFull()) return Fail(kStatusTableFull);
  int16_t status = Injected(FileCall::kOpen, 0);
  if (status != 0) return Fail(status);
  // The open itself does not tell whether it made the file, so this is asked beforehand, and only
  // when an observer wants to know, as it costs one more counted call.
  const bool made = State().file_observer && FileExists(name) == 0;
  int fd = -1;
  detail::CountCalls();
  status = platform::host::HostOpenReadWrite(std::string(name), fd);
  if (status != 0) return Fail(status);
  TakeEntry(fd, name, handle);
  if (made) Tell(FileEvent::kCreated, std::string(name));
  return 0;
}

int16_t FileOpenReadOnly(std::string_view name, int16_t& handle) {
  if (!UsableName(name)) return Fail(kStatusBadArgument);
  if (TableFull()) return Fail(kStatusTableFull);
  int16_t status = Injected(FileCall::kOpen, 0);
  if (status != 0) return Fail(status);
  int fd = -1;
  status = platform::host::HostOpenReadOnly(std::string(name), fd);
  if (status != 0) return Fail(status);
  // The flag is kept for FileIsReadOnly. No creation is told to the observer here, unlike in
  // FileOpen.
  return TakeEntry(fd, name, handle, true);
}

// A handle that is out of range or closed gives false, and no failure is recorded.
bool FileIsReadOnly(int16_t handle) {
  const int index = handle - kFirstHandle;
  return index >= 0 && index < kHandleTableSize && State().descriptors[index] >= 0 &&
         State().read_only[index];
}

// Sets same to whether name still leads to the file open under the handle, which a rename or
// replacement by another program can change. It is meaningful only when 0 is returned.
int16_t FileStillNamed(int16_t handle, std::string_view name, bool& same) {
  int16_t status = 0;
  const int fd = detail::DescriptorOf(handle, status);
  if (fd < 0) return Fail(status);
  if (!UsableName(name)) return Fail(kStatusBadArgument);
  status = platform::host::HostSameFile(fd, std::string(name), same);
  return status == 0 ? 0 : Fail(status);
}

int16_t FileCreateNew(std::string_view name, int16_t permissions_of, int16_t& handle) {
  if (!UsableName(name)) return Fail(kStatusBadArgument);
  if (TableFull()) return Fail(kStatusTableFull);
  // Without a template handle the new file gets the usual permissions less the process's mask:
  // with a mask of 022, 0666 becomes 0644. With a template, the permissions of that open file
  // replace this value.
  int mode = 0666;
  if (permissions_of != 0) {
    int16_t status = 0;
    const int template_fd = detail::DescriptorOf(permissions_of, status);
    if (template_fd < 0) return Fail(status);
    detail::CountCalls();
    status = platform::host::HostPermissions(template_fd, mode);
    if (status != 0) return Fail(status);
  } else {
    detail::CountCalls(2);
    // The mask can be read only by setting it, so it is set to 0 and put back at once; these are
    // the two calls counted above.
    const mode_t mask = umask(0);
    umask(mask);
    mode &= ~static_cast<int>(mask);
  }
  int16_t status = Injected(FileCall::kCreate, 0);
  if (status != 0) return Fail(status);
  int fd = -1;
  detail::CountCalls(2);  // the open and the permission bits
  status = platform::host::HostCreateExclusive(std::string(name), mode, fd);
  if (status != 0) return Fail(status);
  TakeEntry(fd, name, handle);
  Tell(FileEvent::kCreated, std::string(name));
  return 0;
}

int16_t FileClose(int16_t handle) {
  int16_t status = 0;
  const int fd = detail::DescriptorOf(handle, status);
  if (fd < 0) return Fail(status);
  // The locks are forgotten and the entry is cleared before the host close, so the handle is free
  // again even when that close reports a failure. The descriptor was fetched first because the
  // table no longer holds it afterwards.
  detail::ForgetLocksOf(handle);
  State().descriptors[handle - kFirstHandle] = -1;
  State().names[handle - kFirstHandle].clear();
  State().read_only[handle - kFirstHandle] = false;
  detail::CountCalls();
  status = platform::host::HostClose(fd);
  return status == 0 ? 0 : Fail(status);
}

void FileCloseAll() {
  for (int i = 0; i < kHandleTableSize; ++i) {
    // The status of each close is dropped, so one failure does not keep the remaining handles
    // open.
    if (State().descriptors[i] >= 0) FileClose(static_cast<int16_t>(kFirstHandle + i));
  }
}

namespace {

// A read of count bytes by host(descriptor, done), the host's read at the
// position or at the given one.
template <typename Host>
int16_t ReadBy(int16_t handle, void* address, int32_t& count, Host host) {
  const int32_t wanted = count;
  // Cleared at once, so a read refused for its arguments, its handle or an injected fault reports
  // 0 bytes.
  count = 0;
  int16_t status = 0;
  const int fd = TransferDescriptor(handle, address, wanted, status);
  if (fd < 0) return status;
  // The fault is asked only when bytes are wanted; a read of zero bytes still reaches the host.
  if (wanted > 0 && (status = Injected(FileCall::kRead, handle)) != 0) return Fail(status);
  std::size_t done = 0;
  detail::CountCalls();
  status = host(fd, done);
  return TransferEnd(status, done, wanted, count);
}

// A write of count bytes (at least one) at position by host(descriptor,
// done), told to the observer.
template <typename Host>
int16_t WriteBy(int16_t handle, int fd, int64_t position, const void* address, int32_t& count,
                Host host) {
  const int32_t wanted = count;
  int16_t status = Injected(FileCall::kWrite, handle);
  if (status != 0) return Fail(status);
  std::size_t done = 0;
  detail::CountCalls();
  status = host(fd, done);
  // Only the bytes that were moved are told, so after a short write the observer knows what the
  // file really received.
  if (status == 0 && done > 0) {
    Tell(FileEvent::kWritten, NameOf(handle), {}, position,
         std::string(static_cast<const char*>(address), done));
  }
  return TransferEnd(status, done, wanted, count);
}

}  // namespace

int16_t FileRead(int16_t handle, void* address, int32_t& count) {
  // Taken before ReadBy clears count, which the host call could otherwise no longer use. The lower
  // bound of 0 keeps a negative count from becoming a huge size; ReadBy still sees the negative
  // value and refuses it.
  const auto wanted = static_cast<std::size_t>(std::max(count, 0));
  return ReadBy(handle, address, count, [&](int fd, std::size_t& done) {
    return platform::host::HostRead(fd, address, wanted, done);
  });
}

int16_t FileReadAt(int16_t handle, int32_t position, void* address, int32_t& count) {
  const auto wanted = static_cast<std::size_t>(std::max(count, 0));
  return ReadBy(handle, address, count, [&](int fd, std::size_t& done) {
    // Read as unsigned before widening, so -2,147,483,648 means byte 2,147,483,648.
    return platform::host::HostReadAt(fd, static_cast<uint32_t>(position), address, wanted, done);
  });
}

int16_t FileWrite(int16_t handle, const void* address, int32_t& count) {
  const int32_t wanted = count;
  count = 0;
  int16_t status = 0;
  const int fd = TransferDescriptor(handle, address, wanted, status);
  if (fd < 0) return status;
  int64_t position = 0;
  // A write of zero bytes cuts or extends the file to the current position. It therefore asks for
  // the kSetLength fault and is told as a length change, not as a write.
  if (wanted == 0) {
    status = Injected(FileCall::kSetLength, handle);
    if (status == 0) {
      detail::CountCalls(2);
      status = platform::host::HostPosition(fd, position);
    }
    if (status == 0) status = platform::host::HostTruncate(fd, position);
    if (status != 0) return Fail(status);
    Tell(FileEvent::kLengthSet, NameOf(handle), {}, position);
    return 0;
  }
  // The position must be fetched before the write moves it. Only the observer needs it, so the
  // extra call is saved when there is none.
  if (State().file_observer) {
    detail::CountCalls();
    platform::host::HostPosition(fd, position);
  }
  count = wanted;
  return WriteBy(handle, fd, position, address, count, [&](int descriptor, std::size_t& done) {
    return platform::host::HostWrite(descriptor, address, static_cast<std::size_t>(wanted), done);
  });
}

int16_t FileWriteAt(int16_t handle, int32_t position, const void* address, int32_t& count) {
  const int32_t wanted = count;
  count = 0;
  int16_t status = 0;
  const int fd = TransferDescriptor(handle, address, wanted, status);
  if (fd < 0) return status;
  // Unlike FileWrite, a positioned write of zero bytes leaves the length alone and returns
  // success.
  if (wanted == 0) return 0;
  count = wanted;
  const int64_t at = static_cast<uint32_t>(position);
  return WriteBy(handle, fd, at, address, count, [&](int descriptor, std::size_t& done) {
    return platform::host::HostWriteAt(descriptor, at, address, static_cast<std::size_t>(wanted),
                                       done);
  });
}

int16_t FileSetLength(int16_t handle, int32_t length) {
  int16_t status = 0;
  const int fd = detail::DescriptorOf(handle, status);
  if (fd < 0) return Fail(status);
  status = Injected(FileCall::kSetLength, handle);
  if (status == 0) {
    detail::CountCalls();
    status = platform::host::HostTruncate(fd, static_cast<uint32_t>(length));
  }
  if (status != 0) return Fail(status);
  Tell(FileEvent::kLengthSet, NameOf(handle), {}, static_cast<uint32_t>(length));
  return 0;
}

// A non-zero status from fault takes the place of the host call, which is then not made. Handle 0
// is passed for opens, creations and calls by name. An empty function removes the fault.
void FileFaultSet(std::function<int16_t(FileCall, int16_t)> fault) {
  State().file_fault = std::move(fault);
}

// Shares its slot with FileFaultSet, so each replaces what the other installed. An empty fault is
// handled apart because the wrapper would not be empty and would throw when it called the function
// inside.
void FileWriteFaultSet(std::function<int16_t()> fault) {
  if (!fault) {
    State().file_fault = nullptr;
    return;
  }
  State().file_fault = [fault = std::move(fault)](FileCall call, int16_t) {
    return call == FileCall::kWrite ? fault() : int16_t{0};
  };
}

void FileEventObserverSet(std::function<void(const FileEvent&)> observer) {
  State().file_observer = std::move(observer);
}

int16_t FileSeek(int16_t handle, int32_t position) {
  // Handles of 0 and below count as a bad argument here, so 0 does not give kStatusNoHandle as it
  // does elsewhere.
  if (handle <= 0) return Fail(kStatusBadArgument);
  int16_t status = 0;
  const int fd = detail::DescriptorOf(handle, status);
  if (fd < 0) return Fail(status);
  detail::CountCalls();
  status = platform::host::HostSeek(fd, static_cast<uint32_t>(position));
  return status == 0 ? 0 : Fail(status);
}

int32_t FilePosition(int16_t handle) {
  return OffsetOf(handle, platform::host::HostPosition);
}

int32_t FileLength(int16_t handle) {
  return OffsetOf(handle, platform::host::HostLength);
}

// Answers -1 for yes and 0 for no. A directory, or a name the host could not take, gives 0 without
// recording a failure.
int16_t FileExists(std::string_view name) {
  if (!UsableName(name)) return 0;
  detail::CountCalls();
  return platform::host::HostEntryKindOf(std::string(name)) == platform::host::HostEntryKind::kFile
             ? -1
             : 0;
}

int16_t DirectoryExists(std::string_view name) {
  if (!UsableName(name)) return 0;
  detail::CountCalls();
  return platform::host::HostEntryKindOf(std::string(name)) ==
                 platform::host::HostEntryKind::kDirectory
             ? -1
             : 0;
}

int16_t FileCommit(int16_t handle) {
  int16_t status = 0;
  const int fd = detail::DescriptorOf(handle, status);
  if (fd < 0) return Fail(status);
  status = Injected(FileCall::kCommit, handle);
  if (status == 0) {
    detail::CountCalls();
    status = platform::host::HostSync(fd);
  }
  if (status != 0) return Fail(status);
  // Told only after the sync has succeeded, since an observer may take the file's present content
  // as being on the disk.
  Tell(FileEvent::kCommitted, NameOf(handle));
  return 0;
}

namespace {

// A call on a file by its name: the name checked, the test seam's fault
// asked, the host's call made, and the observer told of its success.
int16_t CallByName(std::string_view name, FileCall call, FileEvent::Kind told,
                   int16_t (*host)(const std::string&), int64_t calls) {
  if (!UsableName(name)) return Fail(kStatusBadArgument);
  // There is no open handle in a call by name, so the fault sees 0.
  int16_t status = Injected(call, 0);
  if (status == 0) {
    detail::CountCalls(calls);
    status = host(std::string(name));
  }
  if (status != 0) return Fail(status);
  Tell(told, std::string(name));
  return 0;
}

}  // namespace

int16_t DirectoryCommit(std::string_view name) {
  return CallByName(name, FileCall::kDirectoryCommit, FileEvent::kDirectoryCommitted,
                    platform::host::HostSyncDirectoryOf, 3);
}

int16_t FileDelete(std::string_view name) {
  return CallByName(name, FileCall::kDelete, FileEvent::kDeleted, platform::host::HostDelete, 1);
}

namespace {

// A call that gives a file another name: the names checked, the test seam's
// fault asked, the host's call made, and the observer told of its success.
int16_t CallRenaming(std::string_view from, std::string_view to, FileEvent::Kind told,
                     int16_t (*host)(const std::string&, const std::string&)) {
  if (!UsableName(from) || !UsableName(to)) return Fail(kStatusBadArgument);
  // Links ask for the same kRename fault as renames; only the event told afterwards sets them
  // apart.
  int16_t status = Injected(FileCall::kRename, 0);
  if (status == 0) {
    detail::CountCalls();
    status = host(std::string(from), std::string(to));
  }
  if (status != 0) return Fail(status);
  Tell(told, std::string(from), std::string(to));
  return 0;
}

}  // namespace

// Uses the host's rename that does not replace, where FileRenameOver uses the one that does.
int16_t FileRenameNew(std::string_view from, std::string_view to) {
  return CallRenaming(from, to, FileEvent::kRenamed, platform::host::HostRenameNoReplace);
}

int16_t FileRenameOver(std::string_view from, std::string_view to) {
  return CallRenaming(from, to, FileEvent::kRenamed, platform::host::HostRenameReplace);
}

int16_t FileLinkNew(std::string_view from, std::string_view to) {
  return CallRenaming(from, to, FileEvent::kLinked, platform::host::HostLink);
}

std::string FileResolvedName(std::string_view name) {
  detail::CountCalls();
  return platform::host::HostResolvedPath(std::string(name));
}

int32_t DiskFree(int16_t drive) {
  // Only 0 is answered, for the disk holding the current directory; other numbers give -1 without
  // recording a failure.
  if (drive != 0) return -1;
  return DiskFreeOfPath(".");
}

int32_t DiskFreeOfPath(std::string_view path) {
  // An unusable path gives -1 with nothing recorded, while a failure of the host's query also goes
  // through Fail.
  if (!UsableName(path)) return -1;
  int64_t bytes = 0;
  detail::CountCalls();
  const int16_t status = platform::host::HostFreeSpace(std::string(path), bytes);
  if (status != 0) {
    Fail(status);
    return -1;
  }
  return HeldAtLong(bytes);
}

int32_t DiskFreeOfFile(int16_t handle) {
  int16_t status = 0;
  const int fd = detail::DescriptorOf(handle, status);
  int64_t bytes = 0;
  // A bad handle skips the query and leaves its status for the shared failure branch below.
  if (fd >= 0) {
    detail::CountCalls();
    status = platform::host::HostFreeSpaceOfFile(fd, bytes);
  }
  if (status != 0) {
    Fail(status);
    return -1;
  }
  return HeldAtLong(bytes);
}

int16_t FileSystemKindOf(std::string_view name, FileSystemKind& kind) {
  if (!UsableName(name)) return Fail(kStatusBadArgument);
  if (const int16_t status = platform::host::HostFileSystemOf(std::string(name), kind)) {
    return Fail(status);
  }
  return 0;
}

}  // namespace cardora::services
