#include "isam/services/range_locks.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "isam/services/file_services.h"
#include "isam/services/services.h"
#include "isam/services/test_support.h"

namespace cardora::services {
namespace {

using testing::KernelLockHolder;
using testing::LockedBytesSeenByOther;
using testing::OtherProgramHolding;
using testing::OtherProgramLock;

class RangeLockTest : public testing::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    ASSERT_EQ(ServiceInit(), 0);
    ASSERT_EQ(LockModeGet(), kLockModeRange) << "the kernel refuses open-file-description locks";
    path_ = File("shared.dat");
    handle_ = Open("shared.dat");
  }
  std::string path_;
  int16_t handle_ = 0;
};

TEST_F(RangeLockTest, AnotherProgramIsRefusedWhileHeldAndGetsTheRangeAfterUnlock) {
  ASSERT_EQ(RangeLock(handle_, 100, 20), 0);
  EXPECT_EQ(OtherProgramLock(path_, 110, 20), 33);  // overlapping, not equal
  EXPECT_EQ(OtherProgramLock(path_, 120, 5), 0);    // just past the end
  EXPECT_EQ(OtherProgramLock(path_, 99, 1), 0);     // just before
  ASSERT_EQ(RangeUnlock(handle_, 100, 20), 0);
  EXPECT_EQ(OtherProgramLock(path_, 100, 20), 0);
}

TEST_F(RangeLockTest, SameRangeTwiceNeedsTwoUnlocks) {
  ASSERT_EQ(RangeLock(handle_, 0, 512), 0);
  ASSERT_EQ(RangeLock(handle_, 0, 512), 0);
  ASSERT_EQ(RangeUnlock(handle_, 0, 512), 0);
  EXPECT_EQ(OtherProgramLock(path_, 0, 512), 33);
  ASSERT_EQ(RangeUnlock(handle_, 0, 512), 0);
  EXPECT_EQ(OtherProgramLock(path_, 0, 512), 0);
  // Gone from the table now: a third unlock finds nothing.
  EXPECT_EQ(RangeUnlock(handle_, 0, 512), 33);
}

TEST_F(RangeLockTest, SamePositionWithAnotherLengthIsRefusedAndChangesNothing) {
  ASSERT_EQ(RangeLock(handle_, 8, 4), 0);
  EXPECT_EQ(RangeLock(handle_, 8, 16), -1);
  EXPECT_EQ(LastError(), -1);
  EXPECT_EQ(LockedBytesSeenByOther(path_, 0, 24), "........XXXX............");
  EXPECT_EQ(RangeUnlock(handle_, 8, 16), 33);
  EXPECT_EQ(LockedBytesSeenByOther(path_, 0, 24), "........XXXX............");
}

struct LockStep {
  bool lock;  // false: unlock
  int32_t position;
  int32_t length;
};

struct OverlapCase {
  const char* name;
  std::vector<LockStep> steps;
  const char* seen_by_other;  // bytes 0..23
};

void PrintTo(const OverlapCase& c, std::ostream* os) {
  *os << c.name;
}

class OverlapTest : public RangeLockTest, public ::testing::WithParamInterface<OverlapCase> {};

// Overlapping and touching ranges of one program: the kernel merges them, so
// only counting per byte keeps the bytes a remaining range covers.
TEST_P(OverlapTest, OtherProgramSeesTheUnionOfWhatIsStillHeld) {
  for (const LockStep& step : GetParam().steps) {
    if (step.lock) {
      ASSERT_EQ(RangeLock(handle_, step.position, step.length), 0);
    } else {
      ASSERT_EQ(RangeUnlock(handle_, step.position, step.length), 0);
    }
  }
  EXPECT_EQ(LockedBytesSeenByOther(path_, 0, 24), GetParam().seen_by_other);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OverlapTest,
    ::testing::Values(
        OverlapCase{"InnerReleasedOuterStays",
                    {{true, 0, 16}, {true, 4, 4}, {false, 4, 4}},
                    "XXXXXXXXXXXXXXXX........"},
        OverlapCase{"OuterReleasedInnerStays",
                    {{true, 0, 16}, {true, 4, 4}, {false, 0, 16}},
                    "....XXXX................"},
        OverlapCase{"InnerTakenFirstThenOuterReleased",
                    {{true, 4, 4}, {true, 2, 10}, {false, 2, 10}},
                    "....XXXX................"},
        OverlapCase{"PartialOverlapFirstReleased",
                    {{true, 2, 8}, {true, 6, 8}, {false, 2, 8}},
                    "......XXXXXXXX.........."},
        OverlapCase{"TouchingRangesStaySeparate",
                    {{true, 0, 4}, {true, 4, 4}, {false, 0, 4}},
                    "....XXXX................"},
        OverlapCase{"ThreeDeepReleasedMiddleFirst",
                    {{true, 0, 20}, {true, 5, 10}, {true, 8, 2}, {false, 5, 10}, {false, 0, 20}},
                    "........XX.............."},
        OverlapCase{"EverythingReleased",
                    {{true, 0, 20},
                     {true, 5, 10},
                     {true, 5, 10},
                     {false, 5, 10},
                     {false, 0, 20},
                     {false, 5, 10}},
                    "........................"}),
    [](const ::testing::TestParamInfo<OverlapCase>& info) { return info.param.name; });

// Unlocks whose kernel release waits for RangeReleaseDeferred: what another
// program sees after the steps, and the kernel calls they made.
struct DeferStep {
  enum Kind { kLock, kUnlock, kDefer, kRelease };
  Kind kind;
  int32_t position = 0;
  int32_t length = 0;
};

struct DeferCase {
  const char* name;
  std::vector<DeferStep> steps;
  const char* seen_by_other;  // bytes 0..23
  int64_t kernel_calls;
};

void PrintTo(const DeferCase& c, std::ostream* os) {
  *os << c.name;
}

class DeferTest : public RangeLockTest, public ::testing::WithParamInterface<DeferCase> {};

TEST_P(DeferTest, DeferredBytesStayTakenUntilReleasedInAsFewCallsAsPossible) {
  const int64_t before = SystemCallCount();
  for (const DeferStep& step : GetParam().steps) {
    switch (step.kind) {
      case DeferStep::kLock:
        ASSERT_EQ(RangeLock(handle_, step.position, step.length), 0);
        break;
      case DeferStep::kUnlock:
        ASSERT_EQ(RangeUnlock(handle_, step.position, step.length), 0);
        break;
      case DeferStep::kDefer:
        ASSERT_EQ(RangeUnlockDeferred(handle_, step.position, step.length), 0);
        break;
      case DeferStep::kRelease:
        RangeReleaseDeferred(handle_);
        break;
    }
  }
  EXPECT_EQ(SystemCallCount() - before, GetParam().kernel_calls);
  EXPECT_EQ(LockedBytesSeenByOther(path_, 0, 24), GetParam().seen_by_other);
}

using K = DeferStep;
INSTANTIATE_TEST_SUITE_P(
    Cases, DeferTest,
    ::testing::Values(
        DeferCase{"KeptUntilTheRelease",
                  {{K::kLock, 0, 8}, {K::kDefer, 0, 8}},
                  "XXXXXXXX................",
                  1},
        DeferCase{"ReleasedInOneCall",
                  {{K::kLock, 0, 4},
                   {K::kLock, 8, 4},
                   {K::kLock, 16, 4},
                   {K::kDefer, 16, 4},
                   {K::kDefer, 0, 4},
                   {K::kDefer, 8, 4},
                   {K::kRelease}},
                  "........................",
                  4},
        DeferCase{"AHeldRangeBetweenStaysHeld",
                  {{K::kLock, 0, 4},
                   {K::kLock, 8, 4},
                   {K::kLock, 16, 4},
                   {K::kDefer, 0, 4},
                   {K::kDefer, 16, 4},
                   {K::kRelease}},
                  "........XXXX............",
                  5},
        DeferCase{"TakenAgainWithoutACall",
                  {{K::kLock, 0, 8}, {K::kDefer, 0, 8}, {K::kLock, 2, 4}},
                  "XXXXXXXX................",
                  1},
        DeferCase{"TakenAgainInTheMiddleThenReleased",
                  {{K::kLock, 0, 8}, {K::kDefer, 0, 8}, {K::kLock, 2, 4}, {K::kRelease}},
                  "..XXXX..................",
                  3},
        DeferCase{"AnOrdinaryUnlockLeavesTheDeferredBytes",
                  {{K::kLock, 0, 8}, {K::kDefer, 0, 8}, {K::kLock, 8, 4}, {K::kUnlock, 8, 4}},
                  "XXXXXXXX................",
                  3},
        DeferCase{"NothingDeferredNothingReleased",
                  {{K::kLock, 0, 8}, {K::kRelease}},
                  "XXXXXXXX................",
                  1}),
    [](const ::testing::TestParamInfo<DeferCase>& info) { return info.param.name; });

TEST_F(RangeLockTest, DeferredBytesGoWithUnlockAllAndWithTheFile) {
  ASSERT_EQ(RangeLock(handle_, 0, 8), 0);
  ASSERT_EQ(RangeUnlockDeferred(handle_, 0, 8), 0);
  RangeUnlockAll();
  EXPECT_EQ(LockedBytesSeenByOther(path_, 0, 8), "........");

  ASSERT_EQ(RangeLock(handle_, 0, 8), 0);
  ASSERT_EQ(RangeUnlockDeferred(handle_, 0, 8), 0);
  ASSERT_EQ(FileClose(handle_), 0);
  EXPECT_EQ(OtherProgramLock(path_, 0, 8), 0);
}

TEST_F(RangeLockTest, ReleasingTheInnerOfTwoOverlappingRangesKeepsTheOuterLockedForAnotherProgram) {
  // The engine's pattern: the header block, then its first 10 bytes inside it.
  ASSERT_EQ(RangeLock(handle_, 0, 1024), 0);
  ASSERT_EQ(RangeLock(handle_, 512, 10), 0);
  ASSERT_EQ(RangeUnlock(handle_, 512, 10), 0);
  EXPECT_EQ(OtherProgramLock(path_, 512, 10), 33);
  EXPECT_EQ(OtherProgramLock(path_, 0, 1), 33);
  EXPECT_EQ(OtherProgramLock(path_, 1023, 1), 33);
  ASSERT_EQ(RangeUnlock(handle_, 0, 1024), 0);
  EXPECT_EQ(OtherProgramLock(path_, 0, 1024), 0);
}

TEST_F(RangeLockTest, RefusedLockTakesNothingAndLeavesNoEntry) {
  KernelLockHolder other(path_, 6, 1);
  ASSERT_TRUE(other.locked());
  ASSERT_EQ(RangeLock(handle_, 0, 4), 0);
  // Needs bytes 4..9; 4 and 5 are free, 6 is the other's.
  EXPECT_EQ(RangeLock(handle_, 2, 8), 33);
  EXPECT_EQ(LastError(), 33);
  other.Release();
  EXPECT_EQ(LockedBytesSeenByOther(path_, 0, 12), "XXXX........");
  EXPECT_EQ(RangeUnlock(handle_, 2, 8), 33);  // never entered in the table
}

TEST_F(RangeLockTest, FullTableGivesMinusTwoWithoutLocking) {
  for (int32_t i = 0; i < kLockTableSize; ++i)
    ASSERT_EQ(RangeLock(handle_, 2 * i, 1), 0) << i;
  EXPECT_EQ(RangeLock(handle_, 1, 1), -2);
  EXPECT_EQ(OtherProgramLock(path_, 1, 1), 0);
  // A range already in the table is still counted.
  EXPECT_EQ(RangeLock(handle_, 0, 1), 0);
  ASSERT_EQ(RangeUnlock(handle_, 198, 1), 0);
  EXPECT_EQ(RangeLock(handle_, 1, 1), 0);
}

TEST_F(RangeLockTest, UnlockAllReleasesEveryRangeWhateverItsCount) {
  ASSERT_EQ(RangeLock(handle_, 0, 8), 0);
  ASSERT_EQ(RangeLock(handle_, 0, 8), 0);
  ASSERT_EQ(RangeLock(handle_, 4, 8), 0);
  RangeUnlockAll();
  EXPECT_EQ(LockedBytesSeenByOther(path_, 0, 12), "............");
  // The table is empty and the counts are gone: locking again works as new.
  ASSERT_EQ(RangeLock(handle_, 0, 4), 0);
  ASSERT_EQ(RangeUnlock(handle_, 0, 4), 0);
  EXPECT_EQ(LockedBytesSeenByOther(path_, 0, 12), "............");
}

TEST_F(RangeLockTest, BadArguments) {
  EXPECT_EQ(RangeLock(0, 0, 1), 106);
  EXPECT_EQ(RangeLock(handle_ + 1, 0, 1), 6);
  EXPECT_EQ(RangeLock(-3, 0, 1), 6);
  EXPECT_EQ(RangeLock(handle_, 0, 0), -1);  // 0 would mean "to the end" to the kernel
  EXPECT_EQ(RangeLock(handle_, 0, -5), -1);
  EXPECT_EQ(RangeLock(handle_, 0, 65536), -1);
  EXPECT_EQ(LockedBytesSeenByOther(path_, 0, 4), "....");
}

TEST_F(RangeLockTest, AWideRangeIsOneLockThatItsPartsAreTakenUnderWithoutACall) {
  EXPECT_EQ(RangeLockWide(handle_, 0, 0), -1);
  ASSERT_EQ(RangeLockWide(handle_, 1000, 200000), 0);
  EXPECT_EQ(OtherProgramLock(path_, 150000, 1), 33);
  const int64_t before = SystemCallCount();
  ASSERT_EQ(RangeLock(handle_, 4000, 1536), 0);
  EXPECT_EQ(SystemCallCount(), before);
  ASSERT_EQ(RangeUnlock(handle_, 1000, 200000), 0);
  EXPECT_EQ(OtherProgramLock(path_, 150000, 1), 0);
  EXPECT_EQ(OtherProgramLock(path_, 4000, 1), 33);
}

TEST_F(RangeLockTest, PositionsAreUnsigned32Bit) {
  // A negative position names a byte above 2 GiB, as in DOS.
  ASSERT_EQ(RangeLock(handle_, -2, 2), 0);
  EXPECT_EQ(OtherProgramLock(path_, static_cast<int32_t>(0xFFFFFFFFu), 1), 33);
  EXPECT_EQ(OtherProgramLock(path_, 0, 2), 0);
}

TEST_F(RangeLockTest, ClosingAFileDropsItsEntries) {
  ASSERT_EQ(RangeLock(handle_, 0, 10), 0);
  ASSERT_EQ(FileClose(handle_), 0);
  EXPECT_EQ(OtherProgramLock(path_, 0, 10), 0);
  // The handle number comes back for another file; it starts with no locks.
  const int16_t again = Open("other.dat");
  ASSERT_EQ(again, handle_);
  EXPECT_EQ(RangeLock(again, 0, 20), 0);
  EXPECT_EQ(RangeUnlock(again, 0, 10), 33);
}

TEST_F(RangeLockTest, LockModeZeroLocksNothing) {
  ASSERT_EQ(LockModeSet(kLockModeNone), 0);
  EXPECT_EQ(LockModeGet(), kLockModeNone);
  EXPECT_EQ(RangeLock(handle_, 0, 10), 0);
  EXPECT_EQ(OtherProgramLock(path_, 0, 10), 0);
  EXPECT_EQ(RangeUnlock(handle_, 0, 10), 0);
  // Once a lock was asked for, the mode stays.
  EXPECT_EQ(LockModeSet(kLockModeRange), -1);
  EXPECT_EQ(LockModeGet(), kLockModeNone);
}

TEST_F(RangeLockTest, LockModeIsFixedOnceALockWasTaken) {
  EXPECT_EQ(LockModeSet(1), -1);  // no network shell here
  EXPECT_EQ(LockModeSet(7), -1);
  EXPECT_EQ(LockModeGet(), kLockModeRange);
  ASSERT_EQ(RangeLock(handle_, 0, 1), 0);
  EXPECT_EQ(LockModeSet(kLockModeNone), -1);
  EXPECT_EQ(LockModeGet(), kLockModeRange);
}

TEST_F(RangeLockTest, AForkedChildNeverReleasesItsParentsLocks) {
  ASSERT_EQ(RangeLock(handle_, 0, 10), 0);
  // The child shares the parent's open file; ending normally runs the
  // clean-up at program end, which must not touch the parent's locks.
  const pid_t child = fork();
  if (child == 0) {
    RangeUnlockAll();
    RangeUnlock(handle_, 0, 10);
    FileClose(handle_);
    std::exit(0);
  }
  ASSERT_GT(child, 0);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(OtherProgramLock(path_, 0, 10), 33);
}

TEST_F(RangeLockTest, ClosingReleasesTheRangesAlsoWhileAForkedProcessSharesTheFile) {
  ASSERT_EQ(RangeLock(handle_, 0, 10), 0);
  ASSERT_EQ(RangeLock(handle_, 4, 2), 0);
  ASSERT_EQ(RangeLock(handle_, 20, 5), 0);
  // The child keeps its copy of the open file until the test lets it go, so
  // the kernel alone would not release the locks at the close.
  int keep_alive[2];
  ASSERT_EQ(pipe(keep_alive), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(keep_alive[1]);
    char byte;
    while (read(keep_alive[0], &byte, 1) > 0) {
    }
    _exit(0);
  }
  ASSERT_GT(child, 0);
  close(keep_alive[0]);
  ASSERT_EQ(FileClose(handle_), 0);
  EXPECT_EQ(LockedBytesSeenByOther(path_, 0, 26), "..........................");
  // This program opening the file again can lock what it held before.
  const int16_t again = Open("shared.dat");
  EXPECT_EQ(RangeLock(again, 0, 25), 0);
  close(keep_alive[1]);
  waitpid(child, nullptr, 0);
}

TEST_F(RangeLockTest, HolderExitingReleasesItsRange) {
  OtherProgramHolding holder(path_, 40, 8);
  ASSERT_EQ(holder.lock_status(), 0);
  EXPECT_EQ(RangeLock(handle_, 44, 1), 33);
  holder.Exit();
  int16_t status = RangeLock(handle_, 44, 1);
  // Through a second client of a network file system, the release of an
  // ended holder's lock reaches the server a moment after the holder is gone.
  for (int i = 0; i < 300 && status == kStatusLockViolation && testing::AcrossTwoClients(); ++i) {
    usleep(10'000);
    status = RangeLock(handle_, 44, 1);
  }
  EXPECT_EQ(status, 0);
}

// Another program taking a shared lock (a reader) on [position, +length) of
// the file at path, at once.
int16_t OtherReaderLock(const std::string& path, int32_t position, int32_t length) {
  return testing::RunInOtherProcess([&] {
    int16_t handle = 0;
    const int16_t opened = FileOpenReadOnly(path, handle);
    return opened != 0 ? opened : RangeLock(handle, position, length);
  });
}

// A reader's locks keep writers away but not other readers, and a writer's
// keep readers away.
TEST_F(RangeLockTest, LocksOfAHandleThatOnlyReadsAreShared) {
  int16_t reader = 0;
  ASSERT_EQ(FileOpenReadOnly(path_, reader), 0);
  ASSERT_EQ(RangeLock(reader, 0, 512), 0);
  EXPECT_EQ(OtherReaderLock(path_, 0, 512), 0);
  EXPECT_EQ(OtherProgramLock(path_, 100, 1), 33);
  ASSERT_EQ(RangeUnlock(reader, 0, 512), 0);
  EXPECT_EQ(OtherProgramLock(path_, 100, 1), 0);
  ASSERT_EQ(RangeLock(handle_, 0, 512), 0);
  EXPECT_EQ(OtherReaderLock(path_, 0, 512), 33);
}

// A mark that every program holding the file open holds shared: another
// program's mark is taken at once, an exclusive one only without others,
// and an exclusive mark shuts every other one out until it is given back.
TEST_F(RangeLockTest, MarksAreSharedUntilOneProgramTakesItsMarkAlone) {
  constexpr int32_t kMark = static_cast<int32_t>(0xFF000000u);
  const auto other_mark = [&](bool exclusive) {
    return testing::RunInOtherProcess([&] {
      int16_t handle = 0;
      const int16_t opened = FileOpen(path_, kShareDenyNone, handle);
      if (opened != 0) return opened;
      return exclusive ? RangeMarkExclusive(handle, kMark) : RangeMark(handle, kMark);
    });
  };
  EXPECT_EQ(other_mark(true), 0);
  ASSERT_EQ(RangeMark(handle_, kMark), 0);
  ASSERT_EQ(RangeMark(handle_, kMark), 0);  // held: nothing changes
  EXPECT_EQ(other_mark(false), 0);
  EXPECT_EQ(other_mark(true), 33);
  // A handle that only reads holds marks too.
  int16_t reader = 0;
  ASSERT_EQ(FileOpenReadOnly(path_, reader), 0);
  ASSERT_EQ(RangeMark(reader, kMark), 0);
  EXPECT_EQ(RangeMarkExclusive(handle_, kMark), 33);  // the reader holds it
  FileClose(reader);
  ASSERT_EQ(RangeMarkExclusive(handle_, kMark), 0);
  EXPECT_EQ(other_mark(false), 33);
  // Marks stay out of the table: the range locks beside them work as ever.
  EXPECT_EQ(RangeLock(handle_, 0, 512), 0);
  EXPECT_EQ(RangeUnlock(handle_, 0, 512), 0);
  RangeMarkRelease(handle_, kMark);
  EXPECT_EQ(other_mark(true), 0);
  // A close gives the mark back as well.
  ASSERT_EQ(RangeMark(handle_, kMark), 0);
  EXPECT_EQ(other_mark(true), 33);
  ASSERT_EQ(FileClose(handle_), 0);
  EXPECT_EQ(other_mark(true), 0);
}

TEST(LockModeTest, NotStartedIsMinusOneAndLockingStartsTheLayer) {
  ServiceReset();
  EXPECT_EQ(LockModeGet(), -1);
  testing::TemporaryDirectory directory;
  int16_t handle = 0;
  ASSERT_EQ(FileOpen(directory.File("a"), 0, handle), 0);
  EXPECT_EQ(LockModeGet(), -1);
  EXPECT_EQ(RangeLock(handle, 0, 1), 0);
  EXPECT_EQ(LockModeGet(), kLockModeRange);
  EXPECT_EQ(ServiceInit(), 0);  // a second start does nothing
  EXPECT_EQ(LockModeGet(), kLockModeRange);
  ServiceReset();
}

}  // namespace
}  // namespace cardora::services
