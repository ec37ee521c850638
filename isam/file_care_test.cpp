// Copies taken while the file is in use, compaction and repair.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "isam/core/engine_state.h"
#include "isam/core/presence_mark.h"
#include "isam/file_description.h"
#include "isam/isam.h"
#include "isam/records_test_support.h"

namespace cardora::isam {
namespace {

namespace fs = std::filesystem;
using testing::Card;
using testing::IdOf;
using testing::kCardLength;
using testing::StartChild;
using testing::WaitChild;
using Record = std::vector<uint8_t>;

// The card file's definition as a tool hands it to a repair.
FileDefinition CardDefinition() {
  // The third member holds the auto-number counters, all zero here. The 0 beside the index name
  // means that duplicates are allowed, which the cards need because MakeCards repeats ids.
  return {1536, testing::CardFields(), {0, 0, 0}, {{"id", 0, {"id"}}}};
}

// Every record in physical order with the file position of its data.
std::vector<std::pair<int64_t, Record>> RecordsWithPlaces(const std::string& path) {
  // Walks the file with the engine itself, so the places are those the engine uses. The damage
  // test later looks at the same places in the raw bytes.
  std::vector<std::pair<int64_t, Record>> records;
  int16_t slot = 0;
  EXPECT_EQ(IsamOpenReadOnly(path, slot), 0);
  const int64_t block_size = IsamBlockSize(slot);
  while (IsamCurrentRecord(slot) != 0) {
    // The address is taken as unsigned so that the shift below cannot drag a sign bit into the
    // block number.
    const auto address = static_cast<uint32_t>(IsamCurrentRecord(slot));
    Record read(kCardLength);
    EXPECT_EQ(IsamRead(slot, read.data(), 3), 0);
    // The upper 16 bits of an address are the block number, the lower 16 the offset within that
    // block. With blocks of 1536 bytes, address 0x00030040 is block 3, offset 64, so position 3 *
    // 1536 + 64 = 4672. The block number is widened before the multiplication.
    records.emplace_back(static_cast<int64_t>(address >> 16) * block_size + (address & 0xFFFF),
                         read);
    EXPECT_EQ(IsamNext(slot), 0);
  }
  EXPECT_EQ(IsamClose(slot), 0);
  return records;
}

// Compares sets of cards without regard to order while still counting equal ones, so a card lost
// or saved twice shows up.
std::multiset<Record> Multiset(const std::vector<Record>& records) {
  return {records.begin(), records.end()};
}

class FileCareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT leaves a test before its IsamClose, so the engine is reset both before and
    // after each test.
    core::EngineReset();
    path_ = dir_.File("cards.dat");
  }
  void TearDown() override { core::EngineReset(); }

  // A card file of count cards with texts of their own.
  void MakeCards(int count) {
    // Ids repeat after 997 cards: card 997 has the id C0 again, and only its text tells it from
    // card 0. All additions go into one batch, so the file holds either the full count or the test
    // has already failed.
    const int16_t slot = testing::CreateCardFile(path_);
    ASSERT_EQ(IsamBatchBegin(slot), 0);
    for (int i = 0; i < count; ++i) {
      Record card = Card("C" + std::to_string(i % 997), "card number " + std::to_string(i));
      ASSERT_EQ(IsamAdd(slot, card.data(), 1), 0);
    }
    ASSERT_EQ(IsamBatchCommit(slot), 0);
    ASSERT_EQ(IsamClose(slot), 0);
  }

  testing::TempDirectory dir_;
  std::string path_;
};

// The target already exists with other content and the source gets a mode of its own, so the test
// can tell a true replacement from a write into the old file.
TEST_F(FileCareTest, ABackupIsTheFileAsItIsAndReplacesAnOlderOne) {
  MakeCards(300);
  const Record before = testing::FileBytes(path_);
  const std::string copy = dir_.File("copy.dat");
  testing::WriteFileBytes(copy, {'o', 'l', 'd'});
  ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
  FileCareReport report;
  ASSERT_EQ(IsamBackup(path_, copy, report), 0) << report.check.Text();
  EXPECT_EQ(testing::FileBytes(copy), before);
  EXPECT_EQ(testing::FileBytes(path_), before);
  EXPECT_EQ(report.records, 300);
  EXPECT_TRUE(report.check.Clean());
  struct stat status {};
  ASSERT_EQ(::stat(copy.c_str(), &status), 0);
  // st_mode also carries the file type, which the mask removes before the permissions are
  // compared.
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  // Nothing else was left beside it.
  int entries = 0;
  // Only cards.dat and copy.dat may be there; a third entry would be a working file the backup
  // forgot to remove.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_.path()))
    ++entries;
  EXPECT_EQ(entries, 2);
  // The file itself is no place for its copy.
  EXPECT_EQ(IsamBackup(path_, path_, report), kStatusNoRecord);
  // The directory "none" was never made, so the copy cannot be created, and the source must come
  // through that failure unchanged.
  EXPECT_EQ(IsamBackup(path_, dir_.File("none/copy.dat"), report), 2);
  EXPECT_EQ(testing::FileBytes(path_), before);
}

// A copy waits for a change under way and holds the state after it, never
// a part of it.
TEST_F(FileCareTest, ABackupWaitsForAChangeUnderWay) {
  MakeCards(50);
  const std::string ready = dir_.File("ready");
  // The child returns a different number for each step that can fail, so the value from WaitChild
  // tells which one did.
  const pid_t writer = StartChild([&] {
    int16_t slot = 0;
    if (IsamOpen(path_, slot) != 0 || IsamBatchBegin(slot) != 0) return 1;
    for (int i = 0; i < 40; ++i) {
      Record card = Card("N" + std::to_string(i));
      if (IsamAdd(slot, card.data(), 1) != 0) return 2;
    }
    testing::WriteFileBytes(ready, {'1'});
    // The batch stays open for 300 ms after the flag appears, which gives the parent time to start
    // its backup in the middle of the change.
    usleep(300000);
    return IsamBatchCommit(slot) == 0 && IsamClose(slot) == 0 ? 0 : 3;
  });
  // Without this wait the backup could run before the batch begins and rightly copy only 50 cards.
  while (!fs::exists(ready))
    usleep(2000);
  FileCareReport report;
  const std::string copy = dir_.File("copy.dat");
  ASSERT_EQ(IsamBackup(path_, copy, report), 0) << report.check.Text();
  EXPECT_EQ(WaitChild(writer), 0);
  // 50 cards from MakeCards and 40 from the child's batch. A count of 50 would be the state before
  // the change, anything between them a part of it.
  EXPECT_EQ(report.records, 90);
  EXPECT_EQ(testing::IntegrityFindings(copy), "");
}

TEST_F(FileCareTest, CompactingAfterDeletionsShrinksTheFileAndKeepsItsCards) {
  MakeCards(10000);
  {
    int16_t slot = 0;
    ASSERT_EQ(IsamOpen(path_, slot), 0);
    ASSERT_EQ(IsamBatchBegin(slot), 0);
    int n = 0;
    while (IsamCurrentRecord(slot) != 0) {
      // Cards 0, 10, 20 and so on are stepped over and the nine after each are deleted, which
      // leaves 1000 of 10000. The loop relies on a deletion making the following record current;
      // an extra IsamNext after it would skip cards.
      ASSERT_EQ(n++ % 10 == 0 ? IsamNext(slot) : IsamDelete(slot), 0);
    }
    ASSERT_EQ(IsamBatchCommit(slot), 0);
    ASSERT_EQ(IsamClose(slot), 0);
  }
  // Taken after the deletions, since this is the state the compaction starts from and must keep as
  // the .bak file.
  const Record before = testing::FileBytes(path_);
  const std::vector<Record> cards = testing::RecordsInIdOrder(path_);
  ASSERT_EQ(cards.size(), 1000u);
  FileCareReport report;
  ASSERT_EQ(IsamCompact(path_, report), 0) << report.check.Text();
  EXPECT_EQ(report.records, 1000);
  EXPECT_EQ(report.size_before, static_cast<int64_t>(before.size()));
  // A tenth of the cards is left, but the new file may take up to a fifth of the old size, which
  // leaves room for the header, the index and partly filled blocks.
  EXPECT_LE(fs::file_size(path_) * 5, before.size());
  EXPECT_EQ(static_cast<int64_t>(fs::file_size(path_)), report.size_after);
  EXPECT_EQ(Multiset(testing::RecordsInIdOrder(path_)), Multiset(cards));
  EXPECT_EQ(testing::IntegrityFindings(path_), "");
  // The old file under its second name, as it was.
  EXPECT_EQ(testing::FileBytes(path_ + ".bak"), before);
  EXPECT_FALSE(IsamJournalPresent(path_));
  DatabaseInfo info;
  ASSERT_FALSE(InspectDatabase(path_, false, info));
  EXPECT_EQ(info.block_size, 1536);
  EXPECT_EQ(info.open_count, 0);
  ASSERT_EQ(info.indexes.size(), 1u);
  // 1000 cards share at most 997 ids, so some ids must occur twice and the new index has to go on
  // allowing that.
  EXPECT_TRUE(info.indexes[0].duplicates_allowed);
}

// The tag, the block size, the fields, the index options and the counters
// of auto-numbers come over; a counter left high by a program that died does
// not stop it.
TEST_F(FileCareTest, CompactingKeepsTheDefinitionAndItsCounters) {
  // The number takes 4 bytes and the name 20, which gives the 24-byte records below with the name
  // at offset 4.
  std::vector<FieldDef> fields = {{"number", 3, 0, 0}, {"name", 14, 20, 0}};
  int32_t block_size = 4096;
  int32_t initial_size = 0;
  int16_t slot = 0;
  ASSERT_EQ(IsamCreateDatabase(path_, block_size, initial_size, fields, 2,
                               {{"by name", 1, {"name"}}, {"by number", 0, {"number"}}}, slot),
            0);
  const int32_t chosen = block_size;
  for (const char* name : {"one", "two", "three", "four"}) {
    std::vector<uint8_t> record(24, 0);
    std::copy(name, name + std::strlen(name), record.begin() + 4);
    ASSERT_EQ(IsamAdd(slot, record.data(), 1), 0);
  }
  // The deleted card has the highest number. The counter stays at 4 while the highest number left
  // is 3, so a compaction that rebuilt the counter from the records would hand out 4 again.
  ASSERT_EQ(IsamSelectIndex(slot, "by name"), 0);
  ASSERT_EQ(IsamDelete(slot), 0);  // "four", number 4
  ASSERT_EQ(IsamClose(slot), 0);
  // The child's exit skips IsamClose, so its entry in the header's open count remains. The
  // compaction must see that nobody really has the file open.
  ASSERT_EQ(WaitChild(StartChild([&] {
              int16_t own = 0;
              return IsamOpen(path_, own);  // and dies without closing it
            })),
            0);
  DatabaseInfo before;
  ASSERT_FALSE(InspectDatabase(path_, false, before));
  EXPECT_EQ(before.open_count, 1);

  FileCareReport report;
  ASSERT_EQ(IsamCompact(path_, report), 0) << report.check.Text();
  DatabaseInfo after;
  ASSERT_FALSE(InspectDatabase(path_, false, after));
  EXPECT_EQ(after.tag, before.tag);
  EXPECT_EQ(after.block_size, chosen);
  EXPECT_EQ(after.open_count, 0);
  ASSERT_EQ(after.fields.size(), 2u);
  EXPECT_EQ(after.fields[0].auto_number, 4);
  ASSERT_EQ(after.indexes.size(), 2u);
  // Options 1 for "by name" and 0 for "by number" at creation: the first index refuses duplicates,
  // the second allows them, and their order is kept.
  EXPECT_FALSE(after.indexes[0].duplicates_allowed);
  EXPECT_TRUE(after.indexes[1].duplicates_allowed);
  ASSERT_EQ(IsamOpen(path_, slot), 0);
  std::vector<uint8_t> record(24, 0);
  std::copy_n("five", 4, record.begin() + 4);
  ASSERT_EQ(IsamAdd(slot, record.data(), 1), 0);
  // The record went in with number 0 and comes back with the next one after the kept counter of 4.
  EXPECT_EQ(testing::Long(record, 0), 5);
  // The fourth byte is the terminator, which overwrites the last letter of "five". The number is
  // cleared because the previous add wrote 5 into this buffer, so only the name can collide.
  std::copy_n("one\0", 4, record.begin() + 4);
  record[0] = 0;
  EXPECT_EQ(IsamAdd(slot, record.data(), 1), kStatusDuplicateKey);
  ASSERT_EQ(IsamClose(slot), 0);
}

// While another program has the file open, even only reading, a compaction
// is refused and changes nothing.
TEST_F(FileCareTest, CompactingAFileAnotherProgramHasOpenIsRefused) {
  MakeCards(20);
  for (bool reader : {false, true}) {
    SCOPED_TRACE(reader ? "a reader" : "a writer");
    // The pipe keeps the child alive with the file open: it blocks in read until the parent has
    // made its checks and sends one byte.
    int to_child[2];
    ASSERT_EQ(pipe(to_child), 0);
    const std::string ready = dir_.File("ready");
    // The flag of the first round would otherwise end the wait below before the second child has
    // opened the file.
    fs::remove(ready);
    const pid_t other = StartChild([&] {
      int16_t slot = 0;
      const int16_t opened = reader ? IsamOpenReadOnly(path_, slot) : IsamOpen(path_, slot);
      if (opened != 0) return 1;
      testing::WriteFileBytes(ready, {'1'});
      char order = 0;
      if (read(to_child[0], &order, 1) != 1) return 2;
      return IsamClose(slot) == 0 ? 0 : 3;
    });
    while (!fs::exists(ready))
      usleep(2000);
    const Record before = testing::FileBytes(path_);
    FileCareReport report;
    EXPECT_EQ(IsamCompact(path_, report), kStatusFileInUse);
    EXPECT_EQ(testing::FileBytes(path_), before);
    // The old file gets its second name only in a compaction that goes ahead, so a refusal must
    // leave no .bak behind.
    EXPECT_FALSE(fs::exists(path_ + ".bak"));
    ASSERT_EQ(write(to_child[1], "x", 1), 1);
    EXPECT_EQ(WaitChild(other), 0);
    close(to_child[0]);
    close(to_child[1]);
  }
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_.path()))
    ++entries;
  EXPECT_EQ(entries, 2);  // the file and the flag
}

TEST_F(FileCareTest, RepairOfASoundFileSavesEveryCard) {
  MakeCards(500);
  const Record before = testing::FileBytes(path_);
  FileCareReport report;
  const std::string saved = dir_.File("saved.dat");
  ASSERT_EQ(IsamRepair(path_, saved, CardDefinition(), report), 0) << report.check.Text();
  EXPECT_EQ(report.records, 500);
  EXPECT_EQ(report.records_lost, 0);
  EXPECT_EQ(Multiset(testing::RecordsInIdOrder(saved)), Multiset(testing::RecordsInIdOrder(path_)));
  EXPECT_EQ(testing::IntegrityFindings(saved), "");
  EXPECT_EQ(testing::FileBytes(path_), before);
  // Unlike a backup, a repair does not replace an existing target; saved.dat is there from the
  // first call.
  EXPECT_EQ(IsamRepair(path_, saved, CardDefinition(), report), kStatusFileExists);
}

// Copies damaged at random, in bytes, whole blocks and their length: a
// repair never fails on one, saves every record whose bytes are intact, and
// its new file checks clean.
TEST_F(FileCareTest, RepairSavesEveryIntactRecordOfADamagedFile) {
  MakeCards(600);
  const Record sound = testing::FileBytes(path_);
  const auto records = RecordsWithPlaces(path_);
  ASSERT_EQ(records.size(), 600u);
  constexpr std::size_t kBlock = 1536;
  // A fixed seed gives the same damage on each run, so a failing copy number can be run again.
  std::mt19937 random(2024);
#ifdef CARDORA_SANITIZED
  // Both counts are multiples of four, so each kind of damage gets the same share: 3 copies each
  // here, 10 each in the other build.
  const int copies = 12;
#else
  const int copies = 40;
#endif
  for (int copy = 0; copy < copies; ++copy) {
    Record damaged = sound;
    switch (copy % 4) {
      case 0:  // bursts of bytes
        for (int burst = 0; burst < 6; ++burst) {
          // Leaves 64 bytes after the start, so that at + 63 is still inside the file.
          const std::size_t at = random() % (damaged.size() - 64);
          // The limit is drawn again before each byte, so a burst writes at least one byte and at
          // most 40.
          for (int i = 0; i < 1 + static_cast<int>(random() % 40); ++i)
            damaged[at + random() % 64] = static_cast<uint8_t>(random());
        }
        break;
      case 1: {  // whole blocks: zeroed, random, another block's bytes
        for (int b = 0; b < 4; ++b) {
          const std::size_t block = random() % (damaged.size() / kBlock);
          const std::size_t other = random() % (damaged.size() / kBlock);
          for (std::size_t i = 0; i < kBlock; ++i) {
            // The last two rounds copy from the sound file, so the moved block is well formed but
            // stands in the wrong place, and its cards may then be found twice.
            damaged[block * kBlock + i] = b == 0   ? 0
                                          : b == 1 ? static_cast<uint8_t>(random())
                                                   : sound[other * kBlock + i];
          }
        }
        break;
      }
      case 2:  // cut short
        // At least two blocks remain and at least one byte goes; the cut may fall inside a block.
        damaged.resize(kBlock * 2 + random() % (damaged.size() - kBlock * 2));
        break;
      default:  // the header and the index
        for (int i = 0; i < 200; ++i)
          damaged[random() % (kBlock * 2)] = static_cast<uint8_t>(random());
        break;
    }
    const std::string path = dir_.File("damaged.dat");
    const std::string saved = dir_.File("saved.dat");
    // Needed before each repair, which refuses a target that exists.
    fs::remove(saved);
    testing::WriteFileBytes(path, damaged);
    SCOPED_TRACE("copy " + std::to_string(copy));
    FileCareReport report;
    ASSERT_EQ(IsamRepair(path, saved, CardDefinition(), report), 0) << report.check.Text();
    EXPECT_EQ(testing::FileBytes(path), damaged);
    EXPECT_EQ(testing::IntegrityFindings(saved), "");
    // The records whose slot bytes from the CRC on are as they were.
    std::vector<Record> intact;
    for (const auto& [place, record] : records) {
      // Damage confined to the first 12 bytes at a place does not count against a record: it must
      // still be saved. For place 3072 the CRC starts at 3084 and the compared range runs on over
      // 4 + kCardLength bytes.
      const auto from = static_cast<std::size_t>(place) + 12;
      const auto to = from + 4 + kCardLength;
      // The length is tested first, because in a copy cut short the range may lie past the end of
      // the damaged bytes.
      if (to <= damaged.size() && std::equal(damaged.begin() + static_cast<std::ptrdiff_t>(from),
                                             damaged.begin() + static_cast<std::ptrdiff_t>(to),
                                             sound.begin() + static_cast<std::ptrdiff_t>(from))) {
        intact.push_back(record);
      }
    }
    const std::vector<Record> got = testing::RecordsInIdOrder(saved);
    const std::multiset<Record> saved_set = Multiset(got);
    for (const Record& record : intact) {
      // At least once rather than exactly once, since a copied block can bring the same card in
      // again.
      EXPECT_GE(saved_set.count(record), 1u) << "lost: " << IdOf(record);
    }
    EXPECT_EQ(report.records, static_cast<int32_t>(got.size()));
    // With the header as it was, the records it counts and were not saved.
    const bool header_kept =
        copy % 4 != 1 && std::equal(sound.begin(), sound.begin() + 512, damaged.begin());
    // Block damage is left out even when the header survives: with cards present twice, the number
    // saved no longer says how many are missing.
    if (header_kept) {
      // The header still counts 600, so 580 saved cards must be reported as 20 lost.
      EXPECT_EQ(report.records_lost, 600 - static_cast<int32_t>(got.size()));
    }
    // EXPECT does not end the test, so this stops at the first bad copy before the next one
    // overwrites its files.
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace cardora::isam
