/*
 * Drives the numbered file handles against real files and checks each result from two sides: the
 * status, count and LastError that the calls give, and the file itself as std::filesystem or a
 * stream sees it. Files are put in place with WriteFile, which bypasses the handle table, or made
 * by opening them. The count of a transfer goes in as the wish and comes out as the number moved,
 * so the tests set it again before the next transfer. Refused calls are also checked for what they
 * leave behind: no new file, an unchanged output argument, a handle that still works.
 */
#include "isam/services/file_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "isam/services/services.h"
#include "isam/services/test_support.h"

namespace cardora::services {
namespace {

namespace fs = std::filesystem;

class FileServicesTest : public testing::ServicesTest {
 protected:
  // The stream is a temporary, so it is flushed and closed at the end of the statement and the
  // bytes can be seen by the next open. An existing file of that name is replaced.
  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(File(name), std::ios::binary) << bytes;
  }
};

TEST_F(FileServicesTest, OpeningAMissingFileCreatesItEmptyAndKeepsAnExistingOne) {
  int16_t handle = 0;
  ASSERT_EQ(FileOpen(File("new.dat"), kShareCompatibility, handle), 0);
  EXPECT_GE(handle, kFirstHandle);
  EXPECT_TRUE(fs::exists(File("new.dat")));
  EXPECT_EQ(FileLength(handle), 0);
  ASSERT_EQ(FileClose(handle), 0);

  WriteFile("old.dat", "kept");
  // Length 4 afterwards shows that opening for writing did not truncate the file; an open that did
  // would give 0.
  ASSERT_EQ(FileOpen(File("old.dat"), kShareDenyNone, handle), 0);
  EXPECT_EQ(FileLength(handle), 4);
}

TEST_F(FileServicesTest, TwentyFirstOpenFailsWithMinusTwoAndOpensNothing) {
  std::vector<int16_t> handles;
  for (int i = 0; i < kHandleTableSize; ++i) {
    int16_t handle = 0;
    ASSERT_EQ(FileOpen(File("f" + std::to_string(i)), 0, handle), 0) << i;
    handles.push_back(handle);
  }
  // Every handle distinct and non-zero.
  std::sort(handles.begin(), handles.end());
  // std::unique only finds equal neighbours, hence the sort before it. It returns the end when
  // nothing was removed.
  EXPECT_EQ(std::unique(handles.begin(), handles.end()), handles.end());
  EXPECT_GT(handles.front(), 0);

  // 12345 lies outside 5..24, so a failed open that wrote to handle would show.
  int16_t handle = 12345;
  EXPECT_EQ(FileOpen(File("twenty-first"), 0, handle), -2);
  EXPECT_EQ(handle, 12345);
  // Opening creates a missing file, so the full table has to be noticed before the host is asked.
  EXPECT_FALSE(fs::exists(File("twenty-first")));
  EXPECT_EQ(LastError(), -2);

  // A freed entry is used again.
  ASSERT_EQ(FileClose(handles[7]), 0);
  EXPECT_EQ(FileOpen(File("twenty-first"), 0, handle), 0);
  // The table was full, so the entry just closed is the only free one: index 7 of the sorted
  // handles, 5 + 7 = 12.
  EXPECT_EQ(handle, handles[7]);
}

TEST_F(FileServicesTest, ReadAtTheEndGivesMinusTwoAndCountZero) {
  WriteFile("data", "0123456789");
  const int16_t handle = Open("data");
  char buffer[16] = {};
  int32_t count = 4;
  ASSERT_EQ(FileRead(handle, buffer, count), 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  EXPECT_EQ(FilePosition(handle), 4);

  count = 10;  // only 6 left
  EXPECT_EQ(FileRead(handle, buffer, count), -2);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(std::string(buffer, 6), "456789");

  // The position now stands at 10, the end. Reading there gives the same -2 as the partial read
  // before it, so only count tells 6 bytes from none.
  count = 10;
  EXPECT_EQ(FileRead(handle, buffer, count), -2);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(LastError(), -2);
}

TEST_F(FileServicesTest, WriteSeekAndLength) {
  const int16_t handle = Open("data");
  int32_t count = 6;
  ASSERT_EQ(FileWrite(handle, "abcdef", count), 0);
  EXPECT_EQ(count, 6);
  ASSERT_EQ(FileSeek(handle, 2), 0);
  count = 2;
  ASSERT_EQ(FileWrite(handle, "XY", count), 0);
  ASSERT_EQ(FileSeek(handle, 1), 0);
  EXPECT_EQ(FileLength(handle), 6);
  EXPECT_EQ(FilePosition(handle), 1);  // the length query keeps the position
  char buffer[8] = {};
  // "XY" at 2 turned the file into "abXYef". Five bytes from 1 end exactly at the end of the file,
  // and that is still a full read with status 0.
  count = 5;
  ASSERT_EQ(FileRead(handle, buffer, count), 0);
  EXPECT_EQ(std::string(buffer, 5), "bXYef");
  ASSERT_EQ(FileCommit(handle), 0);
}

TEST_F(FileServicesTest, WritingZeroBytesSetsTheLengthToThePosition) {
  const int16_t handle = Open("data");
  int32_t count = 10;
  ASSERT_EQ(FileWrite(handle, "0123456789", count), 0);
  ASSERT_EQ(FileSeek(handle, 3), 0);
  count = 0;
  // A null address is accepted because count is 0. The position is 3, so the length drops from 10
  // to 3.
  ASSERT_EQ(FileWrite(handle, nullptr, count), 0);
  EXPECT_EQ(FileLength(handle), 3);
  // Beyond the end it extends the file (with zeros).
  ASSERT_EQ(FileSeek(handle, 4096), 0);
  count = 0;
  ASSERT_EQ(FileWrite(handle, nullptr, count), 0);
  EXPECT_EQ(FileLength(handle), 4096);
  // Asks the host by name, so the new length is proved on the file and not just through the
  // handle.
  EXPECT_EQ(fs::file_size(File("data")), 4096u);
}

TEST_F(FileServicesTest, TransfersAtAPositionLeaveTheFilePositionAlone) {
  const int16_t handle = Open("data");
  int32_t count = 6;
  ASSERT_EQ(FileWrite(handle, "abcdef", count), 0);
  ASSERT_EQ(FileSeek(handle, 1), 0);
  count = 2;
  // Bytes 3 and 4 are replaced, giving "abcXYf"; the four bytes from 2 read below are therefore
  // "cXYf".
  ASSERT_EQ(FileWriteAt(handle, 3, "XY", count), 0);
  EXPECT_EQ(count, 2);
  count = 0;
  // FileWrite with 0 bytes would set the length; at a position it must not, so the length stays 6
  // and not 100.
  ASSERT_EQ(FileWriteAt(handle, 100, nullptr, count), 0);  // no length change
  EXPECT_EQ(FileLength(handle), 6);
  char buffer[8] = {};
  count = 4;
  ASSERT_EQ(FileReadAt(handle, 2, buffer, count), 0);
  EXPECT_EQ(std::string(buffer, 4), "cXYf");
  // Still 1 from the seek, after transfers at 3, 100 and 2.
  EXPECT_EQ(FilePosition(handle), 1);

  // Beyond the end: a short read, as at the position.
  count = 8;
  EXPECT_EQ(FileReadAt(handle, 4, buffer, count), -2);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(std::string(buffer, 2), "Yf");
  count = 1;
  EXPECT_EQ(FileReadAt(0, 0, buffer, count), 106);
  EXPECT_EQ(count, 0);
  count = 65536;
  EXPECT_EQ(FileReadAt(handle, 0, buffer, count), -1);
  // A position past 2 GiB is read as unsigned, not refused.
  count = 1;
  // 0x90000000 is negative as an int32_t. The status -2 with no bytes means it was taken as an
  // offset far past the end; a refused argument would give -1.
  EXPECT_EQ(FileReadAt(handle, static_cast<int32_t>(0x90000000u), buffer, count), -2);
  EXPECT_EQ(count, 0);
}

TEST_F(FileServicesTest, EveryHostCallIsCountedAsTheSystemCallsItMakes) {
  const int16_t handle = Open("data");
  char buffer[4] = {};
  int32_t count = 0;
  // The calls are kept as lambdas so that each runs between two readings of the counter. The write
  // comes first so that the reads after it find four bytes. An assignment yields count itself, so
  // "count = 4" both resets it and passes it by reference.
  struct {
    const char* what;
    std::function<void()> call;
    int64_t calls;
  } cases[] = {
      {"a write at a position", [&] { FileWriteAt(handle, 0, "abcd", count = 4); }, 1},
      {"a read at a position", [&] { FileReadAt(handle, 0, buffer, count = 4); }, 1},
      {"a seek and a read", [&] { FileSeek(handle, 0), FileRead(handle, buffer, count = 4); }, 2},
      {"the length", [&] { FileLength(handle); }, 1},
      {"an existence test", [&] { FileExists(File("data")); }, 1},
      {"forcing the file", [&] { FileCommit(handle); }, 1},
      {"forcing its directory", [&] { DirectoryCommit(File("data")); }, 3},
      {"a bad handle (no call)", [&] { FileReadAt(0, 0, buffer, count = 4); }, 0},
  };
  for (const auto& c : cases) {
    // Only the difference counts, because opening the file has already made calls of its own.
    const int64_t before = SystemCallCount();
    c.call();
    EXPECT_EQ(SystemCallCount() - before, c.calls) << c.what;
  }
}

TEST_F(FileServicesTest, BadHandlesAndArgumentsGiveStatusesAndLastError) {
  const int16_t handle = Open("data");
  char buffer[4] = {};
  int32_t count = 1;
  // Only one handle is open, so the next number is either a free entry or past the table; both
  // give 6.
  const int16_t unused = static_cast<int16_t>(handle + 1);
  // Unlike a table of lambdas, this one makes its calls while it is being initialized, in the
  // order written; the loop only compares. Each transfer sets count anew, since a refused one
  // leaves it at 0.
  struct {
    const char* what;
    int16_t status;
    int16_t expected;
  } cases[] = {
      {"read handle 0", FileRead(0, buffer, count = 1), 106},
      {"read unused handle", FileRead(unused, buffer, count = 1), 6},
      {"read standard input", FileRead(1, buffer, count = 1), 6},
      {"write handle 0", FileWrite(0, buffer, count = 1), 106},
      {"read count above 65535", FileRead(handle, buffer, count = 65536), -1},
      {"read negative count", FileRead(handle, buffer, count = -1), -1},
      {"read into null", FileRead(handle, nullptr, count = 1), -1},
      {"seek handle 0", FileSeek(0, 0), -1},
      {"seek negative handle", FileSeek(-4, 0), -1},
      {"seek unused handle", FileSeek(unused, 0), 6},
      {"commit handle 0", FileCommit(0), 106},
      {"close handle 0", FileClose(0), 106},
      {"close unused handle", FileClose(unused), 6},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.status, c.expected) << c.what;
  // The return value is -1 for both kinds of bad handle; LastError tells them apart, 106 for
  // handle 0 and 6 for a free entry.
  EXPECT_EQ(FilePosition(0), -1);
  EXPECT_EQ(LastError(), 106);
  EXPECT_EQ(FileLength(unused), -1);
  EXPECT_EQ(LastError(), 6);
  // The real handle still works after all that.
  count = 3;
  EXPECT_EQ(FileWrite(handle, "abc", count), 0);
}

TEST_F(FileServicesTest, NamesThatCannotBeOpened) {
  int16_t handle = 0;
  EXPECT_EQ(FileOpen("", 0, handle), -1);
  // The explicit length 3 keeps the zero byte in the string; without it the string would end after
  // "a".
  EXPECT_EQ(FileOpen(std::string("a\0b", 3), 0, handle), -1);
  EXPECT_FALSE(fs::exists(File("a")));
  EXPECT_EQ(FileOpen(File("x"), 1, handle), -1);  // not a sharing mode
  // Creation makes only the last part of a path, so a missing directory gives 2. Where a plain
  // file stands in a directory's place, as with sub-file below, the status is 3.
  EXPECT_EQ(FileOpen(File("missing/dir/file"), 0, handle), 2);
  EXPECT_EQ(LastError(), 2);
  EXPECT_EQ(FileOpen(directory_.path(), 0, handle), 5);  // a directory
  fs::create_directory(File("sub"));
  WriteFile("sub-file", "x");
  EXPECT_EQ(FileOpen(File("sub-file/inner"), 0, handle), 3);
}

TEST_F(FileServicesTest, ExistsDeleteAndFreeSpace) {
  WriteFile("present", "x");
  fs::create_directory(File("folder"));
  // Here -1 means yes and 0 means no; it is not a failure status. An empty name simply does not
  // exist.
  EXPECT_EQ(FileExists(File("present")), -1);
  EXPECT_EQ(FileExists(File("folder")), 0);
  EXPECT_EQ(FileExists(File("absent")), 0);
  EXPECT_EQ(FileExists(""), 0);
  EXPECT_EQ(DirectoryExists(File("folder")), -1);
  EXPECT_EQ(DirectoryExists(File("present")), 0);

  EXPECT_EQ(FileDelete(File("present")), 0);
  EXPECT_EQ(FileExists(File("present")), 0);
  EXPECT_EQ(FileDelete(File("present")), 2);
  EXPECT_EQ(FileDelete(""), -1);

  EXPECT_GT(DiskFree(0), 0);
  EXPECT_EQ(DiskFree(1), -1);
  EXPECT_EQ(DiskFree(-1), -1);
  // The file is missing, so its directory is asked instead. In the next case that directory is
  // missing too, which leaves -1.
  EXPECT_GT(DiskFreeOfPath(File("not-yet-made")), 0);
  EXPECT_EQ(DiskFreeOfPath(File("no/such/dir/file")), -1);
  const int16_t handle = Open("data");
  EXPECT_GT(DiskFreeOfFile(handle), 0);
  EXPECT_EQ(DiskFreeOfFile(0), -1);
}

TEST_F(FileServicesTest, FileSystemKindOfAFileAndOfNamesThatCannotBeAsked) {
  // Both names lie in the same directory, so the two answers can be compared without knowing which
  // file system the tests run on.
  FileSystemKind of_directory, of_new_file;
  ASSERT_EQ(FileSystemKindOf(directory_.path(), of_directory), 0);
  ASSERT_EQ(FileSystemKindOf(File("not-yet-made"), of_new_file), 0);
  EXPECT_EQ(of_new_file.type, of_directory.type);
  EXPECT_EQ(of_new_file.network, of_directory.network);

  // Filled with a type no call would report, to show that both failing calls below leave it alone.
  FileSystemKind untouched{"before", true};
  EXPECT_EQ(FileSystemKindOf("", untouched), kStatusBadArgument);
  EXPECT_EQ(LastError(), kStatusBadArgument);
  EXPECT_EQ(FileSystemKindOf(File("no/such/dir/file"), untouched), 2);
  EXPECT_EQ(LastError(), 2);
  EXPECT_EQ(untouched.type, "before");
}

TEST_F(FileServicesTest, AReadOnlyOpenCreatesNothingAndRefusesWrites) {
  int16_t handle = 0;
  EXPECT_EQ(FileOpenReadOnly(File("missing.dat"), handle), 2);
  EXPECT_FALSE(fs::exists(File("missing.dat")));
  EXPECT_EQ(FileOpenReadOnly(directory_.path(), handle), 5);
  WriteFile("kept.dat", "kept");
  ASSERT_EQ(FileOpenReadOnly(File("kept.dat"), handle), 0);
  EXPECT_TRUE(FileIsReadOnly(handle));
  char bytes[4] = {};
  int32_t count = 4;
  EXPECT_EQ(FileRead(handle, bytes, count), 0);
  EXPECT_EQ(std::string(bytes, 4), "kept");
  count = 4;
  EXPECT_NE(FileWrite(handle, "lost", count), 0);
  EXPECT_NE(FileSetLength(handle, 0), 0);
  // A second handle on the same file, opened for writing: being read-only belongs to the handle,
  // not to the file.
  const int16_t writer = Open("kept.dat");
  EXPECT_FALSE(FileIsReadOnly(writer));
  ASSERT_EQ(FileClose(handle), 0);
  // The number was read-only a moment ago; once closed, its entry is free and the answer is false.
  EXPECT_FALSE(FileIsReadOnly(handle));
  // Reads the whole file past the handles, so a changed byte, a cut or an extension by the refused
  // calls would show.
  std::ifstream file(File("kept.dat"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "kept");
}

// A file open under a handle and the name it was opened by part when
// another file is put in its place; a second name and a replacing rename
// are what a program does to put one there.
TEST_F(FileServicesTest, AFileKnowsWhenItsNameGivesAnotherFile) {
  WriteFile("cards.dat", "old");
  const int16_t handle = Open("cards.dat");
  bool same = false;
  ASSERT_EQ(FileStillNamed(handle, File("cards.dat"), same), 0);
  EXPECT_TRUE(same);
  // The second name keeps the old file reachable after cards.dat is replaced, which the check
  // against cards.dat.bak relies on.
  EXPECT_EQ(FileLinkNew(File("cards.dat"), File("cards.dat.bak")), 0);
  EXPECT_EQ(FileLinkNew(File("cards.dat"), File("cards.dat.bak")), 80);
  WriteFile("new.dat", "new");
  ASSERT_EQ(FileRenameOver(File("new.dat"), File("cards.dat")), 0);
  EXPECT_FALSE(fs::exists(File("new.dat")));
  // The handle stays on the old file while the name now leads to the one that was new.dat.
  ASSERT_EQ(FileStillNamed(handle, File("cards.dat"), same), 0);
  EXPECT_FALSE(same);
  ASSERT_EQ(FileStillNamed(handle, File("cards.dat.bak"), same), 0);
  EXPECT_TRUE(same);
  // A name that gives no file is an answer, not an error: status 0 with same false.
  ASSERT_EQ(FileStillNamed(handle, File("gone.dat"), same), 0);
  EXPECT_FALSE(same);
  EXPECT_EQ(FileStillNamed(0, File("cards.dat"), same), 106);
  EXPECT_EQ(FileRenameOver(File("absent"), File("cards.dat")), 2);
}

TEST_F(FileServicesTest, CloseAllClosesTheTable) {
  const int16_t a = Open("a");
  const int16_t b = Open("b");
  FileCloseAll();
  // Both numbers now name free entries, so the lengths are -1 and LastError is 6.
  EXPECT_EQ(FileLength(a), -1);
  EXPECT_EQ(FileLength(b), -1);
  EXPECT_EQ(LastError(), 6);
}

}  // namespace
}  // namespace cardora::services
