/*
 * Exercises adding, reading, updating, deleting and finding records through the Isam calls, on
 * database files in a temporary directory. The state that ties the calls together is the slot's
 * cursor: adds, finds, gotos and steps move it, and reads, updates and deletes act on the record
 * it stands on, so the order of calls in a test matters. Selecting an index puts the cursor on the
 * first record in that order, and an empty index name selects the physical order. A record address
 * holds the block number in its upper 16 bits and the byte offset within the block in the lower
 * 16. Two tests go below these calls and edit an index tree directly to produce a damaged file.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "isam/core/btree_delete.h"
#include "isam/core/btree_insert.h"
#include "isam/core/engine_state.h"
#include "isam/core/file_context.h"
#include "isam/isam.h"
#include "isam/records_test_support.h"

namespace cardora::isam {

using namespace core;

using namespace core;
namespace {

using testing::Card;
using testing::CreateCardFile;
using testing::FileBytes;
using testing::IdOf;
using testing::IntegrityFindings;
using testing::Long;
using testing::TempDirectory;

// Engine state is shared by the whole process, so it is reset before and after a test. The fixture
// object is new for each test, and with it the directory, so no test sees another's file.
class RecordOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineReset();
    path_ = dir_.File("cards.dat");
  }
  void TearDown() override { EngineReset(); }

  // Leaves the new record current on success, which the tests use to learn its address through
  // IsamCurrentRecord. The returned status must be checked by the caller.
  int16_t AddCard(int16_t slot, const std::string& id, const std::string& info = "",
                  int16_t lock_mode = 0) {
    std::vector<uint8_t> card = Card(id, info);
    return IsamAdd(slot, card.data(), lock_mode);
  }
  // A failed read comes back as text such as "status -38", so it shows up inside the compared
  // string instead of stopping the test. The read also replaces the record kept for the update
  // check.
  std::string CurrentId(int16_t slot) {
    std::vector<uint8_t> record(testing::kCardLength);
    const int16_t status = IsamRead(slot, record.data(), 0);
    return status == 0 ? IdOf(record) : "status " + std::to_string(status);
  }
  // The ids from the current record to the end, in the current order.
  std::string WalkForward(int16_t slot) {
    std::string ids;
    // The bound stops a walk that would never reach the end, for instance over entries that form a
    // circle. A normal walk finishes with the cursor past the last record, so callers must
    // reposition before they read again.
    for (int guard = 0; guard < 1000 && IsamCurrentRecord(slot) != 0; ++guard) {
      ids += CurrentId(slot) + " ";
      if (IsamNext(slot) != 0) return ids + "(next failed)";
    }
    return ids;
  }

  TempDirectory dir_;
  std::string path_;
};

TEST_F(RecordOperationsTest, AddingToAFileWithoutFieldsIsRefused) {
  testing::WriteFileBytes(path_, {});  // an empty file opens as a database without fields
  int16_t slot = 0;
  ASSERT_EQ(IsamOpen(path_, slot), 0);
  EXPECT_EQ(IsamRecordLength(slot), 0);
  std::vector<uint8_t> card = Card("x");
  EXPECT_EQ(IsamAdd(slot, card.data(), 0), kStatusNoRecord);
  EXPECT_EQ(IsamRecordCount(slot), 0);
}

TEST_F(RecordOperationsTest, AutoNumbersAndUniqueKeys) {
  // The number takes 4 bytes and the id 6, which gives the 10-byte records built below.
  std::vector<FieldDef> fields = {{"number", 3, 0, 0}, {"id", 15, 6, 0}};
  int32_t block_size = -1;
  int32_t initial_size = 0;
  int16_t slot = 0;
  ASSERT_EQ(IsamCreate(path_, block_size, initial_size, fields, 1, slot), 0);
  // The 1 makes the index refuse duplicate keys, which the two refused steps below depend on.
  ASSERT_EQ(IsamCreateIndex(slot, "id", 1, {"id"}), 0);
  auto record = [](int32_t number, const std::string& id) {
    std::vector<uint8_t> r(10, ' ');
    // The number is stored with its lowest byte first: 50 becomes the bytes 50, 0, 0, 0.
    for (int i = 0; i < 4; ++i)
      r[i] = static_cast<uint8_t>((number >> (8 * i)) & 0xFF);
    std::memcpy(r.data() + 4, id.data(), std::min<std::size_t>(id.size(), 6));
    return r;
  };
  // A given 0 asks for the next automatic number, which the add writes back into the caller's
  // buffer. The 50 does not advance the counter, so "d" gets 3. The refused "a" returns its number
  // and leaves 0 in the buffer, so "e" gets 4 and not 5.
  struct Step {
    int32_t given;
    const char* id;
    int16_t status;
    int32_t stored;  // the number in the buffer afterwards
  } steps[] = {
      {0, "a", 0, 1},
      {0, "b", 0, 2},
      {50, "c", 0, 50},  // given numbers stay and do not count
      {0, "d", 0, 3},
      {0, "a", kStatusDuplicateKey, 0},  // refused: the number goes back
      {7, "a", kStatusDuplicateKey, 7},
      {0, "e", 0, 4},
  };
  int32_t count = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.id);
    std::vector<uint8_t> r = record(s.given, s.id);
    EXPECT_EQ(IsamAdd(slot, r.data(), 0), s.status);
    EXPECT_EQ(Long(r, 0), s.stored);
    // A refused add must leave the record count as it was, so the expected count rises with
    // successful steps alone.
    if (s.status == 0) ++count;
    EXPECT_EQ(IsamRecordCount(slot), count);
  }
  ASSERT_EQ(IsamClose(slot), 0);
  EXPECT_EQ(IntegrityFindings(path_), "");
}

TEST_F(RecordOperationsTest, AddInEveryLockModeSucceeds) {
  const int16_t slot = CreateCardFile(path_);
  for (int16_t mode = 0; mode <= 5; ++mode) {
    SCOPED_TRACE(mode);
    // Modes 2 and 4 leave a soft lock on the added record. Mode 5 also concerns soft locks, but
    // leaves none behind after an add.
    const bool locks = mode == 2 || mode == 4;
    ASSERT_EQ(AddCard(slot, "m" + std::to_string(mode), "", mode), 0);
    const int32_t address = IsamCurrentRecord(slot);
    ASSERT_NE(address, 0);
    EXPECT_EQ(IsamRecordCount(slot), mode + 1);
    const std::vector<uint8_t> bytes = FileBytes(path_);
    // Turns the address into a file position: block number times the block size of 1536, plus the
    // offset in the block, plus 4 to reach the slot's lock counter. Address 0x00020014 would give
    // 2 * 1536 + 20 + 4 = 3096.
    const auto counter = static_cast<std::size_t>(address >> 16) * 1536 + (address & 0xFFFF) + 4;
    EXPECT_EQ(testing::Word(bytes, counter), locks ? 1 : 0);
    // Only the modes that took a soft lock leave one to release.
    EXPECT_EQ(IsamUnlockRecord(slot), locks ? 0 : kStatusSoftLockNotHeld);
  }
}

TEST_F(RecordOperationsTest, UpdateWritesOnlyWhatChanged) {
  const int16_t slot = CreateCardFile(path_);
  ASSERT_EQ(AddCard(slot, "one", "first text"), 0);
  ASSERT_EQ(AddCard(slot, "two", "second text"), 0);
  ASSERT_EQ(IsamSelectIndex(slot, "id"), 0);
  std::vector<uint8_t> record(testing::kCardLength);
  // Selecting the index placed the cursor on "one", the lower id. Reading it gives the update a
  // kept record to check against.
  ASSERT_EQ(IsamRead(slot, record.data(), 0), 0);

  const std::vector<uint8_t> before = FileBytes(path_);
  // Writing back the bytes just read must leave the whole file identical, header included.
  EXPECT_EQ(IsamUpdate(slot, record.data(), 0), 0);
  EXPECT_EQ(FileBytes(path_), before);

  // A new text, then a new id: the record keeps its address and the index
  // follows the key.
  const int32_t address = IsamCurrentRecord(slot);
  std::vector<uint8_t> changed = Card("one", "other text");
  ASSERT_EQ(IsamUpdate(slot, changed.data(), 0), 0);
  EXPECT_NE(FileBytes(path_), before);
  changed = Card("zz", "other text");
  // No read comes between the two updates, so a successful update has to leave the record ready
  // for another one.
  ASSERT_EQ(IsamUpdate(slot, changed.data(), 0), 0);
  EXPECT_EQ(IsamCurrentRecord(slot), address);
  ASSERT_EQ(IsamFirst(slot), 0);
  // The former "one" sorted before "two" and now sorts after it as "zz". An old entry left in the
  // index would show up here as an extra id.
  EXPECT_EQ(WalkForward(slot), "two zz ");
  ASSERT_EQ(IsamClose(slot), 0);
  EXPECT_EQ(IntegrityFindings(path_), "");
}

// Text keys equal without regard to case: an id rewritten in other letter
// case keeps one entry, which follows the record.
TEST_F(RecordOperationsTest, IdRewrittenInOtherCase) {
  const int16_t slot = CreateCardFile(path_);
  ASSERT_EQ(AddCard(slot, "abc", "text"), 0);
  ASSERT_EQ(AddCard(slot, "abd"), 0);
  ASSERT_EQ(IsamSelectIndex(slot, "id"), 0);
  std::vector<uint8_t> key = Card("abc");
  // The cursor must be on "abc" before the update, since IsamUpdate changes the current record and
  // does not search by the id in the buffer.
  ASSERT_EQ(IsamFind(slot, key.data(), kFindEqual), 0);
  std::vector<uint8_t> upper = Card("ABC", "text");
  ASSERT_EQ(IsamUpdate(slot, upper.data(), 0), 0);
  ASSERT_EQ(IsamFirst(slot), 0);
  EXPECT_EQ(WalkForward(slot), "ABC abd ");
  // The lower-case key still finds the record, while the stored text is returned in its new case.
  ASSERT_EQ(IsamFind(slot, key.data(), kFindEqual), 0);
  EXPECT_EQ(CurrentId(slot), "ABC");
  ASSERT_EQ(IsamDelete(slot), 0);
  EXPECT_EQ(CurrentId(slot), "abd");
  ASSERT_EQ(IsamDelete(slot), 0);
  // Going to the first record of an empty index succeeds. Emptiness shows in the current record
  // being 0 and in the end flag, not in the status.
  ASSERT_EQ(IsamFirst(slot), 0);
  EXPECT_EQ(IsamCurrentRecord(slot), 0);
  EXPECT_EQ(IsamEof(slot), kTrue);
}

TEST_F(RecordOperationsTest, DeleteMovesToTheNextRecordAndSlotsAreReused) {
  const int16_t slot = CreateCardFile(path_);
  for (const char* id : {"c", "a", "b"})
    ASSERT_EQ(AddCard(slot, id), 0);
  ASSERT_EQ(IsamSelectIndex(slot, "id"), 0);
  // The index order is a, b, c, and selecting it put the cursor on "a".
  ASSERT_EQ(IsamNext(slot), 0);  // on "b"
  ASSERT_EQ(IsamDelete(slot), 0);
  EXPECT_EQ(CurrentId(slot), "c");
  EXPECT_EQ(IsamEof(slot), 0);
  // Deleting the last record leaves the end and no current record.
  const int32_t freed = IsamCurrentRecord(slot);
  ASSERT_EQ(IsamDelete(slot), 0);
  EXPECT_EQ(IsamCurrentRecord(slot), 0);
  EXPECT_EQ(IsamEof(slot), kTrue);
  // With no current record a delete is refused and the count stays at 1, for the remaining "a".
  EXPECT_EQ(IsamDelete(slot), kStatusNoRecord);
  EXPECT_EQ(IsamRecordCount(slot), 1);
  // The freed slot takes the next record.
  ASSERT_EQ(AddCard(slot, "d"), 0);
  // The slots of "b" and "c" are both free at this point, and the add takes that of "c", the one
  // freed last.
  EXPECT_EQ(IsamCurrentRecord(slot), freed);
  ASSERT_EQ(IsamFirst(slot), 0);
  EXPECT_EQ(WalkForward(slot), "a d ");
  ASSERT_EQ(IsamClose(slot), 0);
  EXPECT_EQ(IntegrityFindings(path_), "");
}

TEST_F(RecordOperationsTest, DeleteInPhysicalOrderMovesToTheNextSlot) {
  const int16_t slot = CreateCardFile(path_);
  for (const char* id : {"p", "q", "r", "s", "t"})
    ASSERT_EQ(AddCard(slot, id), 0);
  // Physical order follows the slots in the file. These ids were added in order to a new file, so
  // they lie as p q, r s, t with two slots to a block.
  ASSERT_EQ(IsamSelectIndex(slot, ""), 0);
  EXPECT_EQ(WalkForward(slot), "p q r s t ");
  ASSERT_EQ(IsamFirst(slot), 0);
  ASSERT_EQ(IsamNext(slot), 0);  // "q", the second slot of the first block
  ASSERT_EQ(IsamDelete(slot), 0);
  EXPECT_EQ(CurrentId(slot), "r");  // the first slot of the next block
  // "r" goes from the first slot of its block, so the next record is "s" in the same block,
  // whereas the delete before had to cross into another block.
  ASSERT_EQ(IsamDelete(slot), 0);
  EXPECT_EQ(CurrentId(slot), "s");
  ASSERT_EQ(IsamFirst(slot), 0);
  EXPECT_EQ(WalkForward(slot), "p s t ");
  ASSERT_EQ(IsamLast(slot), 0);
  std::string back;
  // Walking back over the freed slots must skip them just as the forward walk does. Stepping
  // before the first record succeeds and leaves no current record, which ends the loop.
  while (IsamCurrentRecord(slot) != 0) {
    back += CurrentId(slot) + " ";
    ASSERT_EQ(IsamPrev(slot), 0);
  }
  EXPECT_EQ(back, "t s p ");
  ASSERT_EQ(IsamClose(slot), 0);
  EXPECT_EQ(IntegrityFindings(path_), "");
}

TEST_F(RecordOperationsTest, StepsPastTheEndsAndGotoAmongEqualKeys) {
  const int16_t slot = CreateCardFile(path_);
  ASSERT_EQ(AddCard(slot, "same", "first"), 0);
  ASSERT_EQ(AddCard(slot, "same", "second"), 0);
  const int32_t second = IsamCurrentRecord(slot);
  ASSERT_EQ(AddCard(slot, "zz"), 0);
  ASSERT_EQ(AddCard(slot, "aa"), 0);
  // By id the order is aa, same, same, zz, and physically it is same, same, zz, aa. The last
  // record therefore differs between the passes, while the rules at both ends are the same.
  for (const char* index : {"id", ""}) {
    SCOPED_TRACE(index);
    ASSERT_EQ(IsamSelectIndex(slot, index), 0);
    ASSERT_EQ(IsamLast(slot), 0);
    const int32_t last = IsamCurrentRecord(slot);
    EXPECT_EQ(IsamNext(slot), 0);
    EXPECT_EQ(IsamCurrentRecord(slot), 0);
    EXPECT_EQ(IsamEof(slot), kTrue);
    EXPECT_EQ(IsamBof(slot), kFalse);
    // The first step past the end succeeds and sets the end flag. A further step has no record to
    // start from and is refused, but IsamLast still recovers the cursor.
    EXPECT_EQ(IsamNext(slot), kStatusNoRecord);
    ASSERT_EQ(IsamLast(slot), 0);
    EXPECT_EQ(IsamCurrentRecord(slot), last);
    ASSERT_EQ(IsamFirst(slot), 0);
    EXPECT_EQ(IsamPrev(slot), 0);
    EXPECT_EQ(IsamCurrentRecord(slot), 0);
    EXPECT_EQ(IsamBof(slot), kTrue);
    EXPECT_EQ(IsamEof(slot), kFalse);
    // Goto lands on the record asked for, also the second of equal keys.
    ASSERT_EQ(IsamGoto(slot, second), 0);
    EXPECT_EQ(IsamCurrentRecord(slot), second);
    std::vector<uint8_t> record(testing::kCardLength);
    ASSERT_EQ(IsamRead(slot, record.data(), 0), 0);
    EXPECT_EQ(record, Card("same", "second"));
  }
  ASSERT_EQ(IsamSelectIndex(slot, "id"), 0);
  ASSERT_EQ(IsamGoto(slot, second), 0);
  // Had the goto landed on the first of the equal keys, the walk would begin with "same" twice.
  EXPECT_EQ(WalkForward(slot), "same zz ");
  ASSERT_EQ(IsamGoto(slot, second), 0);
  ASSERT_EQ(IsamPrev(slot), 0);
  EXPECT_EQ(CurrentId(slot), "same");
  EXPECT_NE(IsamCurrentRecord(slot), second);
  // A record the index does not hold: the cursor stays.
  const int32_t before = IsamCurrentRecord(slot);
  // The address means block 0x7FFF, offset 20, far beyond this small file.
  EXPECT_NE(IsamGoto(slot, 0x7FFF0014), 0);
  EXPECT_EQ(IsamCurrentRecord(slot), before);
}

TEST_F(RecordOperationsTest, FindModesOnEqualAndMissingKeys) {
  const int16_t slot = CreateCardFile(path_);
  for (const char* id : {"b", "d", "d", "f"})
    ASSERT_EQ(AddCard(slot, id), 0);
  ASSERT_EQ(IsamSelectIndex(slot, "id"), 0);
  // The keys in the index are b, d, d, f. Above "d" skips both equal entries and gives "f", below
  // "d" gives "b", and not above "e" falls back to "d". "D" finds "d" because case does not count.
  struct Case {
    const char* key;
    int16_t mode;
    const char* found;  // "" for nothing
  } cases[] = {
      {"d", kFindEqual, "d"},    {"c", kFindEqual, ""},     {"D", kFindEqual, "d"},
      {"c", kFindNotBelow, "d"}, {"d", kFindNotBelow, "d"}, {"g", kFindNotBelow, ""},
      {"d", kFindAbove, "f"},    {"f", kFindAbove, ""},     {"a", kFindAbove, "b"},
      {"e", kFindNotAbove, "d"}, {"a", kFindNotAbove, ""},  {"z", kFindNotAbove, "f"},
      {"d", kFindBelow, "b"},    {"b", kFindBelow, ""},     {"c", kFindBelow, "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " mode " + std::to_string(c.mode));
    std::vector<uint8_t> key = Card(c.key);
    // The key is cut to the 6 bytes of the id field.
    key.resize(6);
    // A search without a match still returns 0. Callers recognise it by the missing current
    // record, with the end and beginning flags both set, unlike a step past one end, which sets a
    // single flag.
    ASSERT_EQ(IsamFind(slot, key.data(), c.mode), 0);
    if (*c.found == '\0') {
      EXPECT_EQ(IsamCurrentRecord(slot), 0);
      EXPECT_EQ(IsamEof(slot), kTrue);
      EXPECT_EQ(IsamBof(slot), kTrue);
    } else {
      EXPECT_EQ(CurrentId(slot), c.found);
      EXPECT_EQ(IsamEof(slot), kFalse);
      EXPECT_EQ(IsamBof(slot), kFalse);
    }
  }
  // The first of two equal keys: the next step is the other one.
  std::vector<uint8_t> key = Card("d");
  ASSERT_EQ(IsamFind(slot, key.data(), kFindNotAbove), 0);
  EXPECT_EQ(WalkForward(slot), "d d f ");
  // 9 is not a find mode and gives the same status as a find in physical order, where there is no
  // key to search by.
  EXPECT_EQ(IsamFind(slot, key.data(), 9), kStatusNoRecord);
  ASSERT_EQ(IsamSelectIndex(slot, ""), 0);
  EXPECT_EQ(IsamFind(slot, key.data(), kFindEqual), kStatusNoRecord);
}

// A block that holds a single slot is full and empty at once: reused after
// its record went, it must be listed again for walks and index builds.
TEST_F(RecordOperationsTest, OneSlotBlockReusedAfterDeleteIsWalkedAgain) {
  // The fields make 1000 bytes, and a slot adds 16 bytes to the record, which gives the 1016 used
  // below.
  std::vector<FieldDef> fields = {{"id", 15, 6, 0}, {"text", 15, 994, 0}};
  int32_t block_size = -1;
  int32_t initial_size = 0;
  int16_t slot = 0;
  ASSERT_EQ(IsamCreate(path_, block_size, initial_size, fields, 1, slot), 0);
  ASSERT_EQ(block_size, 1536);  // (1536 - 20) / 1016: one slot per block
  auto record = [](const std::string& id) {
    std::vector<uint8_t> r(1000, ' ');
    std::memcpy(r.data(), id.data(), id.size());
    return r;
  };
  std::vector<uint8_t> r = record("A");
  ASSERT_EQ(IsamAdd(slot, r.data(), 0), 0);
  const int32_t first = IsamCurrentRecord(slot);
  r = record("B");
  ASSERT_EQ(IsamAdd(slot, r.data(), 0), 0);
  ASSERT_EQ(IsamGoto(slot, first), 0);
  ASSERT_EQ(IsamDelete(slot), 0);
  r = record("C");
  ASSERT_EQ(IsamAdd(slot, r.data(), 0), 0);
  // "C" must sit in the old slot of "A", otherwise the test would not cover a reused block.
  EXPECT_EQ(IsamCurrentRecord(slot), first);

  // The index is built after the reuse, so the build itself has to visit the reused block.
  ASSERT_EQ(IsamCreateIndex(slot, "id", 0, {"id"}), 0);
  for (const char* index : {"", "id"}) {
    SCOPED_TRACE(index);
    ASSERT_EQ(IsamSelectIndex(slot, index), 0);
    std::string ids;
    std::vector<uint8_t> read(1000);
    // The card helpers expect records of kCardLength, so this walk reads its own 1000-byte
    // records.
    while (IsamCurrentRecord(slot) != 0) {
      ASSERT_EQ(IsamRead(slot, read.data(), 0), 0);
      ids += static_cast<char>(read[0]);
      ASSERT_EQ(IsamNext(slot), 0);
    }
    // Physical order gives C then B and the index B then C, so the check ignores order. A size of
    // 2 with both letters present rules out a lost or repeated record.
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_NE(ids.find('B'), std::string::npos);
    EXPECT_NE(ids.find('C'), std::string::npos);
  }
  ASSERT_EQ(IsamClose(slot), 0);
  EXPECT_EQ(IntegrityFindings(path_), "");
}

TEST_F(RecordOperationsTest, ReadAtKeepsTheUpdateCheckOfTheRecordRead) {
  const int16_t slot = CreateCardFile(path_);
  ASSERT_EQ(AddCard(slot, "one"), 0);
  const int32_t one = IsamCurrentRecord(slot);
  ASSERT_EQ(AddCard(slot, "two"), 0);
  std::vector<uint8_t> record(testing::kCardLength);
  ASSERT_EQ(IsamRead(slot, record.data(), 0), 0);  // "two" is the kept one
  // Reading by address moves the cursor to "one" and replaces the kept check of "two". Without
  // that the update below would compare "one" with the wrong record.
  ASSERT_EQ(IsamReadAt(slot, one, record.data(), 0), 0);
  EXPECT_EQ(IdOf(record), "one");
  EXPECT_EQ(IsamCurrentRecord(slot), one);
  std::vector<uint8_t> changed = Card("one", "new text");
  EXPECT_EQ(IsamUpdate(slot, changed.data(), 0), 0);
  // Addresses that name no record.
  EXPECT_EQ(IsamReadAt(slot, 0, record.data(), 0), kStatusNoRecord);
  // Offset 20 is where the first slot of a block begins, so 21 points inside a slot and not at its
  // start.
  EXPECT_EQ(IsamReadAt(slot, (one & ~0xFFFF) | 21, record.data(), 0), kStatusNotDataBlock);
  EXPECT_EQ(IsamReadAt(slot, 0x00000014, record.data(), 0), kStatusNotDataBlock);  // block 0
  EXPECT_EQ(IsamCompare("abc", "ABC"), 0);
  // Comparison ignores case, and a text that is the beginning of a longer one sorts before it.
  EXPECT_EQ(IsamCompare("ab", "abc"), -1);
  EXPECT_EQ(IsamCompare("b", "Abc"), 1);
}

// Index entries that name the wrong slot (left by damage): a read through
// them gives a status, never the data in the slot.
TEST_F(RecordOperationsTest, ReadThroughAStaleEntryGivesAStatus) {
  const int16_t slot = CreateCardFile(path_);
  ASSERT_EQ(AddCard(slot, "aa"), 0);
  const int32_t aa = IsamCurrentRecord(slot);
  ASSERT_EQ(AddCard(slot, "bb"), 0);
  const int32_t bb = IsamCurrentRecord(slot);
  ASSERT_EQ(IsamGoto(slot, bb), 0);
  ASSERT_EQ(IsamDelete(slot), 0);
  // "cc" names the slot of "aa", "dd" the freed slot of "bb".
  for (auto [key, address] : {std::pair<const char*, int32_t>{"cc", aa}, {"dd", bb}}) {
    // The tree calls work on the selected file and index, and need block 0 locked while they run.
    ASSERT_EQ(FileSelect(slot, "id", false, false), 0);
    ASSERT_EQ(LockBlock(0, kWaitForever), 0);
    std::vector<uint8_t> k = Card(key);
    // TreeInsert receives just the key and takes the record address for the new entry from the
    // engine state, so this must be set before the call.
    Engine().current_record_address = address;
    ASSERT_EQ(TreeInsert(k.data()), 0);
    UnlockBlock(0);
  }
  ASSERT_EQ(IsamSelectIndex(slot, "id"), 0);
  struct Case {
    const char* key;
    int16_t status;
  } cases[] = {{"cc", kStatusKeyVanished}, {"dd", kStatusKeyVanished}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::vector<uint8_t> key = Card(c.key);
    ASSERT_EQ(IsamFind(slot, key.data(), kFindEqual), 0);
    // The buffer is filled with 'u' so that a read which copied something before failing would be
    // noticed.
    std::vector<uint8_t> record(testing::kCardLength, 'u');
    EXPECT_EQ(IsamRead(slot, record.data(), 0), c.status);
    EXPECT_EQ(record, std::vector<uint8_t>(testing::kCardLength, 'u'));
  }
}

// A delete whose key cannot leave one index leaves the record and all its
// keys as they were.
TEST_F(RecordOperationsTest, DeleteThatCannotRemoveAKeyChangesNothing) {
  const int16_t slot = CreateCardFile(path_);
  ASSERT_EQ(IsamCreateIndex(slot, "picture", 0, {"picture"}), 0);
  std::vector<uint8_t> card = Card("key", "", "pic");
  ASSERT_EQ(IsamAdd(slot, card.data(), 0), 0);
  const int32_t address = IsamCurrentRecord(slot);
  ASSERT_EQ(AddCard(slot, "other"), 0);
  // Damage: the second index loses the record's key.
  ASSERT_EQ(FileSelect(slot, "picture", false, false), 0);
  ASSERT_EQ(LockBlock(0, kWaitForever), 0);
  // The picture field is the 25 bytes after the 6-byte id, bytes 6 to 30 of the record.
  std::vector<uint8_t> key(card.begin() + 6, card.begin() + 31);
  // The address picks out the entry to remove, as the key alone does not name a record.
  Engine().current_record_address = address;
  ASSERT_EQ(TreeDelete(key.data()), 0);
  UnlockBlock(0);

  ASSERT_EQ(IsamSelectIndex(slot, "id"), 0);
  ASSERT_EQ(IsamGoto(slot, address), 0);
  // The id key can be removed but the picture key is no longer there, so the whole delete must
  // fail.
  EXPECT_EQ(IsamDelete(slot), kStatusNoRecord);
  EXPECT_EQ(IsamRecordCount(slot), 2);
  ASSERT_EQ(IsamFirst(slot), 0);
  // Both ids still appear in the id index, so the failed delete left no record without its key.
  EXPECT_EQ(WalkForward(slot), "key other ");
}

}  // namespace
}  // namespace cardora::isam
