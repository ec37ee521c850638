/*
 * The tests run the four range functions on a 100-byte temporary file opened through the services.
 * The fixture sets up no engine slot, so the moves take the direct path to the file. One test
 * compares the file with the same moves made on a vector, the other checks the status of failing
 * calls and that the contents stay as they were.
 */
#include "isam/core/byte_range_moves.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "isam/core/status_codes.h"
#include "isam/services/file_services.h"
#include "isam/services/services.h"
#include "isam/services/test_support.h"

namespace cardora::isam::core {
namespace {

class ByteRangeMovesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services::ServiceReset();
    ASSERT_FALSE(directory_.path().empty());
    path_ = directory_.File("moves.bin");
    ASSERT_EQ(services::FileOpen(path_, services::kShareDenyNone, handle_), 0);
    // Bytes 0..99 hold their own position.
    for (int i = 0; i < 100; ++i)
      original_.push_back(static_cast<uint8_t>(i));
    // Each byte's value is its own position, so a byte that lands in the wrong place shows in the
    // comparison.
    Write(original_);
  }
  void TearDown() override { services::ServiceReset(); }

  // Writing starts at 0 and does not shorten the file. That is enough to restore it, because the
  // tests leave its length at 100.
  void Write(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(services::FileSeek(handle_, 0), 0);
    int32_t count = static_cast<int32_t>(bytes.size());
    ASSERT_EQ(services::FileWrite(handle_, bytes.data(), count), 0);
  }
  std::vector<uint8_t> Contents() {
    // The size comes from the file itself, so a move that made the file longer would fail the
    // comparison as well.
    std::vector<uint8_t> bytes(static_cast<size_t>(services::FileLength(handle_)));
    EXPECT_EQ(services::FileSeek(handle_, 0), 0);
    int32_t count = static_cast<int32_t>(bytes.size());
    EXPECT_EQ(services::FileRead(handle_, bytes.data(), count), 0);
    return bytes;
  }

  services::testing::TemporaryDirectory directory_;
  std::string path_;
  int16_t handle_ = 0;
  std::vector<uint8_t> original_;
};

TEST_F(ByteRangeMovesTest, SwapAndCopyMoveExactlyTheirRanges) {
  struct Case {
    const char* name;
    int32_t a, b, c, length;
    bool swap, twin;
  } cases[] = {
      {"swap", 10, 50, 0, 5, true, false},
      {"copy", 10, 50, 0, 5, false, false},
      {"swap twin", 10, 50, 70, 4, true, true},
      {"copy twin", 10, 50, 70, 4, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the original bytes and does not depend on the one before.
    Write(original_);
    std::vector<uint8_t> expected = original_;
    // The model goes byte by byte without a buffer, which gives the right answer only because the
    // ranges of a pair do not overlap, such as 10..14 and 50..54.
    auto apply = [&](int32_t a, int32_t b) {
      for (int32_t i = 0; i < c.length; ++i) {
        const uint8_t at_b = expected[b + i];
        if (c.swap) expected[b + i] = expected[a + i];
        expected[a + i] = at_b;
      }
    };
    apply(c.a, c.b);
    // For the twin cases this is the pair 74..77 and 54..57, next to the first pair 10..13 and
    // 50..53.
    if (c.twin) apply(c.c + c.length, c.b + c.length);

    int16_t status;
    if (c.twin) {
      status = c.swap ? FileSwapRanges2(handle_, c.a, c.b, c.c, c.length)
                      : FileCopyRange2(handle_, c.a, c.b, c.c, c.length);
    } else {
      status = c.swap ? FileSwapRanges(handle_, c.a, c.b, c.length)
                      : FileCopyRange(handle_, c.a, c.b, c.length);
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Contents(), expected);
  }
}

TEST_F(ByteRangeMovesTest, FailuresReportAndLeaveTheFileAlone) {
  // A range that runs past the end of the file: the short read stops the
  // swap before anything is written.
  EXPECT_EQ(FileSwapRanges(handle_, 10, 98, 5), services::kStatusShortTransfer);
  // Of the range 98..102 only bytes 98 and 99 exist. In the swap that is the second read, still
  // ahead of both writes.
  EXPECT_EQ(Contents(), original_);
  EXPECT_EQ(FileCopyRange(handle_, 10, 98, 5), services::kStatusShortTransfer);
  EXPECT_EQ(Contents(), original_);
  // Lengths the work buffer cannot take.
  EXPECT_EQ(FileSwapRanges(handle_, 0, 10, -1), kStatusNoRecord);
  EXPECT_EQ(FileCopyRange(handle_, 0, 10, 40000), kStatusNoRecord);
  // A handle that is not open.
  EXPECT_NE(FileSwapRanges(handle_ + 1, 0, 10, 4), 0);
  EXPECT_EQ(Contents(), original_);
  // Many failing moves give every work buffer back (the table has 100).
  for (int i = 0; i < 150; ++i)
    ASSERT_EQ(FileCopyRange(handle_, 0, 99, 2), -2);
  // A copy that lies inside the file must still get a work buffer after the 150 failures.
  EXPECT_EQ(FileCopyRange(handle_, 0, 90, 2), 0);
}

}  // namespace
}  // namespace cardora::isam::core
