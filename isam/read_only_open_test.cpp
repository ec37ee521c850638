// Opens for reading only, the presence mark every open holds, and an open
// that finds its file put out of its name.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "isam/core/engine_state.h"
#include "isam/core/file_change.h"
#include "isam/core/presence_mark.h"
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

// The file's bytes and its modification time.
struct Snapshot {
  Record bytes;
  int64_t modified = 0;
  bool operator==(const Snapshot&) const = default;
};
Snapshot SnapshotOf(const std::string& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  return {testing::FileBytes(path),
          static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

// The ids in id order through a read-only slot; status the first failure.
std::vector<std::string> IdsReadOnly(const std::string& path, int16_t& status) {
  std::vector<std::string> ids;
  int16_t slot = 0;
  status = IsamOpenReadOnly(path, slot);
  if (status != 0) return ids;
  status = IsamSelectIndex(slot, "id");
  while (status == 0 && IsamCurrentRecord(slot) != 0) {
    Record read(kCardLength);
    status = IsamRead(slot, read.data(), 3);
    if (status == 0) {
      ids.push_back(IdOf(read));
      status = IsamNext(slot);
    }
  }
  const int16_t closed = IsamClose(slot);
  if (status == 0) status = closed;
  return ids;
}

class ReadOnlyOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::EngineReset();
    path_ = dir_.File("cards.dat");
    const int16_t slot = testing::CreateCardFile(path_);
    for (const char* id : {"B", "A", "C"}) {
      Record card = Card(id, std::string("text of ") + id);
      ASSERT_EQ(IsamAdd(slot, card.data(), 1), 0);
    }
    ASSERT_EQ(IsamClose(slot), 0);
  }
  void TearDown() override { core::EngineReset(); }

  testing::TempDirectory dir_;
  std::string path_;
};

// A reader reads everything, in every order, and writes nothing: not its
// open, not its index's users, not its close; every change is refused and
// leaves the slot as it was.
TEST_F(ReadOnlyOpenTest, AReaderReadsEverythingAndEveryChangeIsRefused) {
  const Snapshot before = SnapshotOf(path_);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a write would move the time
  int16_t slot = 0;
  ASSERT_EQ(IsamOpenReadOnly(path_, slot), 0);
  ASSERT_EQ(IsamSelectIndex(slot, "id"), 0);
  Record read(kCardLength);
  ASSERT_EQ(IsamRead(slot, read.data(), 1), 0);
  EXPECT_EQ(IdOf(read), "A");
  EXPECT_EQ(IsamRecordCount(slot), 3);
  Record run(3 * kCardLength);
  int32_t run_length = 0;
  ASSERT_EQ(IsamReadMany(slot, run.data(), 3, 3, run_length), 0);
  ASSERT_EQ(run_length, 3);
  EXPECT_EQ(IdOf(Record(run.begin() + 2 * kCardLength, run.end())), "C");
  const Record key = Card("C");
  ASSERT_EQ(IsamFind(slot, key.data(), kFindEqual), 0);
  ASSERT_EQ(IsamRead(slot, read.data(), 3), 0);
  EXPECT_EQ(IdOf(read), "C");
  const int32_t current = IsamCurrentRecord(slot);

  Record fresh = Card("D");
  const struct {
    const char* name;
    int16_t status;
  } refused[] = {
      {"add", IsamAdd(slot, fresh.data(), 1)},
      {"update", IsamUpdate(slot, fresh.data(), 1)},
      {"delete", IsamDelete(slot)},
      {"create index", IsamCreateIndex(slot, "picture", 0, {"picture"})},
      {"drop index", IsamDropIndex(slot, "id")},
      {"batch", IsamBatchBegin(slot)},
      {"read taking a soft lock", IsamRead(slot, read.data(), 2)},
      {"read taking a soft lock, bounded", IsamRead(slot, read.data(), 4)},
      {"read giving one back", IsamReadAt(slot, current, read.data(), 5)},
      {"a run taking soft locks", IsamReadMany(slot, run.data(), 3, 2, run_length)},
      {"a run giving them back", IsamReadMany(slot, run.data(), 3, 5, run_length)},
  };
  for (const auto& r : refused)
    EXPECT_EQ(r.status, kStatusReadOnly) << r.name;
  EXPECT_EQ(IsamCurrentRecord(slot), current);
  ASSERT_EQ(IsamNext(slot), 0);
  EXPECT_EQ(IsamCurrentRecord(slot), 0);  // C was the last: nothing was added
  ASSERT_EQ(IsamClose(slot), 0);
  EXPECT_TRUE(SnapshotOf(path_) == before);
}

// Readers go on beside each other and beside a writer that has the file
// open; the writer's changes are seen by the next read.
TEST_F(ReadOnlyOpenTest, ReadersShareTheFileWithEachOtherAndWithAWriter) {
  int16_t writer = 0;
  ASSERT_EQ(IsamOpen(path_, writer), 0);
  const pid_t reader = StartChild([&] {
    int16_t status = 0;
    const std::vector<std::string> ids = IdsReadOnly(path_, status);
    return status == 0 && ids == std::vector<std::string>{"A", "B", "C"} ? 0 : 1;
  });
  EXPECT_EQ(WaitChild(reader), 0);
  Record card = Card("E");
  ASSERT_EQ(IsamAdd(writer, card.data(), 1), 0);
  int16_t status = 0;
  EXPECT_EQ(IdsReadOnly(path_, status), (std::vector<std::string>{"A", "B", "C", "E"}));
  EXPECT_EQ(status, 0);
  ASSERT_EQ(IsamClose(writer), 0);
}

// A user who may only read the file: its mode 0444, the reader a user of
// its own; the open works and the file stays as it was.
TEST_F(ReadOnlyOpenTest, AFileItsUserMayOnlyReadIsRead) {
  ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  const Snapshot before = SnapshotOf(path_);
  const pid_t reader = StartChild([&] {
    // nobody: neither the file's owner nor in its group.
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 9;
    int16_t slot = 0;
    if (IsamOpen(path_, slot) != 5) return 2;  // access denied: it may not write
    int16_t status = 0;
    const std::vector<std::string> ids = IdsReadOnly(path_, status);
    return status == 0 && ids == std::vector<std::string>{"A", "B", "C"} ? 0 : 1;
  });
  EXPECT_EQ(WaitChild(reader), 0);
  EXPECT_TRUE(SnapshotOf(path_) == before);
}

TEST_F(ReadOnlyOpenTest, FilesAReaderCannotTakeGiveStatusesAndStayAsTheyWere) {
  int16_t slot = 0;
  EXPECT_EQ(IsamOpenReadOnly(dir_.File("missing.dat"), slot), 2);
  EXPECT_FALSE(fs::exists(dir_.File("missing.dat")));
  std::ofstream(dir_.File("empty.dat")).close();
  EXPECT_EQ(IsamOpenReadOnly(dir_.File("empty.dat"), slot), kStatusCannotOpen);
  EXPECT_EQ(fs::file_size(dir_.File("empty.dat")), 0u);
  EXPECT_EQ(IsamOpenReadOnly(dir_.path(), slot), 5);
  EXPECT_EQ(slot, 0);

  // A change whose program was killed half-way: a reader cannot put it
  // back, a writer's open does.
  const std::string ready = dir_.File("ready");
  const pid_t child = StartChild([&] {
    int16_t writer = 0;
    if (IsamOpen(path_, writer) != 0 || IsamBatchBegin(writer) != 0) return 1;
    Record card = Card("K");
    if (IsamAdd(writer, card.data(), 1) != 0 || IsamFirst(writer) != 0 || IsamDelete(writer) != 0) {
      return 2;
    }
    core::Engine().change_spill_bytes = 0;  // the next write reaches the file
    Record other = Card("L");
    if (IsamAdd(writer, other.data(), 1) != 0) return 3;
    std::ofstream(ready) << 1;
    pause();
    return 0;
  });
  while (!fs::exists(ready))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ::kill(child, SIGKILL);
  EXPECT_EQ(WaitChild(child), 128 + SIGKILL);
  ASSERT_TRUE(IsamJournalPresent(path_));
  const Record torn = testing::FileBytes(path_);
  EXPECT_EQ(IsamOpenReadOnly(path_, slot), kStatusHotJournal);
  EXPECT_TRUE(testing::FileBytes(path_) == torn);
  ASSERT_EQ(IsamOpen(path_, slot), 0);
  ASSERT_EQ(IsamClose(slot), 0);
  int16_t status = 0;
  EXPECT_EQ(IdsReadOnly(path_, status), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(status, 0);
}

// Whether process pid has path open, asked until it has (true) or ten
// seconds have passed.
bool WaitUntilOpen(pid_t pid, const std::string& path) {
  const fs::path wanted = fs::canonical(path);
  const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fds, error)) {
      std::error_code link_error;
      if (fs::read_symlink(entry.path(), link_error) == wanted) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Every open holds the presence mark: while one program has the file open,
// another cannot have the mark alone, whatever the open counter says; a
// program that has it alone keeps every open waiting, and an open that then
// finds another file under the name opens that one.
TEST_F(ReadOnlyOpenTest, TheMarkTellsWhoHasTheFileOpenAndAReplacedFileIsOpenedAgain) {
  int16_t slot = 0;
  ASSERT_EQ(IsamOpen(path_, slot), 0);
  const auto alone_in_other = [&] {
    return WaitChild(StartChild([&] {
      int16_t own = 0;
      if (IsamOpen(path_, own) != 0) return 1;
      const int16_t alone = core::PresenceMarkTakeAlone(IsamFileHandle(own), 1);
      return IsamClose(own) == 0 && alone == kStatusFileInUse ? 0 : 3;
    }));
  };
  EXPECT_EQ(alone_in_other(), 0);  // this program has it open
  int16_t reader = 0;
  ASSERT_EQ(IsamOpenReadOnly(path_, reader), 0);
  EXPECT_EQ(core::PresenceMarkTakeAlone(IsamFileHandle(slot), 1), kStatusFileInUse);
  ASSERT_EQ(IsamClose(reader), 0);
  ASSERT_EQ(core::PresenceMarkTakeAlone(IsamFileHandle(slot), 1), 0);

  // Another program opens meanwhile and waits for the mark.
  const pid_t opener = StartChild([&] {
    int16_t status = 0;
    const std::vector<std::string> ids = IdsReadOnly(path_, status);
    int16_t writer = 0;
    if (IsamOpen(path_, writer) != 0) return 4;
    const int32_t count = IsamRecordCount(writer);
    if (IsamClose(writer) != 0) return 5;
    return status == 0 && ids == std::vector<std::string>{"N"} && count == 1 ? 0 : 1;
  });
  ASSERT_TRUE(WaitUntilOpen(opener, path_));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // A new file takes the name; the old one keeps a second name.
  const std::string fresh = dir_.File("fresh.dat");
  const pid_t maker = StartChild([&] {
    const int16_t made = testing::CreateCardFile(fresh);
    Record card = Card("N");
    return IsamAdd(made, card.data(), 1) == 0 && IsamClose(made) == 0 ? 0 : 1;
  });
  ASSERT_EQ(WaitChild(maker), 0);
  ASSERT_EQ(::link(path_.c_str(), (path_ + ".bak").c_str()), 0);
  ASSERT_EQ(::rename(fresh.c_str(), path_.c_str()), 0);
  const Record old_file = testing::FileBytes(path_ + ".bak");
  ASSERT_EQ(IsamClose(slot), 0);
  EXPECT_EQ(WaitChild(opener), 0);
  // The old file was never written by the program that waited.
  EXPECT_EQ(testing::Word(testing::FileBytes(path_ + ".bak"), 12), 0);
  EXPECT_EQ(testing::FileBytes(path_ + ".bak").size(), old_file.size());
  EXPECT_EQ(testing::Word(testing::FileBytes(path_), 12), 0);
}

}  // namespace
}  // namespace cardora::isam
