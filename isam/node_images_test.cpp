// Node images kept between operations: another program's changes between
// this program's calls, up to dropping the index and making it again under
// the same name, never let a kept image stand in for what the file holds.
// Every call is checked against a slot opened afresh for it, which keeps no
// image: what a fresh engine returns at that moment.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "isam/core/engine_state.h"
#include "isam/isam.h"
#include "isam/records_test_support.h"

namespace cardora::isam {
namespace {

using testing::Card;
using testing::IdOf;
using testing::kCardLength;
using Record = std::vector<uint8_t>;

constexpr const char* kIndex = "key";

// What a call left: its status, the current record and its data.
struct Outcome {
  int16_t status = 0;
  int32_t current = 0;
  int16_t read_status = 0;
  Record record;

  bool operator==(const Outcome& other) const {
    return status == other.status && current == other.current && read_status == other.read_status &&
           record == other.record;
  }
};

std::string Describe(const Outcome& o) {
  return "status " + std::to_string(o.status) + ", record " + std::to_string(o.current) +
         (o.current != 0 ? " (" + IdOf(o.record) + ", read " + std::to_string(o.read_status) + ")"
                         : std::string());
}

Outcome After(int16_t slot, int16_t status) {
  Outcome outcome;
  outcome.status = status;
  outcome.current = status == 0 ? IsamCurrentRecord(slot) : 0;
  if (outcome.current != 0) {
    outcome.record.assign(kCardLength, 0);
    outcome.read_status = IsamRead(slot, outcome.record.data(), 1);
  }
  return outcome;
}

std::string Key(const std::string& id) {
  std::string key = id;
  key.resize(6, ' ');
  return key;
}

// The moves a reader makes; for next and previous, the key its cursor
// landed on (the id of the record it read last) and that record.
enum class Move { kFindEqual, kFindNotBelow, kFirst, kLast, kNext, kPrevious };

Outcome Make(int16_t slot, Move move, const std::string& key) {
  switch (move) {
    case Move::kFindEqual:
      return After(slot, IsamFind(slot, Key(key).data(), kFindEqual));
    case Move::kFindNotBelow:
      return After(slot, IsamFind(slot, Key(key).data(), kFindNotBelow));
    case Move::kFirst:
      return After(slot, IsamFirst(slot));
    case Move::kLast:
      return After(slot, IsamLast(slot));
    case Move::kNext:
      return After(slot, IsamNext(slot));
    case Move::kPrevious:
      return After(slot, IsamPrev(slot));
  }
  return {};
}

// The same move made by a slot opened for it alone: for next and previous
// its cursor is first put where the reader's stood (the key it landed on,
// and the record there), as a fresh engine with that cursor would have it.
Outcome Fresh(const std::string& path, Move move, const std::string& key, int32_t landed) {
  int16_t slot = 0;
  Outcome outcome;
  if ((outcome.status = IsamOpen(path, slot)) != 0) return outcome;
  outcome.status = IsamSelectIndex(slot, kIndex);
  if (outcome.status == 0) {
    if (move == Move::kNext || move == Move::kPrevious) {
      const int16_t found = IsamFind(slot, Key(key).data(), kFindEqual);
      if (found != 0) {
        outcome = Outcome();
        outcome.status = found;
      } else if (IsamCurrentRecord(slot) != landed) {
        // The key the cursor stands on no longer names its record.
        outcome = Outcome();
        outcome.status = kStatusKeyVanished;
      } else {
        outcome = Make(slot, move, key);
      }
    } else {
      outcome = Make(slot, move, key);
    }
  }
  IsamClose(slot);
  return outcome;
}

class NodeImagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::EngineReset();
    ASSERT_EQ(IsamSetDurability(kDurabilityOff), 0);
    path_ = dir_.File("cards.dat");
    std::vector<FieldDef> fields = testing::CardFields();
    int32_t block_size = -1;
    int32_t initial_size = 0;
    int16_t slot = 0;
    ASSERT_EQ(IsamCreate(path_, block_size, initial_size, fields, 1, slot), 0);
    ASSERT_EQ(IsamCreateIndex(slot, kIndex, 1, {"id"}), 0);
    ASSERT_EQ(IsamClose(slot), 0);
  }
  void TearDown() override { core::EngineReset(); }

  testing::TempDirectory dir_;
  std::string path_;
};

// Two slots of one program are two programs to the images (each open keeps
// its own). The reader keeps images of a tree that the writer drops and
// makes again under the same name from other records but as many: the new
// index has the ChangeCounter the images were taken at.
TEST_F(NodeImagesTest, AnIndexMadeAgainUnderItsNameIsNeverTakenForTheOldOne) {
  int16_t writer = 0;
  int16_t reader = 0;
  ASSERT_EQ(IsamOpen(path_, writer), 0);
  ASSERT_EQ(IsamOpen(path_, reader), 0);
  std::vector<std::string> ids;
  std::vector<std::string> gone;
  auto add = [&](const std::string& id) {
    Record card = Card(id, "text of " + id);
    ASSERT_EQ(IsamAdd(writer, card.data(), 0), 0);
    ids.push_back(id);
  };
  auto all_found_as_afresh = [&] {
    for (const auto* list : {&ids, &gone}) {
      for (const std::string& id : *list) {
        const Outcome mine = Make(reader, Move::kFindEqual, id);
        const Outcome fresh = Fresh(path_, Move::kFindEqual, id, 0);
        ASSERT_EQ(mine, fresh) << id << ": " << Describe(mine) << " against " << Describe(fresh);
      }
    }
    for (const Move move : {Move::kFirst, Move::kLast}) {
      ASSERT_EQ(Make(reader, move, ""), Fresh(path_, move, "", 0));
    }
  };
  for (int i = 0; i < 300; ++i)
    add("k" + std::to_string(1000 + i * 3));
  ASSERT_EQ(IsamSelectIndex(reader, kIndex), 0);
  all_found_as_afresh();

  ASSERT_EQ(IsamSelectIndex(reader, ""), 0);
  ASSERT_EQ(IsamDropIndex(writer, kIndex), 0);
  // Without the index: every fifth record gives way to one of another key.
  ASSERT_EQ(IsamFirst(writer), 0);
  for (int i = 0; IsamCurrentRecord(writer) != 0; ++i) {
    if (i % 5 != 0) {
      ASSERT_EQ(IsamNext(writer), 0);
      continue;
    }
    Record read(kCardLength);
    ASSERT_EQ(IsamRead(writer, read.data(), 0), 0);
    gone.push_back(IdOf(read));
    ids.erase(std::find(ids.begin(), ids.end(), gone.back()));
    ASSERT_EQ(IsamDelete(writer), 0);
  }
  for (std::size_t i = 0; i < gone.size(); ++i)
    add("m" + std::to_string(1000 + i * 7));
  ASSERT_EQ(IsamCreateIndex(writer, kIndex, 1, {"id"}), 0);
  ASSERT_EQ(IsamSelectIndex(reader, kIndex), 0);
  all_found_as_afresh();
}

TEST_F(NodeImagesTest, ChangesOfAnotherSlotBetweenCallsAreSeenAtOnce) {
  int16_t writer = 0;
  int16_t reader = 0;
  ASSERT_EQ(IsamOpen(path_, writer), 0);
  ASSERT_EQ(IsamOpen(path_, reader), 0);
  ASSERT_EQ(IsamSelectIndex(reader, kIndex), 0);
  for (int i = 0; i < 200; ++i) {
    Record card = Card("c" + std::to_string(1000 + i));
    ASSERT_EQ(IsamAdd(writer, card.data(), 0), 0);
  }
  ASSERT_EQ(Make(reader, Move::kFindEqual, "c1100").record, Card("c1100"));
  // The writer gives the record another key: its old key is gone, the new
  // one found, by the reader that kept the tree's images.
  ASSERT_EQ(IsamSelectIndex(writer, kIndex), 0);
  ASSERT_EQ(IsamFind(writer, Key("c1100").data(), kFindEqual), 0);
  Record renamed = Card("b0000");
  ASSERT_EQ(IsamUpdate(writer, renamed.data(), 0), 0);
  EXPECT_EQ(Make(reader, Move::kFindEqual, "c1100").current, 0);
  EXPECT_EQ(Make(reader, Move::kFirst, "").record, renamed);
  ASSERT_EQ(IsamDelete(writer), 0);
  EXPECT_EQ(Make(reader, Move::kFirst, "").record, Card("c1000"));
}

// Another program adds, deletes, gives records other keys, and drops and
// makes the index again, between the calls of this one (it selects no index
// while the other drops it); every call gives what a fresh engine gives.
TEST_F(NodeImagesTest, AnotherProgramChangingTheIndexBetweenThousandsOfCalls) {
  int to_writer[2];
  int to_reader[2];
  ASSERT_EQ(pipe(to_writer), 0);
  ASSERT_EQ(pipe(to_reader), 0);
  constexpr int kTurns = 3000;
  constexpr char kMayDrop = 'D';
  constexpr char kKeep = 'K';
  constexpr char kStop = 'S';
  const std::string path = path_;
  const pid_t writer = testing::StartChild([&] {
    close(to_writer[1]);
    close(to_reader[0]);
    if (IsamSetDurability(kDurabilityOff) != 0) return 14;
    int16_t slot = 0;
    if (IsamOpen(path, slot) != 0) return 1;
    if (IsamSelectIndex(slot, kIndex) != 0) return 2;
    std::mt19937 random(11);
    std::set<std::string> ids;
    auto fresh_id = [&] {
      std::string id;
      do {
        id = std::string(1, static_cast<char>('a' + random() % 6)) + std::to_string(random() % 500);
      } while (ids.count(id) != 0);
      return id;
    };
    auto some_id = [&] {
      auto it = ids.begin();
      std::advance(it, random() % ids.size());
      return *it;
    };
    for (char turn = 0; read(to_writer[0], &turn, 1) == 1 && turn != kStop;) {
      const int choice = static_cast<int>(random() % 100);
      if (turn == kMayDrop) {
        if (IsamSelectIndex(slot, "") != 0) return 3;
        if (IsamDropIndex(slot, kIndex) != 0) return 4;
        if (IsamCreateIndex(slot, kIndex, 1, {"id"}) != 0) return 5;
        if (IsamSelectIndex(slot, kIndex) != 0) return 6;
      } else if (ids.size() < 20 || choice < 40) {
        const std::string id = fresh_id();
        Record card = Card(id, "added as " + id);
        if (IsamAdd(slot, card.data(), 0) != 0) return 7;
        ids.insert(id);
      } else if (choice < 60) {
        const std::string id = some_id();
        if (IsamFind(slot, Key(id).data(), kFindEqual) != 0 || IsamDelete(slot) != 0) return 8;
        ids.erase(id);
      } else if (choice < 85) {
        const std::string id = some_id();
        const std::string other = fresh_id();
        Record read(kCardLength);
        if (IsamFind(slot, Key(id).data(), kFindEqual) != 0) return 9;
        if (IsamRead(slot, read.data(), 0) != 0) return 10;
        Record card = Card(other, "was " + id);
        if (IsamUpdate(slot, card.data(), 0) != 0) return 11;
        ids.erase(id);
        ids.insert(other);
      }  // else: a turn without a change, so that images stay valid for a while
      if (write(to_reader[1], "x", 1) != 1) return 12;
    }
    return IsamClose(slot) == 0 ? 0 : 13;
  });
  close(to_writer[0]);
  close(to_reader[1]);

  int16_t slot = 0;
  ASSERT_EQ(IsamOpen(path_, slot), 0);
  ASSERT_EQ(IsamSelectIndex(slot, kIndex), 0);
  std::mt19937 random(5);
  std::string landed_key;
  int32_t landed = 0;
  int mismatches = 0;
  int finds_that_found = 0;
  for (int turn = 0; turn < kTurns && mismatches < 5; ++turn) {
    const bool drop = turn % 97 == 96;
    if (drop) {
      ASSERT_EQ(IsamSelectIndex(slot, ""), 0);
    }
    const char message = drop ? kMayDrop : kKeep;
    ASSERT_EQ(write(to_writer[1], &message, 1), 1);
    char done = 0;
    ASSERT_EQ(read(to_reader[0], &done, 1), 1) << "the other program stopped";
    if (drop) {
      ASSERT_EQ(IsamSelectIndex(slot, kIndex), 0);
      landed = 0;
    }
    Move move = static_cast<Move>(random() % 6);
    if ((move == Move::kNext || move == Move::kPrevious) && landed == 0) move = Move::kFirst;
    const std::string key =
        std::string(1, static_cast<char>('a' + random() % 6)) + std::to_string(random() % 500);
    const std::string asked = move == Move::kNext || move == Move::kPrevious ? landed_key : key;
    const Outcome expected = Fresh(path_, move, asked, landed);
    const Outcome mine = Make(slot, move, asked);
    if (!(mine == expected)) {
      ++mismatches;
      ADD_FAILURE() << "turn " << turn << ", move " << static_cast<int>(move) << " on \"" << asked
                    << "\": " << Describe(mine) << ", a fresh engine " << Describe(expected);
    }
    if (mine.status == 0 && mine.current != 0 && mine.read_status == 0) {
      landed = mine.current;
      landed_key = IdOf(mine.record);
      if (move == Move::kFindEqual) ++finds_that_found;
    } else {
      landed = 0;
    }
  }
  ASSERT_EQ(write(to_writer[1], &kStop, 1), 1);
  EXPECT_EQ(testing::WaitChild(writer), 0);
  EXPECT_EQ(IsamClose(slot), 0);
  EXPECT_GT(finds_that_found, 20);
  EXPECT_EQ(testing::IntegrityFindings(path_), "");
}

}  // namespace
}  // namespace cardora::isam
