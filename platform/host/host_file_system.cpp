#include "platform/host/host_file_system.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/host/dos_errors.h"

namespace cardora::platform::host {
namespace {

struct MagicName {
  unsigned long magic;
  const char* name;
};

// Names for statfs magic numbers, for file systems the mount table does not
// name (a device number it does not list, as btrfs subvolumes have).
constexpr std::array<MagicName, 20> kMagicNames = {{
    {0xEF53, "ext4"},        {0x58465342, "xfs"},   {0x9123683E, "btrfs"}, {0x01021994, "tmpfs"},
    {0x794C7630, "overlay"}, {0x4D44, "vfat"},      {0x2011BAB0, "exfat"}, {0x5346544E, "ntfs"},
    {0x65735546, "fuse"},    {0x6969, "nfs"},       {0xFF534D42, "cifs"},  {0xFE534D42, "smb3"},
    {0x517B, "smbfs"},       {0x00C36400, "ceph"},  {0x01021997, "9p"},    {0x6B414653, "afs"},
    {0x73757245, "coda"},    {0x7461636F, "ocfs2"}, {0x01161970, "gfs2"},  {0x564C, "ncpfs"},
}};

// Types whose files other machines reach: the kernel's network and cluster
// file systems, and FUSE file systems (type "fuse.NAME") that talk to a
// server.
constexpr std::array<std::string_view, 18> kNetworkTypes = {
    "nfs",  "nfs4", "cifs",  "smb3",   "smbfs", "ncpfs",  "afs",      "coda",  "9p",
    "ceph", "gfs2", "ocfs2", "lustre", "gpfs",  "beegfs", "orangefs", "pvfs2", "davfs",
};
constexpr std::array<std::string_view, 10> kNetworkFuseTypes = {
    "glusterfs", "sshfs", "s3fs",    "rclone",  "ceph-fuse",
    "ceph",      "mfs",   "juicefs", "gcsfuse", "davfs",
};

std::string NameOfMagic(unsigned long magic) {
  for (const MagicName& known : kMagicNames) {
    if (known.magic == magic) return known.name;
  }
  char text[24];
  std::snprintf(text, sizeof text, "0x%lx", magic);
  return text;
}

// The name itself, or for a name that does not exist its directory.
int16_t Examine(const std::string& path, struct stat& info, struct statfs& fs_info) {
  if (stat(path.c_str(), &info) == 0 && statfs(path.c_str(), &fs_info) == 0) return 0;
  const int first_error = errno;
  if (first_error == ENOENT) {
    std::string directory = std::filesystem::path(path).parent_path().string();
    if (directory.empty()) directory = ".";
    if (stat(directory.c_str(), &info) == 0 && statfs(directory.c_str(), &fs_info) == 0) return 0;
  }
  return DosErrorFromErrno(first_error);
}

}  // namespace

bool IsNetworkFileSystemType(std::string_view type) {
  constexpr std::string_view kFusePrefix = "fuse.";
  if (type.substr(0, kFusePrefix.size()) == kFusePrefix) {
    const std::string_view subtype = type.substr(kFusePrefix.size());
    for (std::string_view known : kNetworkFuseTypes) {
      if (subtype == known) return true;
    }
    return false;
  }
  for (std::string_view known : kNetworkTypes) {
    if (type == known) return true;
  }
  return false;
}

std::optional<std::string> MountTypeOfDevice(std::string_view mount_info, unsigned major,
                                             unsigned minor) {
  const std::string device = std::to_string(major) + ":" + std::to_string(minor);
  std::istringstream lines{std::string(mount_info)};
  std::string line;
  while (std::getline(lines, line)) {
    // mount id, parent id, major:minor, root, mount point, options, optional
    // fields up to a lone "-", then the type.
    std::istringstream fields(line);
    std::string mount_id, parent_id, numbers, field;
    if (!(fields >> mount_id >> parent_id >> numbers) || numbers != device) continue;
    while (fields >> field && field != "-") {
    }
    std::string type;
    if (field == "-" && fields >> type) return type;
  }
  return std::nullopt;
}

int16_t HostFileSystemOf(const std::string& path, HostFileSystem& file_system) {
  struct stat info {};
  struct statfs fs_info {};
  if (const int16_t status = Examine(path, info, fs_info)) return status;
  std::ifstream table("/proc/self/mountinfo");
  const std::string mount_info(std::istreambuf_iterator<char>(table), {});
  const std::string magic_name = NameOfMagic(static_cast<unsigned long>(fs_info.f_type));
  file_system.type =
      MountTypeOfDevice(mount_info, major(info.st_dev), minor(info.st_dev)).value_or(magic_name);
  // The magic number of a network file system counts whatever the table says.
  file_system.network =
      IsNetworkFileSystemType(file_system.type) || IsNetworkFileSystemType(magic_name);
  return 0;
}

}  // namespace cardora::platform::host
