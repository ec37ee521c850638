// The operations on "the current record" act only on the record the cursor
// found: when another program deleted it and another card took its slot,
// or changed it since this program read it, they give a status and leave
// every card as it is.
#include <gtest/gtest.h>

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

class CurrentRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::EngineReset();
    path_ = dir_.File("cards.dat");
    mine_ = testing::CreateCardFile(path_);
    for (const char* id : {"K1", "K2", "K3", "K4", "K5"}) {
      Record card = Card(id, std::string("text of ") + id);
      ASSERT_EQ(IsamAdd(mine_, card.data(), 1), 0);
    }
    // Another program: a slot of its own, with its own open of the file.
    ASSERT_EQ(IsamOpen(path_, other_), 0);
    ASSERT_EQ(IsamSelectIndex(other_, "id"), 0);
  }
  void TearDown() override { core::EngineReset(); }

  // Puts the slot on the card with that id, through the index or walking in
  // physical order.
  void LandOn(int16_t slot, const std::string& id, bool through_index) {
    ASSERT_EQ(IsamSelectIndex(slot, through_index ? "id" : ""), 0);
    if (through_index) {
      Record key = Card(id);
      ASSERT_EQ(IsamFind(slot, key.data(), kFindEqual), 0);
      return;
    }
    for (int guard = 0; guard < 10 && IsamCurrentRecord(slot) != 0; ++guard) {
      Record read(kCardLength);
      ASSERT_EQ(IsamRead(slot, read.data(), 1), 0);
      if (IdOf(read) == id) {
        // Moved onto it again, so that nothing was read of it yet.
        const int32_t address = IsamCurrentRecord(slot);
        ASSERT_EQ(IsamFirst(slot), 0);
        while (IsamCurrentRecord(slot) != address)
          ASSERT_EQ(IsamNext(slot), 0);
        return;
      }
      ASSERT_EQ(IsamNext(slot), 0);
    }
    FAIL() << "no card " << id;
  }

  // The cards of the file, id and the start of the text, in id order.
  std::vector<std::string> Cards() {
    std::vector<std::string> cards;
    for (const Record& record : testing::RecordsInIdOrder(path_)) {
      cards.push_back(IdOf(record) + ":" + testing::TextOf(record).substr(0, 10));
    }
    return cards;
  }

  testing::TempDirectory dir_;
  std::string path_;
  int16_t mine_ = 0;
  int16_t other_ = 0;
};

TEST_F(CurrentRecordTest, ACardAnotherProgramDeletedIsNeverTakenForTheCardInItsSlot) {
  enum class Op { kDelete, kUpdate, kRead, kNext };
  for (bool through_index : {true, false}) {
    for (Op op : {Op::kDelete, Op::kUpdate, Op::kRead, Op::kNext}) {
      SCOPED_TRACE(std::string(through_index ? "index" : "physical") + " op " +
                   std::to_string(static_cast<int>(op)));
      LandOn(mine_, "K3", through_index);
      const int32_t landed = IsamCurrentRecord(mine_);
      // The other program deletes the card; a new one takes its slot.
      Record key = Card("K3");
      ASSERT_EQ(IsamFind(other_, key.data(), kFindEqual), 0);
      ASSERT_EQ(IsamDelete(other_), 0);
      Record newcomer = Card("NEW", "the newcomer");
      ASSERT_EQ(IsamAdd(other_, newcomer.data(), 1), 0);
      ASSERT_EQ(IsamCurrentRecord(other_), landed);
      const std::vector<std::string> before = Cards();

      Record buffer(kCardLength, 'u');
      Record changed = Card("K3", "changed");
      int16_t status = 0;
      switch (op) {
        case Op::kDelete:
          status = IsamDelete(mine_);
          break;
        case Op::kUpdate:
          status = IsamUpdate(mine_, changed.data(), 1);
          break;
        case Op::kRead:
          status = IsamRead(mine_, buffer.data(), 1);
          break;
        case Op::kNext:
          status = IsamNext(mine_);
          break;
      }
      // In physical order the cursor stands on a slot: a step goes on from
      // it, and a read takes what another program left there (it cannot
      // tell a card changed from a card replaced); everything else refuses.
      if ((op == Op::kNext || op == Op::kRead) && !through_index) {
        EXPECT_EQ(status, 0);
        if (op == Op::kRead) {
          EXPECT_EQ(buffer, newcomer);
        }
      } else {
        EXPECT_EQ(status, kStatusKeyVanished);
        EXPECT_EQ(buffer, Record(kCardLength, 'u'));
      }
      EXPECT_EQ(Cards(), before);
      EXPECT_EQ(testing::IntegrityFindings(path_), "");
      // The newcomer goes again, and the card comes back, for the next case.
      ASSERT_EQ(IsamFind(other_, Card("NEW").data(), kFindEqual), 0);
      ASSERT_EQ(IsamDelete(other_), 0);
      Record again = Card("K3", "text of K3");
      ASSERT_EQ(IsamAdd(other_, again.data(), 1), 0);
      if (HasFailure()) return;
    }
  }
}

TEST_F(CurrentRecordTest, ACardChangedSinceThisProgramReadItIsNotDeleted) {
  LandOn(mine_, "K2", true);
  Record read(kCardLength);
  ASSERT_EQ(IsamRead(mine_, read.data(), 1), 0);
  ASSERT_EQ(IsamFind(other_, Card("K2").data(), kFindEqual), 0);
  Record theirs = Card("K2", "their change");
  ASSERT_EQ(IsamRead(other_, read.data(), 1), 0);
  ASSERT_EQ(IsamUpdate(other_, theirs.data(), 1), 0);
  EXPECT_EQ(IsamDelete(mine_), kStatusRecordChanged);
  EXPECT_EQ(Cards()[1], "K2:their chan");
  // Read again, it goes.
  LandOn(mine_, "K2", true);
  ASSERT_EQ(IsamRead(mine_, read.data(), 1), 0);
  EXPECT_EQ(IsamDelete(mine_), 0);
  EXPECT_EQ(Cards().size(), 4u);
}

TEST_F(CurrentRecordTest, ACardOfTheSameIdThatTookTheSlotIsTheCardTheCursorFound) {
  // The cursor found a card of id K4 and nothing was read of it: another
  // card of that id in its slot is one such card, and it is the one deleted.
  LandOn(mine_, "K4", true);
  ASSERT_EQ(IsamFind(other_, Card("K4").data(), kFindEqual), 0);
  ASSERT_EQ(IsamDelete(other_), 0);
  Record same_id = Card("K4", "a second K4");
  ASSERT_EQ(IsamAdd(other_, same_id.data(), 1), 0);
  EXPECT_EQ(IsamDelete(mine_), 0);
  EXPECT_EQ(Cards(), (std::vector<std::string>{"K1:text of K1", "K2:text of K2", "K3:text of K3",
                                               "K5:text of K5"}));
}

}  // namespace
}  // namespace cardora::isam
