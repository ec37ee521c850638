/*
 * Checks how a record file is created, laid out on disk, reopened and indexed. Each test builds a
 * file in a temporary directory through the Isam calls, passing block size, initial size and slot
 * as variables that the engine adjusts and hands back. The results are examined from two sides:
 * the status codes and working state of the open file, and the raw bytes on disk. A refused
 * creation must leave no file behind, and a refused index must not be selectable afterwards.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "isam/core/engine_state.h"
#include "isam/core/file_context.h"
#include "isam/isam.h"
#include "isam/records_test_support.h"
#include "isam/services/file_services.h"

namespace cardora::isam {

using namespace core;

using namespace core;
namespace {

using testing::Card;
using testing::CreateCardFile;
using testing::FileBytes;
using testing::IntegrityFindings;
using testing::Long;
using testing::TempDirectory;
using testing::Word;

// The engine state outlives a single test, so it is reset on both sides: a failed ASSERT returns
// before IsamClose and would leave its slot open for the next test. TearDown runs before dir_ is
// destroyed, so the engine lets go first.
class RecordFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { EngineReset(); }
  void TearDown() override { EngineReset(); }
  TempDirectory dir_;
};

// The field lengths add up to 6 + 25 + 525 = 556, which gives the offsets 0, 6 and 31. The layout
// is checked as raw bytes and again through a fresh open, to show that it is stored in the file
// and not just remembered.
TEST_F(RecordFilesTest, CardDatabaseHasItsLayoutAndOpensAgain) {
  const std::string path = dir_.File("MnemoInfo.Dat");
  std::vector<FieldDef> fields = testing::CardFields();
  int32_t block_size = -1;
  int32_t initial_size = 0;
  int16_t slot = 0;
  ASSERT_EQ(IsamCreate(path, block_size, initial_size, fields, 1, slot), 0);
  EXPECT_EQ(slot, 1);
  EXPECT_EQ(block_size, 1536);
  EXPECT_EQ(fields[0].offset, 0);
  EXPECT_EQ(fields[1].offset, 6);
  EXPECT_EQ(fields[2].offset, 31);
  EXPECT_EQ(IsamRecordLength(slot), 556);
  ASSERT_EQ(IsamCreateIndex(slot, "id", 0, {"id"}), 0);

  // Two slots per data block: the third record starts a second block.
  std::vector<int32_t> addresses;
  for (const char* id : {"A1", "B2", "C3"}) {
    std::vector<uint8_t> card = Card(id);
    ASSERT_EQ(IsamAdd(slot, card.data(), 0), 0);
    addresses.push_back(IsamCurrentRecord(slot));
  }
  // A record address carries the block number in its upper 16 bits and the slot's offset within
  // that block in its lower 16.
  EXPECT_EQ(addresses[0] >> 16, addresses[1] >> 16);
  EXPECT_EQ(addresses[0] & 0xFFFF, 20);
  // Slots lie 572 bytes apart, 16 more than the record. Two of them end at 20 + 2 * 572 = 1164,
  // and a third would need 1736 bytes of a 1536-byte block.
  EXPECT_EQ(addresses[1] & 0xFFFF, 20 + 572);
  EXPECT_NE(addresses[2] >> 16, addresses[0] >> 16);
  EXPECT_EQ(addresses[2] & 0xFFFF, 20);
  ASSERT_EQ(IsamClose(slot), 0);

  const std::vector<uint8_t> bytes = FileBytes(path);
  EXPECT_EQ(Long(bytes, 6), 1536);
  EXPECT_EQ(Long(bytes, 84), 556);
  EXPECT_EQ(Word(bytes, 88), 3);
  EXPECT_EQ(Long(bytes, 146), 4);  // duplicate groups per block
  EXPECT_EQ(bytes.size() % 1536, 0u);
  EXPECT_EQ(IntegrityFindings(path), "");

  slot = 0;
  ASSERT_EQ(IsamOpen(path, slot), 0);
  EXPECT_EQ(IsamRecordLength(slot), 556);
  EXPECT_EQ(IsamBlockSize(slot), 1536);
  // The field table and index names in Engine() describe the selected file, so the slot is
  // selected before they are looked at.
  ASSERT_EQ(FileSelect(slot, "", true, true), 0);
  const EngineGlobals& engine = Engine();
  ASSERT_EQ(engine.fields.size(), 3u);
  const char* names[] = {"id", "picture", "info"};
  const int32_t offsets[] = {0, 6, 31};
  const int32_t lengths[] = {6, 25, 525};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(engine.fields[i].field.name, names[i]);
    EXPECT_EQ(engine.fields[i].field.offset, offsets[i]);
    EXPECT_EQ(engine.fields[i].field.length, lengths[i]);
    EXPECT_EQ(engine.fields[i].field.field_type, 15);
  }
  ASSERT_EQ(engine.index_names.size(), 1u);
  EXPECT_EQ(engine.index_names[0], "id");
  // Index names match regardless of case. Selecting an index also puts the cursor on its first
  // record, so the read below needs no IsamFirst.
  ASSERT_EQ(IsamSelectIndex(slot, "ID"), 0);
  EXPECT_EQ(IsamRecordCount(slot), 3);
  std::vector<uint8_t> read(556);
  ASSERT_EQ(IsamRead(slot, read.data(), 0), 0);
  EXPECT_EQ(testing::IdOf(read), "A1");
}

// A name that starts with a blank does not count as a field, which makes the first list as
// unusable as the empty one.
TEST_F(RecordFilesTest, CreateRefusesBadDefinitionsAndLeavesNoFile) {
  struct Case {
    const char* what;
    std::vector<FieldDef> fields;
    int16_t status;
  } cases[] = {
      {"no named field", {{" blank", 15, 4, 0}}, kStatusBadFields},
      {"empty list", {}, kStatusBadFields},
      {"text without length", {{"a", 15, 0, 0}}, kStatusBadFieldLength},
      {"zero-length field not last", {{"tail", 0, 0, 0}, {"a", 15, 4, 0}}, kStatusBadFields},
      {"record longer than any block", {{"a", 14, 70000, 0}}, kStatusNoBlockSize},
  };
  // Not const: IsamCreate writes the final lengths and offsets into the field list.
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_.File("bad.dat");
    // Set afresh for each case, because the call can replace the requested sizes with its own.
    int32_t block_size = -1;
    int32_t initial_size = 0;
    int16_t slot = 0;
    EXPECT_EQ(IsamCreate(path, block_size, initial_size, c.fields, 1, slot), c.status);
    EXPECT_EQ(services::FileExists(path), 0);
  }
  // An empty name and an existing file.
  std::vector<FieldDef> fields = testing::CardFields();
  int32_t block_size = -1;
  int32_t initial_size = 0;
  int16_t slot = 0;
  EXPECT_EQ(IsamCreate("", block_size, initial_size, fields, 1, slot), kStatusCannotOpen);
  // More than the disk or the block numbers allow.
  int32_t too_much = INT32_MAX;
  EXPECT_EQ(IsamCreate(dir_.File("huge.dat"), block_size, too_much, fields, 1, slot),
            kStatusDiskFull);
  // The requested size comes back lowered even though the call failed.
  EXPECT_LT(too_much, INT32_MAX);
  EXPECT_EQ(services::FileExists(dir_.File("huge.dat")), 0);
  const std::string path = dir_.File("twice.dat");
  ASSERT_EQ(IsamCreate(path, block_size, initial_size, fields, 1, slot), 0);
  const std::vector<uint8_t> before = FileBytes(path);
  int16_t other = 0;
  // The first file is still open in slot, so the second attempt gets its own slot variable. The
  // refusal must leave the existing bytes untouched.
  EXPECT_EQ(IsamCreate(path, block_size, initial_size, fields, 1, other), kStatusFileExists);
  EXPECT_EQ(FileBytes(path), before);
}

// A creation that fails after the file was made takes the file away again.
TEST_F(RecordFilesTest, CreateThatFailsHalfWayLeavesNoFile) {
  const std::string path = dir_.File("half.dat");
  std::vector<FieldDef> fields = testing::CardFields();
  int32_t block_size = -1;
  int32_t initial_size = 0;
  int16_t slot = 0;
  // Room for the engine's two 512-byte buffers, not for a 1536-byte block.
  setenv("CARDORA_MEMORY", "2000", 1);
  // The status is kept and checked after the variable is unset, so the memory limit covers this
  // call and not the create at the end.
  const int16_t status = IsamCreate(path, block_size, initial_size, fields, 1, slot);
  unsetenv("CARDORA_MEMORY");
  EXPECT_NE(status, 0);
  EXPECT_EQ(services::FileExists(path), 0);
  EXPECT_EQ(IsamRecordLength(slot), -1);  // the slot is free again
  // The same path has to work at once: a leftover file would give kStatusFileExists here.
  EXPECT_EQ(IsamCreate(path, block_size, initial_size, fields, 1, slot), 0);
}

// The given lengths 100, 0 and 1 become 2, 4 and 8, so the offsets run 0, 2, 6, 14 and the tail
// starts at 24. The name with a leading blank ends the list: its 5 bytes are not part of the
// record length, and the tail before it still counts as last.
TEST_F(RecordFilesTest, FieldLengthsOffsetsAndBlockSizeRequests) {
  // Types with an implied length ignore the given one; a variable tail may
  // end the list.
  std::vector<FieldDef> fields = {{"n", 4, 100, 0},    {"count", 3, 0, 0}, {"d", 7, 1, 0},
                                  {"name", 15, 10, 0}, {"tail", 0, 9, 0},  {" end", 15, 5, 0}};
  int32_t block_size = 1000;
  int32_t initial_size = 0;
  int16_t slot = 0;
  ASSERT_EQ(IsamCreate(dir_.File("types.dat"), block_size, initial_size, fields, 1, slot), 0);
  EXPECT_EQ(block_size, 1536);  // 1000 rounds to 1024, raised to the minimum
  const int32_t lengths[] = {2, 4, 8, 10, 0};
  const int32_t offsets[] = {0, 2, 6, 14, 24};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(fields[i].length, lengths[i]) << i;
    EXPECT_EQ(fields[i].offset, offsets[i]) << i;
  }
  EXPECT_EQ(IsamRecordLength(slot), 24);
  EXPECT_EQ(IsamHasVariableTail(slot), kTrue);
}

TEST_F(RecordFilesTest, InitialSizeMakesEveryBlockAfterTheHeaderFree) {
  const std::string path = dir_.File("sized.dat");
  std::vector<FieldDef> fields = testing::CardFields();
  int32_t block_size = -1;
  int32_t initial_size = 4000;  // rounds up to 3 blocks of 1536
  int16_t slot = 0;
  ASSERT_EQ(IsamCreate(path, block_size, initial_size, fields, 1, slot), 0);
  EXPECT_EQ(initial_size, 3 * 1536);
  ASSERT_EQ(IsamClose(slot), 0);
  std::vector<uint8_t> bytes = FileBytes(path);
  // Block 0 is the header, so one block fewer than the file holds is free.
  EXPECT_EQ(Long(bytes, 110), static_cast<int32_t>(bytes.size() / 1536) - 1);  // FreeCount
  EXPECT_EQ(Long(bytes, 106), 1);  // block 1 is on the list too, at its head
  EXPECT_EQ(IntegrityFindings(path), "");

  // The first add takes a free block instead of growing the file.
  const std::size_t length = bytes.size();
  slot = 0;
  ASSERT_EQ(IsamOpen(path, slot), 0);
  std::vector<uint8_t> card = Card("X");
  ASSERT_EQ(IsamAdd(slot, card.data(), 0), 0);
  EXPECT_EQ(IsamCurrentRecord(slot) >> 16, 1);
  ASSERT_EQ(IsamClose(slot), 0);
  EXPECT_EQ(FileBytes(path).size(), length);
  EXPECT_EQ(IntegrityFindings(path), "");
}

// The records are added before an index exists, so each index has to be built from them. Two of
// them share the id "b", which an ordinary index accepts.
TEST_F(RecordFilesTest, IndexCreationChecksAndFillsFromRecords) {
  const std::string path = dir_.File("cards.dat");
  std::vector<FieldDef> fields = testing::CardFields();
  int32_t block_size = -1;
  int32_t initial_size = 0;
  int16_t slot = 0;
  ASSERT_EQ(IsamCreate(path, block_size, initial_size, fields, 2, slot), 0);
  for (const char* id : {"b", "a", "b", "c"}) {
    std::vector<uint8_t> card = Card(id);
    ASSERT_EQ(IsamAdd(slot, card.data(), 0), 0);
  }
  struct Case {
    const char* what;
    std::string name;
    int16_t option;
    std::vector<std::string> keys;
    int16_t status;
  } refused[] = {
      {"no key field", "k", 0, {}, kStatusBadFields},
      {"unknown field", "k", 0, {"nope"}, kStatusBadFields},
      {"empty name", "  ", 0, {"id"}, kStatusNoSuchIndex},
      {"name too long", std::string(31, 'n'), 0, {"id"}, kStatusNoSuchIndex},
      {"key too long for a node", "k", 0, {"info", "info", "info"}, kStatusNoBlockSize},
      // Two records "b": a unique index cannot hold them.
      {"equal keys in a unique index", "unique", 1, {"id"}, kStatusDuplicateKey},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsamCreateIndex(slot, c.name, c.option, c.keys), c.status);
    // The blank name trims to nothing, which leaves no index name to look up.
    if (!TrimTrailing(c.name).empty()) {
      EXPECT_EQ(IsamSelectIndex(slot, c.name), kStatusNoSuchIndex);
    }
  }
  ASSERT_EQ(IsamCreateIndex(slot, "id", 0, {"id"}), 0);
  // The name alone decides, ignoring case: a different key field does not help.
  EXPECT_EQ(IsamCreateIndex(slot, "ID", 0, {"picture"}), kStatusIndexExists);
  ASSERT_EQ(IsamCreateIndex(slot, "both", 0, {"picture", "id"}), 0);

  // Filled from the records already there, in key order.
  ASSERT_EQ(IsamSelectIndex(slot, "id"), 0);
  std::string order;
  std::vector<uint8_t> record(556);
  // The step off the last record also returns 0, so the end shows only in IsamEof.
  while (IsamEof(slot) == 0) {
    ASSERT_EQ(IsamRead(slot, record.data(), 0), 0);
    order += testing::IdOf(record);
    ASSERT_EQ(IsamNext(slot), 0);
  }
  EXPECT_EQ(order, "abbc");
  ASSERT_EQ(IsamClose(slot), 0);
  EXPECT_EQ(IntegrityFindings(path), "");

  // Dropping takes the index and its blocks away; a selected index stays.
  slot = 0;
  ASSERT_EQ(IsamOpen(path, slot), 0);
  ASSERT_EQ(IsamSelectIndex(slot, "both"), 0);
  EXPECT_EQ(IsamDropIndex(slot, "both"), kStatusBusy);
  // Once the cursor has left "both", nothing holds that index and the drop goes through.
  ASSERT_EQ(IsamSelectIndex(slot, ""), 0);
  EXPECT_EQ(IsamDropIndex(slot, "both"), 0);
  EXPECT_EQ(IsamSelectIndex(slot, "both"), kStatusNoSuchIndex);
  EXPECT_EQ(IsamDropIndex(slot, "both"), kStatusNoSuchIndex);
  EXPECT_EQ(IsamSelectIndex(slot, "id"), 0);
  ASSERT_EQ(IsamClose(slot), 0);
  EXPECT_EQ(IntegrityFindings(path), "");
}

}  // namespace
}  // namespace cardora::isam
