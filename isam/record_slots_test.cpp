#include "isam/core/record_slots.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "isam/core/engine_state.h"
#include "isam/core/file_context.h"
#include "isam/core/status_codes.h"
#include "isam/isam.h"
#include "isam/records_test_support.h"
#include "isam/services/test_support.h"

namespace cardora::isam {

using namespace core;

using namespace core;
namespace {

class RecordSlotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineReset();
    ASSERT_FALSE(directory_.path().empty());
    std::vector<FieldDef> fields = {{"serial", 3, 0, 0}, {"text", 15, 8, 0}};
    int32_t block_size = -1;
    int32_t initial_size = 0;
    ASSERT_EQ(
        IsamCreate(directory_.File("numbers.dat"), block_size, initial_size, fields, 0, slot_), 0);
    ASSERT_EQ(FileSelect(slot_, "", false, true), 0);
  }
  void TearDown() override { EngineReset(); }
  services::testing::TemporaryDirectory directory_;
  int16_t slot_ = 0;
};

TEST_F(RecordSlotsTest, AutoNumbersCountOnAndWrapToZero) {
  int32_t value = -5;
  ASSERT_EQ(AutoNumberNext("SERIAL ", value), 0);  // names compare without case
  EXPECT_EQ(value, 1);
  ASSERT_EQ(AutoNumberSet("serial", INT32_MAX - 1), 0);
  ASSERT_EQ(AutoNumberNext("serial", value), 0);
  EXPECT_EQ(value, INT32_MAX);
  ASSERT_EQ(AutoNumberNext("serial", value), 0);
  EXPECT_EQ(value, 0);
  // The counter lives in the file: a fresh field table reads it back.
  ASSERT_EQ(FileSelect(slot_, "", false, true), 0);
  ASSERT_EQ(AutoNumberNext("serial", value), 0);
  EXPECT_EQ(value, 1);

  for (const char* name : {"text", "nope", "", "   "}) {
    SCOPED_TRACE(name);
    value = 99;
    EXPECT_EQ(AutoNumberNext(name, value), kStatusBadFields);
    EXPECT_EQ(AutoNumberSet(name, 5), kStatusBadFields);
    EXPECT_EQ(value, 99);
  }
}

TEST_F(RecordSlotsTest, ReadsRefuseWhatIsNoRecord) {
  std::vector<uint8_t> record = {0, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  ASSERT_EQ(IsamAdd(slot_, record.data(), 0), 0);
  const int32_t address = IsamCurrentRecord(slot_);
  ASSERT_EQ(FileSelect(slot_, "", false, false), 0);
  std::vector<uint8_t> read(record.size(), 'u');
  ASSERT_EQ(RecordRead(address, read.data(), 0), 0);
  EXPECT_EQ(read[4], 'a');
  EXPECT_EQ(read[0], 1);  // numbered by the add
  const int32_t block = address >> 16;
  struct Case {
    int32_t address;
    int16_t lock_mode;
    int16_t status;
  } cases[] = {
      {0, 0, kStatusNoRecord},
      {address + 28, 0, kStatusNoRecord},                        // the free slot after it
      {address + 1, 0, kStatusNotDataBlock},                     // inside a slot
      {(block << 16) | (20 + 54 * 28), 0, kStatusNotDataBlock},  // past the last of 54 slots
      {address, 6, kStatusNoRecord},                             // no such lock mode
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> untouched(record.size(), 'u');
    EXPECT_EQ(RecordRead(c.address, untouched.data(), c.lock_mode), c.status) << c.address;
    EXPECT_EQ(untouched, std::vector<uint8_t>(record.size(), 'u'));
  }
  EXPECT_EQ(RecordDeleteCore(address + 28), kStatusNoRecord);
  EXPECT_EQ(IsamRecordCount(slot_), 1);
}

// A block on top of the FillStack that another program holds longer than
// the lock wait is passed over for a new block, which goes on top of it: the
// old one stays on the stack, and its free slot is taken later.
TEST_F(RecordSlotsTest, ABlockPassedOverStaysOnTheFillStack) {
  const std::string path = directory_.File("numbers.dat");
  std::vector<uint8_t> record = {0, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  auto add = [&] {
    record[0] = 0;
    EXPECT_EQ(IsamAdd(slot_, record.data(), 1), 0);
    return IsamCurrentRecord(slot_);
  };
  auto header_long = [&](std::size_t at) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(at));
    uint8_t bytes[4] = {};
    in.read(reinterpret_cast<char*>(bytes), 4);
    return static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                static_cast<uint32_t>(bytes[3]) << 24);
  };
  // A full first block with one slot freed: back on top of the stack, above
  // the second block, which heads the data block list.
  const int32_t freed = add();
  const int32_t first = freed >> 16;
  for (int i = 1; i < 54; ++i)
    ASSERT_EQ(add() >> 16, first);
  const int32_t second = add() >> 16;
  ASSERT_EQ(IsamGoto(slot_, freed), 0);
  ASSERT_EQ(IsamDelete(slot_), 0);
  ASSERT_EQ(header_long(126), first);
  {
    services::testing::KernelLockHolder other(path, int64_t{first} * 1536, 1536);
    ASSERT_TRUE(other.locked());
    IsamSetLockWait(18);
    const int32_t third = add() >> 16;
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    EXPECT_EQ(header_long(126), third);                                          // FillTop
    EXPECT_EQ(header_long(130), 3);                                              // FillCount
    EXPECT_EQ(header_long(static_cast<std::size_t>(third) * 1536 + 10), first);  // FillNext
    // Once the new block is full, the next record goes into the old one.
    for (int i = 1; i < 54; ++i)
      ASSERT_EQ(add() >> 16, third);
  }
  EXPECT_EQ(add(), freed);
  EXPECT_EQ(testing::IntegrityFindings(path), "");
}

}  // namespace
}  // namespace cardora::isam
