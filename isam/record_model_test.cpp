// Whole records against a model in memory: random adds, updates (with and
// without a new id), deletes and reads, with walks in key and physical order
// and key searches in every mode compared with the model.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "isam/core/engine_state.h"
#include "isam/isam.h"
#include "isam/records_test_support.h"

namespace cardora::isam {

using namespace core;

using namespace core;
namespace {

using testing::Card;
using testing::IdOf;
using testing::kCardLength;

using Record = std::vector<uint8_t>;

// One stop of a walk: where the record lies and the bytes read there.
struct Entry {
  int32_t address;
  Record record;
};

// Each change made through the engine is repeated in model_, so the two can be compared at any
// point. Between operations slot_ is open with the "id" index selected, and helpers that switch
// the index must put it back.
class RecordModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineReset();
    // Thousands of changes: what reaches the disk when is the crash tests'
    // matter, not this one's.
    ASSERT_EQ(IsamSetDurability(kDurabilityNormal), 0);
    path_ = dir_.File("model.dat");
    slot_ = testing::CreateCardFile(path_);
    ASSERT_EQ(IsamSelectIndex(slot_, "id"), 0);
  }
  void TearDown() override { EngineReset(); }

  std::string RandomId() {
    // Enough ids for many leaves, few enough that many records share one.
    return "k" + std::to_string(std::uniform_int_distribution<int>(0, 999)(random_));
  }
  // The random text makes nearly every record different, so an update that keeps its id still
  // changes the stored bytes.
  Record RandomRecord(const std::string& id) {
    return Card(id, "text " + std::to_string(random_()), "pic" + std::to_string(random_() % 50));
  }
  // The model must not be empty, or size() - 1 would wrap around. The test adds a record instead
  // whenever it is.
  int32_t AnyAddress() {
    auto it = model_.begin();
    std::advance(it, std::uniform_int_distribution<std::size_t>(0, model_.size() - 1)(random_));
    return it->first;
  }

  // The records in the current order, forward or backward.
  std::vector<Entry> Walk(bool forward) {
    std::vector<Entry> entries;
    EXPECT_EQ(forward ? IsamFirst(slot_) : IsamLast(slot_), 0);
    // The guard stops a walk caught in a cycle. With 3 records in the model, 4 stops are still
    // collected, so one surplus record reaches the comparison, and the next one is reported here.
    for (std::size_t guard = 0; IsamCurrentRecord(slot_) != 0; ++guard) {
      if (guard > model_.size()) {
        ADD_FAILURE() << "walk does not end";
        break;
      }
      Record record(kCardLength);
      EXPECT_EQ(IsamRead(slot_, record.data(), 0), 0);
      entries.push_back({IsamCurrentRecord(slot_), record});
      const int16_t status = forward ? IsamNext(slot_) : IsamPrev(slot_);
      if (status != 0) {
        ADD_FAILURE() << "step status " << status;
        break;
      }
    }
    EXPECT_EQ(forward ? IsamEof(slot_) : IsamBof(slot_), kTrue);
    return entries;
  }

  void ExpectSameAsModel(const std::vector<Entry>& entries) {
    // Keyed by address, a record met twice collapses into one element: visits to 20, 592 and 20
    // give 3 entries but a map of 2.
    std::map<int32_t, Record> seen;
    for (const Entry& e : entries)
      seen[e.address] = e.record;
    EXPECT_EQ(seen.size(), entries.size()) << "a record visited twice";
    EXPECT_TRUE(seen == model_) << "walk differs from the model";
  }

  // Expected results use the engine's own text order, since a plain string comparison could sort
  // ids differently from the index.
  static int Compare(const std::string& a, const std::string& b) { return IsamCompare(a, b); }

  // Finds in every mode on random keys, checked against the key-order walk.
  void CheckFinds(const std::vector<Entry>& order) {
    for (int round = 0; round < 12; ++round) {
      // Every third round takes an id that is in the file, so exact matches are certain to be
      // tried; the others may fall between keys.
      const std::string key_text = round % 3 == 0 && !order.empty()
                                       ? IdOf(order[random_() % order.size()].record)
                                       : RandomId();
      Record key = Card(key_text);
      // The id is the first field and 6 bytes long, so cutting the record there leaves just the
      // search key.
      key.resize(6);
      for (int16_t mode = kFindEqual; mode <= kFindBelow; ++mode) {
        // The expected entry: the first of its key's records.
        int expected = -1;
        const int n = static_cast<int>(order.size());
        auto id = [&](int i) { return IdOf(order[i].record); };
        // Searching downward also lands on the first record of a key, not the nearest. With k1,
        // k2, k2, k3 and a search below k3, the backward scan stops at position 2 and this moves
        // it to 1.
        auto first_of_key = [&](int i) {
          while (i > 0 && Compare(id(i - 1), id(i)) == 0)
            --i;
          return i;
        };
        for (int i = 0; i < n && expected < 0; ++i) {
          const int c = Compare(id(i), key_text);
          if ((mode == kFindEqual && c == 0) || (mode == kFindNotBelow && c >= 0) ||
              (mode == kFindAbove && c > 0)) {
            expected = i;
          }
        }
        if (mode == kFindEqual && expected >= 0 && Compare(id(expected), key_text) != 0) {
          expected = -1;
        }
        if (mode == kFindNotAbove || mode == kFindBelow) {
          for (int i = n - 1; i >= 0; --i) {
            const int c = Compare(id(i), key_text);
            if ((mode == kFindNotAbove && c <= 0) || (mode == kFindBelow && c < 0)) {
              expected = first_of_key(i);
              break;
            }
          }
        }
        // A search without a match still returns 0; it shows as a current record of 0.
        ASSERT_EQ(IsamFind(slot_, key.data(), mode), 0);
        const int32_t want = expected < 0 ? 0 : order[expected].address;
        EXPECT_EQ(IsamCurrentRecord(slot_), want) << "key " << key_text << " mode " << mode;
      }
    }
  }

  void CheckEverything() {
    ASSERT_EQ(IsamRecordCount(slot_), static_cast<int32_t>(model_.size()));
    ASSERT_EQ(IsamSelectIndex(slot_, "id"), 0);
    const std::vector<Entry> forward = Walk(true);
    std::vector<Entry> backward = Walk(false);
    ExpectSameAsModel(forward);
    std::reverse(backward.begin(), backward.end());
    ASSERT_EQ(backward.size(), forward.size());
    for (std::size_t i = 0; i < forward.size(); ++i) {
      // Compared position by position, so records with equal ids must also keep the same order in
      // both directions.
      EXPECT_EQ(backward[i].address, forward[i].address) << "at " << i;
      if (i > 0) {
        EXPECT_LE(Compare(IdOf(forward[i - 1].record), IdOf(forward[i].record)), 0);
      }
    }
    CheckFinds(forward);

    ASSERT_EQ(IsamSelectIndex(slot_, ""), 0);
    // Physical order promises no key order, so these walks are checked only against the model and
    // each other.
    const std::vector<Entry> physical = Walk(true);
    std::vector<Entry> physical_back = Walk(false);
    ExpectSameAsModel(physical);
    std::reverse(physical_back.begin(), physical_back.end());
    ASSERT_EQ(physical_back.size(), physical.size());
    for (std::size_t i = 0; i < physical.size(); ++i) {
      EXPECT_EQ(physical_back[i].address, physical[i].address) << "at " << i;
    }
    ASSERT_EQ(IsamSelectIndex(slot_, "id"), 0);
  }

  // The record that follows address in key order (0 at the end).
  int32_t Successor(int32_t address) {
    // Goes back to address afterwards, because the delete that follows acts on the current record.
    EXPECT_EQ(IsamGoto(slot_, address), 0);
    EXPECT_EQ(IsamNext(slot_), 0);
    const int32_t next = IsamCurrentRecord(slot_);
    EXPECT_EQ(IsamGoto(slot_, address), 0);
    return next;
  }

  testing::TempDirectory dir_;
  std::string path_;
  int16_t slot_ = 0;
  // The fixed seed lets a failure be repeated with the same standard library; the distributions
  // may differ in another.
  std::mt19937 random_{20261222};
  std::map<int32_t, Record> model_;
};

// Of 100 choices, 45 add, 25 update, 18 delete and 12 read. Over 6000 operations the file grows to
// roughly 1600 records spread over 1000 ids, so shared keys are common.
TEST_F(RecordModelTest, RandomOperationsMatchTheModel) {
  constexpr int kOperations = 6000;
  for (int op = 1; op <= kOperations; ++op) {
    const int choice = std::uniform_int_distribution<int>(0, 99)(random_);
    if (model_.empty() || choice < 45) {
      Record record = RandomRecord(RandomId());
      ASSERT_EQ(IsamAdd(slot_, record.data(), 0), 0);
      const int32_t address = IsamCurrentRecord(slot_);
      ASSERT_EQ(model_.count(address), 0u) << "address handed out twice";
      model_[address] = record;
    } else if (choice < 70) {
      // Update, half of them with a new id.
      const int32_t address = AnyAddress();
      Record read(kCardLength);
      // Both ways of reading remember the record's CRC, which IsamUpdate compares with the stored
      // one before it writes.
      if (choice % 2 == 0) {
        ASSERT_EQ(IsamReadAt(slot_, address, read.data(), 0), 0);
      } else {
        ASSERT_EQ(IsamGoto(slot_, address), 0);
        ASSERT_EQ(IsamRead(slot_, read.data(), 0), 0);
      }
      ASSERT_EQ(read, model_[address]);
      // Choices 45 to 57 keep the id and leave the index key alone; 58 to 69 draw a new one, so
      // the key usually has to move.
      Record changed = RandomRecord(choice < 58 ? IdOf(read) : RandomId());
      ASSERT_EQ(IsamUpdate(slot_, changed.data(), 0), 0);
      // An update leaves the record at its address, even when its key moves.
      model_[address] = changed;
    } else if (choice < 88) {
      const int32_t address = AnyAddress();
      const int32_t next = Successor(address);
      ASSERT_EQ(IsamDelete(slot_), 0);
      model_.erase(address);
      // Deleting moves the cursor to the record that followed in key order, or to the end if there
      // was none.
      ASSERT_EQ(IsamCurrentRecord(slot_), next);
      ASSERT_EQ(IsamEof(slot_), next == 0 ? kTrue : kFalse);
    } else {
      const int32_t address = AnyAddress();
      Record read(kCardLength);
      ASSERT_EQ(IsamReadAt(slot_, address, read.data(), 0), 0);
      ASSERT_EQ(read, model_[address]);
    }
    if (op % 1500 == 0) {
      CheckEverything();
      // An ASSERT that fails in a helper returns only from that helper, so the test has to stop
      // itself.
      if (HasFatalFailure() || HasFailure()) return;
      // Closed and opened again in between.
      ASSERT_EQ(IsamClose(slot_), 0);
      EXPECT_EQ(testing::IntegrityFindings(path_), "");
      slot_ = 0;
      ASSERT_EQ(IsamOpen(path_, slot_), 0);
      ASSERT_EQ(IsamSelectIndex(slot_, "id"), 0);
    }
  }
  // Operation 6000 has just closed and reopened the file, so this pass checks what was loaded from
  // disk.
  CheckEverything();
  ASSERT_EQ(IsamClose(slot_), 0);
  EXPECT_EQ(testing::IntegrityFindings(path_), "");
}

}  // namespace
}  // namespace cardora::isam
