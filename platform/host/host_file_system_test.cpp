/*
 * Checks how a file or device is matched to its file system type, and which types count as network
 * ones. IsNetworkFileSystemType and MountTypeOfDevice are pure functions of their arguments, so
 * tables of cases with fixed text cover them. HostFileSystemOf asks the running system instead, so
 * its test compares answers for paths in one temporary directory with each other rather than with
 * a fixed type.
 */
#include "platform/host/host_file_system.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host/dos_errors.h"

namespace cardora::platform::host {
namespace {

// A bare "fuse" or "fuse." names no FUSE program, so it counts as local; "glusterfs" without the
// "fuse." prefix does too.
TEST(HostFileSystemTest, NetworkTypesAreTheSharedOnes) {
  const struct {
    const char* type;
    bool network;
  } cases[] = {
      {"ext4", false},
      {"xfs", false},
      {"tmpfs", false},
      {"overlay", false},
      {"nfs", true},
      {"nfs4", true},
      {"nfsd", false},  // the NFS server's own control file system
      {"cifs", true},
      {"smb3", true},
      {"ceph", true},
      {"9p", true},
      {"fuse.glusterfs", true},
      {"fuse.sshfs", true},
      {"fuse", false},
      {"fuseblk", false},
      {"fuse.bindfs", false},
      {"fuse.", false},
      {"glusterfs", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsNetworkFileSystemType(c.type), c.network) << c.type;
  }
}

TEST(HostFileSystemTest, TheMountTableNamesTheTypeOfADevice) {
  // Optional fields come in any number before the "-"; a device mounted
  // twice (a bind mount) has one type; blanks in paths are escaped.
  const std::string table =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "35 22 0:52 / /mnt/a rw,relatime shared:40 master:7 - fuse.glusterfs 192.0.2.1:/cardora "
      "rw,user_id=0\n"
      "36 22 0:53 / /srv/my\\040cards rw - nfs4 server:/export rw,vers=4.2\n"
      "37 22 8:1 /home /home rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "38 22 0:54 / /broken rw no separator here\n";
  // Device 0:5 is a prefix of 0:52 in the table and must still find nothing, so device numbers
  // have to be compared whole.
  const struct {
    unsigned major, minor;
    const char* type;  // nullptr: no line names the device
  } cases[] = {
      {8, 1, "ext4"},   {0, 52, "fuse.glusterfs"}, {0, 53, "nfs4"},
      {0, 54, nullptr}, {0, 5, nullptr},           {81, 1, nullptr},
  };
  for (const auto& c : cases) {
    const auto type = MountTypeOfDevice(table, c.major, c.minor);
    if (c.type == nullptr) {
      // The message dereferences type only when the check fails, which is just when it holds a
      // value.
      EXPECT_FALSE(type.has_value()) << c.major << ":" << c.minor << " gave " << *type;
    } else {
      EXPECT_EQ(type.value_or("(none)"), c.type) << c.major << ":" << c.minor;
    }
  }
}

TEST(HostFileSystemTest, AFileANameNotMadeYetAndAMissingDirectory) {
  // mkdtemp overwrites the X characters in place, so it needs a writable buffer, and pattern then
  // holds the real name.
  std::string pattern = (std::filesystem::temp_directory_path() / "cardora-fs-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string directory = pattern;
  // The temporary stream closes at the end of this statement, so the file exists before it is
  // examined.
  std::ofstream(directory + "/cards.dat") << "x";

  HostFileSystem of_directory, of_file, of_new_name;
  ASSERT_EQ(HostFileSystemOf(directory, of_directory), 0);
  ASSERT_EQ(HostFileSystemOf(directory + "/cards.dat", of_file), 0);
  ASSERT_EQ(HostFileSystemOf(directory + "/new.dat", of_new_name), 0);
  EXPECT_FALSE(of_directory.type.empty());
  EXPECT_EQ(of_file.type, of_directory.type);
  EXPECT_EQ(of_file.network, of_directory.network);
  EXPECT_EQ(of_new_name.type, of_directory.type);

  // Preset values show that a failure leaves the type as the caller had it.
  HostFileSystem untouched{"before", true};
  EXPECT_EQ(HostFileSystemOf(directory + "/missing/new.dat", untouched), kDosFileNotFound);
  EXPECT_EQ(untouched.type, "before");

  // The type of /proc is the same on any Linux machine, so here the exact name can be checked.
  HostFileSystem proc;
  ASSERT_EQ(HostFileSystemOf("/proc/self/status", proc), 0);
  EXPECT_EQ(proc.type, "proc");
  EXPECT_FALSE(proc.network);
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace cardora::platform::host
