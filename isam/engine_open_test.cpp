/*
 * Checks how database files are opened, created, refused, counted and closed, by calling the
 * public Isam functions and then comparing the raw bytes on disk at fixed offsets. Test files are
 * built byte by byte in a temporary directory, so a case can start from a sound header, a foreign
 * tag or a damaged block. The engine keeps its slots, tag and settings in state shared by the
 * whole process, so it is reset around each test, and again inside a test that needs a fresh
 * start. A slot argument of 0 asks for a free slot, and the number chosen comes back in the same
 * variable.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "isam/core/engine_state.h"
#include "isam/core/file_context.h"
#include "isam/core/little_endian_test_support.h"
#include "isam/isam.h"
#include "isam/services/test_support.h"
#include "platform/host/dos_errors.h"

namespace cardora::isam {

using namespace core;

using namespace core;
namespace {

using testing::Get16;
using testing::Get32;
using testing::Put16;
using testing::Put32;

class EngineOpenTest : public ::testing::Test {
 protected:
  // The reset comes first so that slots, the tag or a lock wait left by an earlier test in this
  // process cannot change the results. The fatal assertion stops the test when there is no
  // directory to put its files in.
  void SetUp() override {
    EngineReset();
    ASSERT_FALSE(dir_.path().empty());
  }
  void TearDown() override { EngineReset(); }

  std::string PathOf(const std::string& name) { return dir_.File(name); }
  // Writes the bytes over whatever the name held before, so a test may call it again for the same
  // name. The stream closes on return, which puts the bytes in the file before the engine opens
  // it.
  std::string Make(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = PathOf(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // Reads the file through a stream of its own, so the result is what reached the file and not
  // what the engine remembers. A missing file gives an empty vector, just as a zero-length one
  // does.
  static std::vector<uint8_t> Raw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // A 512-byte initialised header carrying the given tag.
  static std::vector<uint8_t> Header(const std::string& tag) {
    // The bytes not set here stay 0, among them the six before the block size, the open counter at
    // 12 and the record length at 84. Tests overwrite single fields to make one fault at a time.
    std::vector<uint8_t> bytes(512, 0);
    Put32(bytes, 6, 512);
    std::memcpy(bytes.data() + 16, tag.data(), tag.size());
    return bytes;
  }

  // Destroyed with the fixture, after TearDown, so the engine has let go of its files before the
  // directory object goes.
  services::testing::TemporaryDirectory dir_;
};

TEST_F(EngineOpenTest, ZeroLengthFileBecomesAnEmptyDatabase) {
  const std::string path = Make("empty.dat", {});
  int16_t slot = 0;
  ASSERT_EQ(IsamOpen(path, slot), 0);
  EXPECT_EQ(slot, 1);
  std::vector<uint8_t> raw = Raw(path);
  ASSERT_EQ(raw.size(), 512u);
  EXPECT_EQ(Get32(raw, 6), 512);  // BlockSize
  EXPECT_EQ(Get16(raw, 12), 1);   // OpenCount
  const std::string banner = IsamVersionBanner();
  // Keeps the banner within bytes 16 to 79, clear of the record length at 84.
  ASSERT_LE(banner.size(), 64u);
  EXPECT_NE(banner.find("Cardora ISAM"), std::string::npos);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw.data() + 16), banner.size()), banner);
  // Beyond the block size, the open counter and the banner, a new header must be all zero. A stray
  // byte is reported with its offset.
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const bool known =
        (i >= 6 && i < 10) || (i >= 12 && i < 14) || (i >= 16 && i < 16 + banner.size());
    if (!known) {
      ASSERT_EQ(raw[i], 0) << "byte " << i;
    }
  }
  EXPECT_EQ(IsamRecordLength(slot), 0);
  EXPECT_EQ(IsamBlockSize(slot), 512);
  EXPECT_EQ(IsamCurrentRecord(slot), 0);
  EXPECT_EQ(IsamIndexName(slot), "");

  ASSERT_EQ(IsamClose(slot), 0);
  raw = Raw(path);
  EXPECT_EQ(raw.size(), 512u);
  // The open raised the counter to 1, and the close must take exactly that one away without making
  // the file grow.
  EXPECT_EQ(Get16(raw, 12), 0);
}

TEST_F(EngineOpenTest, AMissingFileIsCreated) {
  const std::string path = PathOf("new.dat");
  int16_t slot = 0;
  ASSERT_EQ(IsamOpen(path, slot), 0);
  EXPECT_EQ(Raw(path).size(), 512u);
  IsamCloseAll();
}

// Files that are not databases of this engine: a status, and not a byte
// changed.
TEST_F(EngineOpenTest, RefusedFilesAreLeftUntouched) {
  std::vector<uint8_t> other_tag = Header("Another engine 2.0");
  // One byte short of the 512 bytes of a header. Unlike a file of length zero, it is not taken for
  // a new database.
  std::vector<uint8_t> short_file(511, 0);
  std::vector<uint8_t> odd_block_size = Header(kVersionBanner);
  // 1000 is not a multiple of 512. Everything else in this header is valid, so the block size
  // alone causes the refusal.
  Put32(odd_block_size, 6, 1000);
  std::vector<uint8_t> huge_record = Header(kVersionBanner);
  Put32(huge_record, 84, 600);  // no slot fits a 512-byte block
  std::vector<uint8_t> largest_record = Header(kVersionBanner);
  Put32(largest_record, 84, 0x7FFFFFFF);  // a slot size beyond 32 bits
  std::vector<uint8_t> one_slot = Header(kVersionBanner);
  // The record length becomes 477. With 16 bytes in front of the record a slot takes 493, and
  // after the 20 bytes that start a data block it would end at 513, one past the block.
  Put32(one_slot, 84, 512 - 20 - 16 + 1);  // one byte more than a slot of the block
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    int16_t status;
  } cases[] = {
      {"short.dat", short_file, kStatusCannotOpen},
      {"tag.dat", other_tag, kStatusWrongTag},
      {"size.dat", odd_block_size, kStatusWrongBlockType},
      {"record.dat", huge_record, kStatusWrongBlockType},
      {"largest.dat", largest_record, kStatusWrongBlockType},
      {"slot.dat", one_slot, kStatusWrongBlockType},
  };
  for (const auto& c : cases) {
    const std::string path = Make(c.name, c.bytes);
    int16_t slot = 0;
    EXPECT_EQ(IsamOpen(path, slot), c.status) << c.name;
    EXPECT_EQ(slot, 0) << c.name;
    // Compares the whole file, so a counter or banner written before the refusal would show up
    // here.
    EXPECT_EQ(Raw(path), c.bytes) << c.name;
  }
  // Any non-zero byte among the first six.
  for (std::size_t at = 0; at < 6; ++at) {
    std::vector<uint8_t> bytes = Header(kVersionBanner);
    bytes[at] = 0x40;
    const std::string path = Make("first" + std::to_string(at) + ".dat", bytes);
    int16_t slot = 0;
    EXPECT_EQ(IsamOpen(path, slot), kStatusWrongBlockType) << "byte " << at;
    EXPECT_EQ(Raw(path), bytes) << "byte " << at;
  }
  // No slot was claimed by any of them.
  const std::string good = Make("good.dat", {});
  // Twelve opens have been refused by now. Had one of them kept its slot, this open would get a
  // number above 1, or no slot at all.
  int16_t slot = 0;
  ASSERT_EQ(IsamOpen(good, slot), 0);
  EXPECT_EQ(slot, 1);
  // A refused open gives the working context back to the current slot.
  const std::vector<uint8_t> state = Engine().slots[1].file_state;
  int16_t other = 0;
  EXPECT_EQ(IsamOpen(PathOf("tag.dat"), other), kStatusWrongTag);
  FileSave();
  EXPECT_EQ(Engine().slots[1].file_state, state);
  EXPECT_EQ(IsamFileHandle(1), FileState::FromBytes(state).handle);
}

TEST_F(EngineOpenTest, TagsAndTheBlankTag) {
  const std::vector<uint8_t> foreign = Header("Another engine 2.0");
  const std::string path = Make("foreign.dat", foreign);
  int16_t slot = 0;
  EXPECT_EQ(IsamOpen(path, slot), kStatusWrongTag);
  EXPECT_EQ(IsamSetTag("Another engine 2.0"), -1);  // the first start set the banner

  // A tag can be set only before the engine starts, and even the refused open above started it.
  // Each new tag in this test therefore needs a reset first.
  EngineReset();
  // With a blank tag the same foreign file that was refused above is accepted.
  ASSERT_EQ(IsamSetTag(" "), 0);
  slot = 0;
  ASSERT_EQ(IsamOpen(path, slot), 0);
  IsamCloseAll();

  // A tag of its own: written into new files, others refused; trailing
  // blanks in the file do not count.
  EngineReset();
  ASSERT_EQ(IsamSetTag("Card box"), 0);
  const std::string mine = Make("mine.dat", {});
  slot = 0;
  ASSERT_EQ(IsamOpen(mine, slot), 0);
  // Nine bytes are compared, one more than the tag has letters, to see that a zero follows it. The
  // explicit length is needed because the literal contains that zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Raw(mine).data() + 16), 9),
            std::string("Card box\0", 9));
  IsamCloseAll();
  const std::string padded = Make("padded.dat", Header("Card box   "));
  slot = 0;
  EXPECT_EQ(IsamOpen(padded, slot), 0);
  slot = 0;
  // Having a tag of its own brings the check back: the file that the blank tag let in is refused
  // again.
  EXPECT_EQ(IsamOpen(path, slot), kStatusWrongTag);
}

// Slot 0 takes the lowest free number, any other value asks for that very slot. The opens fill 1,
// 2, then 4 on request, then the gap at 3, after which the default four slots are used up.
TEST_F(EngineOpenTest, SlotChoice) {
  std::vector<std::string> files;
  for (int i = 0; i < 5; ++i)
    files.push_back(Make("f" + std::to_string(i) + ".dat", {}));
  int16_t slot = 0;
  ASSERT_EQ(IsamOpen(files[0], slot), 0);
  EXPECT_EQ(slot, 1);
  slot = 0;
  ASSERT_EQ(IsamOpen(files[1], slot), 0);
  EXPECT_EQ(slot, 2);
  slot = 2;
  EXPECT_EQ(IsamOpen(files[2], slot), kStatusBadSlot);  // in use
  slot = 5;
  EXPECT_EQ(IsamOpen(files[2], slot), kStatusBadSlot);  // above MaxFiles
  slot = 4;
  ASSERT_EQ(IsamOpen(files[2], slot), 0);
  EXPECT_EQ(slot, 4);
  slot = 0;
  ASSERT_EQ(IsamOpen(files[3], slot), 0);
  EXPECT_EQ(slot, 3);
  slot = 0;
  EXPECT_EQ(IsamOpen(files[4], slot), kStatusNoFreeSlot);  // four slots
  // An open that found a slot would have turned this empty file into 512 bytes. A length of 0
  // shows that the refusal came before the file was written.
  EXPECT_EQ(Raw(files[4]).size(), 0u);

  ASSERT_EQ(IsamClose(2), 0);
  // Slot 1 and others are still open, so the engine is running and a second close reports a bad
  // slot, not a stopped engine.
  EXPECT_EQ(IsamClose(2), kStatusBadSlot);
  slot = 0;
  ASSERT_EQ(IsamOpen(files[4], slot), 0);
  EXPECT_EQ(slot, 2);
}

TEST_F(EngineOpenTest, LastCloseStopsAndTheNextOpenRestarts) {
  ASSERT_EQ(IsamInit(2), 0);
  const std::string a = Make("a.dat", {}), b = Make("b.dat", {}), c = Make("c.dat", {});
  int16_t slot = 0;
  ASSERT_EQ(IsamOpen(a, slot), 0);
  slot = 0;
  ASSERT_EQ(IsamOpen(b, slot), 0);
  EXPECT_EQ(IsamSetLockWait(500), 500);
  IsamCloseAll();
  // Closing the last slot stops the engine, and from then on a close answers that it is not
  // started, whatever the slot.
  EXPECT_EQ(Engine().engine_state, kEngineStopped);
  EXPECT_EQ(IsamClose(1), kStatusNotStarted);

  slot = 0;
  ASSERT_EQ(IsamOpen(a, slot), 0);
  EXPECT_EQ(slot, 1);
  // The restart brings the lock wait back to its default of 182 and drops the 500 set before. The
  // slot count given to IsamInit survives, as the third open below shows.
  EXPECT_EQ(IsamGetLockWait(), 182);
  slot = 0;
  ASSERT_EQ(IsamOpen(b, slot), 0);
  slot = 0;
  EXPECT_EQ(IsamOpen(c, slot), kStatusNoFreeSlot);  // still two slots

  // A restart closes what is open: the counters go back to 0.
  ASSERT_EQ(IsamInit(3), 0);
  EXPECT_EQ(Get16(Raw(a), 12), 0);
  EXPECT_EQ(Get16(Raw(b), 12), 0);
  EXPECT_EQ(IsamFileHandle(1), -1);
}

TEST_F(EngineOpenTest, OpenCounterInOneProgram) {
  std::vector<uint8_t> stale = Header(kVersionBanner);
  const std::string path = Make("count.dat", Header(kVersionBanner));
  // Opening one file twice takes two slots and counts twice, although both belong to the same
  // process.
  int16_t first = 0, second = 0;
  ASSERT_EQ(IsamOpen(path, first), 0);
  ASSERT_EQ(IsamOpen(path, second), 0);
  EXPECT_EQ(Get16(Raw(path), 12), 2);
  ASSERT_EQ(IsamClose(first), 0);
  EXPECT_EQ(Get16(Raw(path), 12), 1);
  ASSERT_EQ(IsamClose(second), 0);
  EXPECT_EQ(Get16(Raw(path), 12), 0);

  // A counter that is already 0 (a program that opened it never did) stays 0.
  const std::string zero = Make("zero.dat", stale);
  int16_t slot = 0;
  ASSERT_EQ(IsamOpen(zero, slot), 0);
  // Resets the counter behind the engine's back while the file is open. Make truncates and
  // rewrites the same file, so the engine's handle still refers to it. The close must then leave 0
  // and not go down to -1.
  std::vector<uint8_t> bytes = Raw(zero);
  Put16(bytes, 12, 0);
  Make("zero.dat", bytes);
  ASSERT_EQ(IsamClose(slot), 0);
  EXPECT_EQ(Get16(Raw(zero), 12), 0);
}

TEST_F(EngineOpenTest, OpenCounterWithTwoPrograms) {
  const std::string path = Make("shared.dat", Header(kVersionBanner));
  // The pipes fix the order of steps: the child opens and reports, the parent opens and looks,
  // then the child is told to close.
  int to_child[2], to_parent[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(to_parent), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The fork copied the parent's engine state, so the child starts from a clean one to act as a
    // separate program.
    EngineReset();
    int16_t slot = 0;
    char signal = IsamOpen(path, slot) == 0 ? 'o' : 'x';
    // The child leaves through _exit in every case, so it never runs the fixture's teardown or
    // destructors, which belong to the parent. Exit codes 2, 3 and 4 tell a failed write, read and
    // close apart.
    if (write(to_parent[1], &signal, 1) != 1) _exit(2);
    if (read(to_child[0], &signal, 1) != 1) _exit(3);
    _exit(IsamClose(slot) == 0 ? 0 : 4);
  }
  char signal = 0;
  // Blocks until the child has tried its open, so the counter of 1 read next can come only from
  // the child.
  ASSERT_EQ(read(to_parent[0], &signal, 1), 1);
  ASSERT_EQ(signal, 'o');
  EXPECT_EQ(Get16(Raw(path), 12), 1);
  int16_t slot = 0;
  ASSERT_EQ(IsamOpen(path, slot), 0);
  EXPECT_EQ(Get16(Raw(path), 12), 2);
  // The child does not look at the value; the arrival of a byte is what lets it go on to its
  // close.
  signal = 'c';
  ASSERT_EQ(write(to_child[1], &signal, 1), 1);
  int status = 0;
  // Waiting for the child's end makes sure its close is complete before the counter is read. It
  // has then gone 0, 1, 2 and back to 1, which is the parent's own open.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Get16(Raw(path), 12), 1);
  ASSERT_EQ(IsamClose(slot), 0);
  EXPECT_EQ(Get16(Raw(path), 12), 0);
  for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]})
    close(fd);
}

// A 1536-byte-block file of 10-byte records with one data block.
std::vector<uint8_t> OneDataBlock(bool damaged) {
  // A slot is the 10-byte record and the 16 bytes in front of it.
  constexpr int32_t kSize = 1536, kSlot = 26;
  std::vector<uint8_t> bytes(2 * kSize, 0);
  Put32(bytes, 6, kSize);
  std::memcpy(bytes.data() + 16, kVersionBanner, std::strlen(kVersionBanner));
  Put32(bytes, 84, 10);  // RecordLength
  Put32(bytes, 114, 1);  // DataHead
  Put32(bytes, 118, 1);  // DataTail
  Put32(bytes, 122, 1);  // DataCount
  Put32(bytes, 142, 1);  // RecordCount
  const std::size_t block = kSize;
  Put16(bytes, block, 3);
  // Slots 0 and 2.. free (chained in order), slot 1 in use.
  const int32_t slots = (kSize - 20) / kSlot;
  // The free chain starts at offset 20, which is slot 0. Offsets in the chain count from the start
  // of the block.
  Put32(bytes, block + 14, 20);
  for (int32_t i = 0; i < slots; ++i) {
    if (i == 1) continue;
    const std::size_t at = block + 20 + static_cast<std::size_t>(i) * kSlot;
    // There are (1536 - 20) / 26 = 58 slots. Slot 0 points past the used slot 1 to slot 2 at 20 +
    // 52 = 72, and slot 57 ends the chain with -1.
    const int32_t next = i == 0 ? 2 : i + 1;
    Put32(bytes, at, next < slots ? 20 + next * kSlot : -1);
    Put32(bytes, at + 4, -1);
  }
  if (damaged) {
    // All slots free and the block's Newer link pointing at itself.
    Put32(bytes, block + 20 + kSlot, 20 + 2 * kSlot);
    Put32(bytes, block + 20 + kSlot + 4, -1);
    Put32(bytes, block + 20, 20 + kSlot);
    // With no slot in use to stop at, a search for the first record moves on from block 1 to block
    // 1 again, and must notice the loop.
    Put32(bytes, block + 6, 1);
  }
  return bytes;
}

TEST_F(EngineOpenTest, OpenStandsOnTheFirstRecordInPhysicalOrder) {
  const std::string path = Make("records.dat", OneDataBlock(false));
  int16_t slot = 0;
  ASSERT_EQ(IsamOpen(path, slot), 0);
  // A record's address has the block number in the high 16 bits and the slot's offset in the low
  // ones. Slot 0 is free, so the first record is slot 1 of block 1, at offset 46.
  EXPECT_EQ(IsamCurrentRecord(slot), (1 << 16) | (20 + 26));
  EXPECT_EQ(IsamRecordLength(slot), 10);
  EXPECT_EQ(IsamBlockSize(slot), 1536);
  const FileState state = FileState::FromBytes(Engine().slots[slot].file_state);
  EXPECT_EQ(state.beginning_of_file, 0);
  EXPECT_EQ(state.end_of_file, 0);
  ASSERT_EQ(IsamLast(slot), 0);
  EXPECT_EQ(IsamCurrentRecord(slot), (1 << 16) | (20 + 26));
  IsamCloseAll();

  // An empty database: no current record, both flags set.
  const std::string empty = Make("none.dat", {});
  slot = 0;
  ASSERT_EQ(IsamOpen(empty, slot), 0);
  const FileState none = FileState::FromBytes(Engine().slots[slot].file_state);
  EXPECT_EQ(none.current_record, 0);
  EXPECT_EQ(none.beginning_of_file, -1);
  // A set flag is stored as -1 and a cleared one as 0.
  EXPECT_EQ(none.end_of_file, -1);
}

TEST_F(EngineOpenTest, ADamagedDataListFailsTheOpenAndClaimsNoSlot) {
  const std::vector<uint8_t> bytes = OneDataBlock(true);
  const std::string path = Make("loop.dat", bytes);
  int16_t slot = 0;
  EXPECT_EQ(IsamOpen(path, slot), kStatusDamagedList);
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(Raw(path), bytes);  // the counter went up and back down
  EXPECT_EQ(IsamFileHandle(1), -1);
}

// A file of 1536-byte blocks with an empty index "id" in its directory.
std::vector<uint8_t> WithEmptyIndex() {
  constexpr int32_t kSize = 1536;
  std::vector<uint8_t> bytes(2 * kSize, 0);
  Put32(bytes, 6, kSize);
  std::memcpy(bytes.data() + 16, kVersionBanner, std::strlen(kVersionBanner));
  Put32(bytes, 84, 6);  // RecordLength
  Put16(bytes, 88, 1);  // FieldCount
  std::memcpy(bytes.data() + 192, "id", 2);
  Put32(bytes, 192 + 30, 6);
  Put16(bytes, 192 + 34, 15);
  Put32(bytes, 100, 1);  // IndexDirectoryBlock
  Put16(bytes, 104, 1);  // IndexCount
  const std::size_t dir = kSize;
  Put16(bytes, dir, 2);
  // Free room in the directory block: 1536 less its 10 leading bytes and one entry of 80 leaves
  // 1446.
  Put32(bytes, dir + 6, kSize - 10 - 80);
  const std::size_t entry = dir + 10;
  // Index names fill 30 bytes and are padded with blanks, not zeros.
  std::memcpy(bytes.data() + entry, "id                            ", 30);
  bytes[entry + 34] = 0xFF;
  Put16(bytes, entry + 35, 1);
  Put32(bytes, entry + 37, 6);
  Put32(bytes, entry + 53, INT32_MIN);
  // The length 6 and type 15 here repeat those of the field defined at 192, so index and field
  // agree.
  Put32(bytes, entry + 64 + 4, 6);
  Put16(bytes, entry + 64 + 8, 15);
  return bytes;
}

TEST_F(EngineOpenTest, IndexSelectionCountsUsersOnce) {
  const std::string path = Make("indexed.dat", WithEmptyIndex());
  // The user counter of the first directory entry: block 1 starts at 1536, its entries 10 bytes
  // in, and the counter lies 51 bytes into the entry.
  constexpr std::size_t kUsers = 1536 + 10 + 51;
  int16_t slot = 0;
  ASSERT_EQ(IsamOpen(path, slot), 0);
  EXPECT_EQ(Get16(Raw(path), kUsers), 0);
  ASSERT_EQ(IsamSelectIndex(slot, "ID"), 0);
  // The name is matched without regard to case, and is given back as the caller wrote it, not as
  // the directory stores it.
  EXPECT_EQ(IsamIndexName(slot), "ID");
  EXPECT_EQ(Get16(Raw(path), kUsers), 1);
  ASSERT_EQ(IsamSelectIndex(slot, "id"), 0);  // the same index again
  EXPECT_EQ(Get16(Raw(path), kUsers), 1);
  // The empty index: no record, both flags set.
  const FileState state = FileState::FromBytes(Engine().slots[slot].file_state);
  EXPECT_EQ(state.current_record, 0);
  EXPECT_EQ(state.beginning_of_file, -1);
  EXPECT_EQ(state.end_of_file, -1);

  EXPECT_EQ(IsamSelectIndex(slot, "name"), kStatusNoSuchIndex);
  // A selection that fails still gives up the index held before, so its name is gone and its user
  // count falls to 0.
  EXPECT_EQ(IsamIndexName(slot), "");
  EXPECT_EQ(Get16(Raw(path), kUsers), 0);
  // A name longer than an index name may be is no index, even when its first
  // 30 characters name one.
  EXPECT_EQ(IsamSelectIndex(slot, "id" + std::string(28, ' ') + "x"), kStatusNoSuchIndex);
  EXPECT_EQ(Get16(Raw(path), kUsers), 0);

  ASSERT_EQ(IsamSelectIndex(slot, "id"), 0);
  int16_t second = 0;
  ASSERT_EQ(IsamOpen(path, second), 0);
  ASSERT_EQ(IsamSelectIndex(second, "id"), 0);
  EXPECT_EQ(Get16(Raw(path), kUsers), 2);
  ASSERT_EQ(IsamClose(slot), 0);  // closing lets go of the index
  EXPECT_EQ(Get16(Raw(path), kUsers), 1);
  ASSERT_EQ(IsamSelectIndex(second, ""), 0);
  EXPECT_EQ(Get16(Raw(path), kUsers), 0);
}

// Damaged files: every byte of the header fields, of the directory's first
// entry and of the data block's first slots in turn set to 0xFF. Whatever
// the damage, the engine answers with statuses; a refused open changes
// nothing.
TEST_F(EngineOpenTest, DamagedFilesGiveStatusesNotCrashes) {
  // Holds a builder and not finished bytes, so each round damages a fresh copy and faults never
  // add up.
  struct Damage {
    std::vector<uint8_t> (*make)();
    std::size_t from, to;
  };
  const Damage ranges[] = {
      {WithEmptyIndex, 0, 240},
      {WithEmptyIndex, 1536, 1536 + 10 + 80},
      {[] { return OneDataBlock(false); }, 1536, 1536 + 20 + 3 * 26},
  };
  for (const Damage& range : ranges) {
    for (std::size_t at = range.from; at < range.to; ++at) {
      std::vector<uint8_t> bytes = range.make();
      // Setting this byte would change nothing, and the file would be tested undamaged. The -1
      // links of free slots contain such bytes.
      if (bytes[at] == 0xFF) continue;
      bytes[at] = 0xFF;
      const std::string path = Make("damaged.dat", bytes);
      int16_t slot = 0;
      const int16_t status = IsamOpen(path, slot);
      if (status != 0) {
        EXPECT_EQ(Raw(path), bytes) << "byte " << at;
        continue;
      }
      // The statuses of these four calls are not checked, since the damage decides whether they
      // succeed. They walk the file both by index and in physical order.
      IsamSelectIndex(slot, "id");
      IsamLast(slot);
      IsamSelectIndex(slot, "");
      IsamLast(slot);
      // The close must succeed whatever the calls before it met. A slot left open in each round
      // would soon use up the four there are.
      EXPECT_EQ(IsamClose(slot), 0) << "byte " << at;
    }
  }
}

TEST_F(EngineOpenTest, SlotQuestionsOnSlotsThatAreNotOpen) {
  // -1 and 0 lie below the slot numbers, 1 and 4 are valid but closed, and 5 lies above the
  // default four.
  for (int16_t slot : {-1, 0, 1, 4, 5}) {
    EXPECT_EQ(IsamFileHandle(slot), -1) << slot;
    EXPECT_EQ(IsamBlockSize(slot), 0) << slot;
    // The answer is -1 because 0 is a real one: an open, newly made database has record length 0.
    EXPECT_EQ(IsamRecordLength(slot), -1) << slot;
    EXPECT_EQ(IsamHasVariableTail(slot), 0) << slot;
    EXPECT_EQ(IsamCurrentRecord(slot), 0) << slot;
    EXPECT_EQ(IsamCurrentCrc(slot), 0u) << slot;
    EXPECT_EQ(IsamIndexName(slot), "") << slot;
  }
  EXPECT_EQ(IsamInit(0), kStatusNoRecord);
  int16_t slot = 0;
  EXPECT_EQ(IsamOpen("", slot), kStatusCannotOpen);
  // A bad slot, and not kStatusNotStarted, shows that the engine is running here although no file
  // was opened.
  EXPECT_EQ(IsamClose(1), kStatusBadSlot);
}

TEST_F(EngineOpenTest, FreeSpace) {
  EXPECT_GT(IsamFreeSpace(dir_.path()), 0);
  EXPECT_GT(IsamFreeSpace(dir_.File("not-yet-there.dat")), 0);
  EXPECT_GT(IsamFreeSpace(""), 0);  // the current directory
  // To this host the name is an ordinary one without a slash, and could pass for a file not yet
  // there, like the one above. A drive prefix must give -1 instead.
  EXPECT_EQ(IsamFreeSpace("C:\\CARDS"), -1);
  EXPECT_EQ(IsamFreeSpace("1:"), -1);
}

TEST_F(EngineOpenTest, FileSystemKind) {
  FileSystemKind of_directory, of_new_file, of_current;
  ASSERT_EQ(IsamFileSystemKind(dir_.path(), of_directory), 0);
  ASSERT_EQ(IsamFileSystemKind(dir_.File("not-yet-there.dat"), of_new_file), 0);
  EXPECT_FALSE(of_directory.type.empty());
  EXPECT_EQ(of_new_file.type, of_directory.type);
  EXPECT_EQ(IsamFileSystemKind("", of_current), 0);  // the current directory
  EXPECT_FALSE(of_current.type.empty());

  // Filled with recognisable values, so that a failed call that writes its result anyway is
  // noticed at the end.
  FileSystemKind untouched{"before", true};
  EXPECT_EQ(IsamFileSystemKind(dir_.File("no/such/file"), untouched),
            platform::host::kDosFileNotFound);
  // The length 3 keeps the zero byte inside the name. Without it the string would end at "a", an
  // acceptable name for a new file.
  EXPECT_EQ(IsamFileSystemKind(std::string("a\0b", 3), untouched), kStatusNoRecord);
  EXPECT_EQ(untouched.type, "before");
}

}  // namespace
}  // namespace cardora::isam
