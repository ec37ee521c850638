#include "isam/services/file_services.h"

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

constexpr int32_t kMaxTransfer = 65535;

// A name the host can take: not empty and without zero bytes.
bool UsableName(std::string_view name) {
  return !name.empty() && name.find('\0') == std::string_view::npos;
}

int32_t HeldAtLong(int64_t bytes) {
  return static_cast<int32_t>(std::clamp<int64_t>(bytes, 0, std::numeric_limits<int32_t>::max()));
}

// The descriptor for a transfer of `wanted` bytes at `address`; -1 with the
// failure already recorded in `status` when the arguments or handle are bad.
int TransferDescriptor(int16_t handle, const void* address, int32_t wanted, int16_t& status) {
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
  if (fd >= 0) status = query(fd, offset);
  if (status != 0) {
    Fail(status);
    return -1;
  }
  return static_cast<int32_t>(static_cast<uint32_t>(std::min<int64_t>(offset, 0xFFFFFFFF)));
}

bool KnownSharingMode(int16_t mode) {
  return mode == 0 || mode == 16 || mode == 32 || mode == 48 || mode == 64;
}

}  // namespace

int16_t FileOpen(std::string_view name, int16_t sharing_mode, int16_t& handle) {
  if (!UsableName(name) || !KnownSharingMode(sharing_mode)) return Fail(kStatusBadArgument);
  auto& descriptors = State().descriptors;
  const auto free_entry = std::find(descriptors.begin(), descriptors.end(), -1);
  if (free_entry == descriptors.end()) return Fail(kStatusTableFull);
  int fd = -1;
  const int16_t status = platform::host::HostOpenReadWrite(std::string(name), fd);
  if (status != 0) return Fail(status);
  *free_entry = fd;
  handle = static_cast<int16_t>(kFirstHandle + (free_entry - descriptors.begin()));
  return 0;
}

int16_t FileClose(int16_t handle) {
  int16_t status = 0;
  const int fd = detail::DescriptorOf(handle, status);
  if (fd < 0) return Fail(status);
  detail::ForgetLocksOf(handle);
  State().descriptors[handle - kFirstHandle] = -1;
  status = platform::host::HostClose(fd);
  return status == 0 ? 0 : Fail(status);
}

void FileCloseAll() {
  for (int i = 0; i < kHandleTableSize; ++i) {
    if (State().descriptors[i] >= 0) FileClose(static_cast<int16_t>(kFirstHandle + i));
  }
}

int16_t FileRead(int16_t handle, void* address, int32_t& count) {
  const int32_t wanted = count;
  count = 0;
  int16_t status = 0;
  const int fd = TransferDescriptor(handle, address, wanted, status);
  if (fd < 0) return status;
  std::size_t done = 0;
  status = platform::host::HostRead(fd, address, static_cast<std::size_t>(wanted), done);
  return TransferEnd(status, done, wanted, count);
}

int16_t FileWrite(int16_t handle, const void* address, int32_t& count) {
  const int32_t wanted = count;
  count = 0;
  int16_t status = 0;
  const int fd = TransferDescriptor(handle, address, wanted, status);
  if (fd < 0) return status;
  if (wanted == 0) {
    int64_t position = 0;
    status = platform::host::HostPosition(fd, position);
    if (status == 0) status = platform::host::HostTruncate(fd, position);
    return status == 0 ? 0 : Fail(status);
  }
  if (detail::State().write_fault) {
    status = detail::State().write_fault();
    if (status != 0) return Fail(status);
  }
  std::size_t done = 0;
  status = platform::host::HostWrite(fd, address, static_cast<std::size_t>(wanted), done);
  return TransferEnd(status, done, wanted, count);
}

void FileWriteFaultSet(std::function<int16_t()> fault) {
  detail::State().write_fault = std::move(fault);
}

int16_t FileSeek(int16_t handle, int32_t position) {
  if (handle <= 0) return Fail(kStatusBadArgument);
  int16_t status = 0;
  const int fd = detail::DescriptorOf(handle, status);
  if (fd < 0) return Fail(status);
  status = platform::host::HostSeek(fd, static_cast<uint32_t>(position));
  return status == 0 ? 0 : Fail(status);
}

int32_t FilePosition(int16_t handle) {
  return OffsetOf(handle, platform::host::HostPosition);
}

int32_t FileLength(int16_t handle) {
  return OffsetOf(handle, platform::host::HostLength);
}

int16_t FileExists(std::string_view name) {
  if (!UsableName(name)) return 0;
  return platform::host::HostEntryKindOf(std::string(name)) == platform::host::HostEntryKind::kFile
             ? -1
             : 0;
}

int16_t DirectoryExists(std::string_view name) {
  if (!UsableName(name)) return 0;
  return platform::host::HostEntryKindOf(std::string(name)) ==
                 platform::host::HostEntryKind::kDirectory
             ? -1
             : 0;
}

int16_t FileCommit(int16_t handle) {
  int16_t status = 0;
  const int fd = detail::DescriptorOf(handle, status);
  if (fd < 0) return Fail(status);
  status = platform::host::HostSync(fd);
  return status == 0 ? 0 : Fail(status);
}

int16_t FileDelete(std::string_view name) {
  if (!UsableName(name)) return Fail(kStatusBadArgument);
  const int16_t status = platform::host::HostDelete(std::string(name));
  return status == 0 ? 0 : Fail(status);
}

int32_t DiskFree(int16_t drive) {
  if (drive != 0) return -1;
  return DiskFreeOfPath(".");
}

int32_t DiskFreeOfPath(std::string_view path) {
  if (!UsableName(path)) return -1;
  int64_t bytes = 0;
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
  if (fd >= 0) status = platform::host::HostFreeSpaceOfFile(fd, bytes);
  if (status != 0) {
    Fail(status);
    return -1;
  }
  return HeldAtLong(bytes);
}

}  // namespace cardora::services
