// Statuses in words: the ones a user meets when the disk, the file's size or
// its journal stop a change say so, with their number.
#include "tools/status_text.h"

#include <gtest/gtest.h>

#include <string>

#include "isam/isam.h"

namespace cardora::tools {
namespace {

// The expected texts include the numbers, so the test fixes the values of the named constants as
// well as their words: renumbering kStatusDiskFull from -29 breaks it. The pair 29 and -29 shows
// that the sign alone separates a host code from an engine status. The last two rows use unlisted
// numbers to reach both general wordings.
TEST(StatusTextTest, SaysWhatStoppedTheChange) {
  const struct {
    int16_t status;
    const char* words;
  } cases[] = {
      {30, "a read from the disk failed (read fault) (status 30)"},
      {29, "a write to the disk failed (write fault) (status 29)"},
      {isam::kStatusDiskFull, "the disk is full or a write was short (status -29)"},
      {isam::kStatusFileFull, "the file has reached its largest size (65,535 blocks) (status -39)"},
      {isam::kStatusJournalUnavailable,
       "the rollback journal cannot be made beside the file: its directory must be writable "
       "(status -40)"},
      {isam::kStatusHotJournal,
       "a change to the file was interrupted and waits to be rolled back (status -41)"},
      {isam::kStatusKeyVanished,
       "the card is gone: another program deleted it, or its key is no longer in the index "
       "(status -38)"},
      {isam::kStatusReadOnly, "the file is open for reading only (status -42)"},
      {isam::kStatusFileInUse, "another program has the file open (status -43)"},
      {isam::kStatusCopyNotSound, "the new file does not check clean (status -44)"},
      {-99, "engine error (status -99)"},
      {1234, "operating system error (status 1234)"},
  };
  // The status is streamed into the failure message so that a failing row can be found in the
  // table.
  for (const auto& c : cases)
    EXPECT_EQ(StatusText(c.status), c.words) << c.status;
}

}  // namespace
}  // namespace cardora::tools
