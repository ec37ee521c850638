#include "isam/services/services.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "isam/services/test_support.h"

namespace cardora::services {
namespace {

TEST(TrimNameTest, CutsTo128AndDropsTrailingBlanksAndZeros) {
  const struct {
    std::string text;
    std::string trimmed;
  } cases[] = {
      {"", ""},
      {"name", "name"},
      {"name   ", "name"},
      {std::string("name\0\0 \0", 8), "name"},
      {"  inner blanks  kept ", "  inner blanks  kept"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {std::string(200, 'x'), std::string(128, 'x')},
      // Cut first, then trimmed: the blanks at 126..127 go too.
      {std::string(126, 'x') + "  yy", std::string(126, 'x')},
      {std::string(300, ' '), ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TrimName(c.text), c.trimmed) << c.text.size();
}

TEST(TickCountTest, HostClockIsWithinTheDayAndASourceReplacesIt) {
  ServiceReset();
  const int32_t now = TickCount();
  EXPECT_GE(now, 0);
  EXPECT_LT(now, kTicksPerDay);
  TickSourceSet([] { return 1572479; });
  EXPECT_EQ(TickCount(), 1572479);
  TickSourceSet(nullptr);
  EXPECT_LT(TickCount(), kTicksPerDay);
  ServiceReset();
}

TEST(LastErrorTest, KeepsTheMostRecentFailureOnly) {
  ServiceReset();
  EXPECT_EQ(LastError(), 0);
  testing::TemporaryDirectory directory;
  int16_t handle = 0;
  EXPECT_EQ(FileOpen(directory.File("no/such/file"), 0, handle), 2);
  EXPECT_EQ(LastError(), 2);
  ASSERT_EQ(FileOpen(directory.File("file"), 0, handle), 0);
  EXPECT_EQ(LastError(), 2);  // a success leaves it
  EXPECT_EQ(FileSeek(0, 0), -1);
  EXPECT_EQ(LastError(), -1);
  ServiceReset();
  EXPECT_EQ(LastError(), 0);
}

// The clean-up at program end releases the locks itself: here a process
// that shares the open file (made by fork) outlives the program, so the
// kernel alone would keep the range locked.
TEST(ServiceInitTest, ProgramEndReleasesItsLocks) {
  ServiceReset();
  testing::TemporaryDirectory directory;
  const std::string path = directory.File("shared.dat");
  int keep_alive[2];
  ASSERT_EQ(pipe(keep_alive), 0);
  const pid_t child = fork();
  if (child == 0) {
    ServiceInit();
    int16_t handle = 0;
    int32_t size = 4000;
    int16_t kind = kMemoryAny;
    if (FileOpen(path, kShareDenyNone, handle) != 0 || RangeLock(handle, 0, 100) != 0 ||
        MemAlloc(size, kind) == 0)
      _exit(3);
    if (fork() == 0) {  // holds the open file until the test lets go
      close(keep_alive[1]);
      char byte;
      while (read(keep_alive[0], &byte, 1) > 0) {
      }
      _exit(0);
    }
    std::exit(0);  // no explicit clean-up
  }
  ASSERT_GT(child, 0);
  close(keep_alive[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(testing::OtherProgramLock(path, 0, 100), 0);
  close(keep_alive[1]);
  ServiceReset();
}

}  // namespace
}  // namespace cardora::services
