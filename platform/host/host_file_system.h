// What kind of file system holds a file: local, or a network file system
// that programs on other machines reach too. Sharing a database file is safe
// on a network file system only with settings that let every client see the
// others' locks and writes at once, so programs warn when a file lies on one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cardora::platform::host {

struct HostFileSystem {
  // The type as the kernel's mount table names it ("ext4", "tmpfs", "nfs4",
  // "cifs", "fuse.glusterfs"); for a file system missing from the table, a
  // name for its statfs magic number ("nfs", "fuse", "0x1234abcd").
  std::string type;
  bool network = false;
};

// The file system holding path: a file or a directory, or for a name that
// does not exist (yet) its directory. 0 or the DOS number of the failure (2
// or 3 when neither the name nor its directory exists).
int16_t HostFileSystemOf(const std::string& path, HostFileSystem& file_system);

// Whether a type of the mount table is a network file system: the kernel's
// own (nfs, nfs4, cifs, smb3, ceph, 9p, afs, ...) and the FUSE ones that reach
// other machines (fuse.glusterfs, fuse.sshfs, ...).
bool IsNetworkFileSystemType(std::string_view type);

// The type of the mount of device major:minor in a text of the format of
// /proc/self/mountinfo; nothing when no line names that device.
std::optional<std::string> MountTypeOfDevice(std::string_view mount_info, unsigned major,
                                             unsigned minor);

}  // namespace cardora::platform::host
