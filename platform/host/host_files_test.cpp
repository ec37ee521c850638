/*
 * Runs the file calls against real files in a fresh temporary directory, made before each test and
 * removed after it. The tests cover name lookup, free space, listings, the current directory, the
 * errno table and range locks. Tests that change the current directory put it back before checking
 * results, because it belongs to the whole process and later tests rely on it.
 */
#include "platform/host/host_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/host/dos_errors.h"
#include "platform/host/host_locks.h"

namespace cardora::platform::host {
namespace {

namespace fs = std::filesystem;

// Each test gets its own object and directory, so files made by one cannot affect another.
class HostFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "cardora-host-XXXXXX").string();
    // mkdtemp fills in the X characters of the buffer itself, so the name is copied only
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override {
    // With an error code remove_all does not throw, so a failed removal cannot fail a test that
    // passed.
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }
  // The stream is a temporary, closed at the end of its statement, so the file is complete when
  // the path is returned.
  std::string Make(const std::string& name) {
    const std::string path = directory_ + "/" + name;
    std::ofstream(path) << "x";
    return path;
  }
  std::string directory_;
};

TEST_F(HostFilesTest, CaseBlindLookupFindsOnlyAUniqueMatchInTheSameDirectory) {
  Make("ZEPH.INI");
  Make("Icon.ICN");
  // These two names need a temporary directory on a case-sensitive file system; elsewhere they
  // would be one file.
  Make("twin.gif");
  Make("TWIN.gif");
  fs::create_directory(directory_ + "/Sub");
  Make("Sub/Inner.fnt");
  const std::string d = directory_ + "/";
  const struct {
    std::string asked;
    std::string found;
  } cases[] = {
      {d + "ZEPH.INI", d + "ZEPH.INI"},  // exact name first
      {d + "zeph.ini", d + "ZEPH.INI"},
      {d + "icon.icn", d + "Icon.ICN"},
      {d + "Twin.GIF", ""},              // two candidates: not guessed
      {d + "twin.gif", d + "twin.gif"},  // but the exact one is used
      {d + "missing.ini", ""},
      {d + "zeph.in", ""},  // a different name
      {d + "Sub/inner.FNT", d + "Sub/Inner.fnt"},
      {d + "sub/Inner.fnt", ""},  // the directory part is used as given
      {d, d},                     // exists as given
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HostFindCaseBlind(c.asked), c.found) << c.asked;
}

TEST_F(HostFilesTest, CaseBlindLookupOfABareNameSearchesTheCurrentDirectory) {
  Make("Settings.Ini");
  const fs::path before = fs::current_path();
  fs::current_path(directory_);
  const std::string found = HostFindCaseBlind("SETTINGS.INI");
  // Restored before the check, so a mismatch cannot leave later tests in the wrong directory.
  fs::current_path(before);
  EXPECT_EQ(found, "Settings.Ini");
}

// The first path lacks only its last component, so its directory answers; the second lacks its
// directory too and fails.
TEST_F(HostFilesTest, FreeSpaceOfAFileStillToBeMade) {
  int64_t bytes = -1;
  EXPECT_EQ(HostFreeSpace(directory_ + "/later.dat", bytes), 0);
  EXPECT_GT(bytes, 0);
  EXPECT_EQ(HostFreeSpace(directory_ + "/no/such/place", bytes), kDosFileNotFound);
}

TEST_F(HostFilesTest, ListingNamesEveryEntryWithWhatItIsThroughLinks) {
  Make("plain.txt");
  fs::create_directory(directory_ + "/sub");
  fs::create_symlink(directory_ + "/plain.txt", directory_ + "/to-file");
  fs::create_symlink(directory_ + "/sub", directory_ + "/to-dir");
  // The target is never made, so this link leads nowhere.
  fs::create_symlink(directory_ + "/gone", directory_ + "/dangling");
  ASSERT_EQ(mkfifo((directory_ + "/pipe").c_str(), 0600), 0);
  // Starts with three blank entries to show that the listing replaces the contents and does not
  // append.
  std::vector<HostDirectoryEntry> entries(3);
  ASSERT_EQ(HostListDirectory(directory_, entries), 0);
  // A map makes the comparison independent of the order in which the system returns entries.
  std::map<std::string, HostEntryKind> kinds;
  for (const HostDirectoryEntry& entry : entries)
    kinds[entry.name] = entry.kind;
  const std::map<std::string, HostEntryKind> expected = {
      {"plain.txt", HostEntryKind::kFile}, {"sub", HostEntryKind::kDirectory},
      {"to-file", HostEntryKind::kFile},   {"to-dir", HostEntryKind::kDirectory},
      {"dangling", HostEntryKind::kNone},  {"pipe", HostEntryKind::kOther},
  };
  EXPECT_EQ(kinds, expected);  // "." and ".." left out

  EXPECT_EQ(HostListDirectory(directory_ + "/missing", entries), kDosFileNotFound);
  EXPECT_TRUE(entries.empty());
}

TEST_F(HostFilesTest, CurrentDirectoryIsAbsoluteWithoutATrailingSlash) {
  const fs::path before = fs::current_path();
  std::string here, root;
  fs::current_path(directory_ + "/");
  const int16_t status = HostCurrentDirectory(here);
  fs::current_path("/");
  const int16_t root_status = HostCurrentDirectory(root);
  fs::current_path(before);
  EXPECT_EQ(status, 0);
  // The temporary directory may itself be reached through a symbolic link, while getcwd gives the
  // resolved path.
  EXPECT_EQ(here, fs::canonical(directory_).string());
  EXPECT_EQ(root_status, 0);
  EXPECT_EQ(root, "/");
}

// EACCES appears twice: 5 in general, but 33 for a range lock, where it means that another holder
// has the range. An errno without its own number, and 0 as well, gives 31.
TEST_F(HostFilesTest, ErrnoBecomesTheDosNumberTheEngineExpects) {
  const struct {
    int error;
    ErrnoContext context;
    int16_t dos;
  } cases[] = {
      {ENOENT, ErrnoContext::kGeneral, 2},     {ENOTDIR, ErrnoContext::kGeneral, 3},
      {EMFILE, ErrnoContext::kGeneral, 4},     {EACCES, ErrnoContext::kGeneral, 5},
      {EISDIR, ErrnoContext::kGeneral, 5},     {EBADF, ErrnoContext::kGeneral, 6},
      {ENOMEM, ErrnoContext::kGeneral, 8},     {EACCES, ErrnoContext::kRangeLock, 33},
      {EAGAIN, ErrnoContext::kRangeLock, 33},  {ENOLCK, ErrnoContext::kRangeLock, 36},
      {ENOSPC, ErrnoContext::kGeneral, 39},    {0, ErrnoContext::kGeneral, 31},
      {EHWPOISON, ErrnoContext::kGeneral, 31},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DosErrorFromErrno(c.error, c.context), c.dos) << c.error;
}

// Both descriptors belong to one process. Locks tied to the process would not conflict here; those
// tied to each open do.
TEST_F(HostFilesTest, OpenFileDescriptionLocksConflictBetweenTwoOpensOfOneFile) {
  ASSERT_TRUE(HostRangeLocksSupported());
  const std::string path = Make("locked");
  int first = -1;
  int second = -1;
  ASSERT_EQ(HostOpenReadWrite(path, first), 0);
  ASSERT_EQ(HostOpenReadWrite(path, second), 0);
  // Covers bytes 10 to 14, so the next request, for byte 14, meets the last one and byte 15 is
  // still free.
  EXPECT_EQ(HostLockRange(first, 10, 5), 0);
  EXPECT_EQ(HostLockRange(second, 14, 1), kDosLockViolation);
  EXPECT_EQ(HostLockRange(second, 15, 1), 0);
  // Asks for bytes 12 to 21: the overlap with its own lock is no obstacle, but byte 15 is.
  EXPECT_EQ(HostLockRange(first, 12, 10), kDosLockViolation);  // 15 is the other's
  EXPECT_EQ(HostUnlockRange(first, 10, 5), 0);
  // Succeeds only because the unlock before it released the whole range.
  EXPECT_EQ(HostLockRange(second, 10, 5), 0);
  EXPECT_EQ(HostLockRange(first, 0, 0), kDosInvalidParameter);  // never "to the end"
  HostClose(first);
  HostClose(second);
}

}  // namespace
}  // namespace cardora::platform::host
