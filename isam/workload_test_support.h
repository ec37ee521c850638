// A run of operations on a card file for the tests of crashes, failing calls
// and power loss: adds, updates and deletes of single cards, batches that add
// many or delete every card of an id, and an index made and dropped; with a
// model of the cards each operation leaves, so that a test can tell which
// committed state a file holds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "isam/isam.h"
#include "isam/records_test_support.h"

namespace cardora::isam::testing {

struct Operation {
  enum Kind { kAdd, kUpdate, kDelete, kBatchAdd, kBatchDeleteAll, kCreateIndex, kDropIndex };
  Kind kind = kAdd;
  std::string id;    // the card (kBatchDeleteAll: every card of the id)
  std::string text;  // its new text (kAdd, kUpdate; kBatchAdd: the prefix)
  int count = 0;     // kBatchAdd: cards added
};

// The cards of a file as "id|text" (sorted), and whether it has the
// index "picture".
struct CardState {
  std::multiset<std::string> cards;
  bool picture_index = false;
  bool operator==(const CardState& other) const {
    return cards == other.cards && picture_index == other.picture_index;
  }
};

inline std::string CardEntry(const std::string& id, const std::string& text) {
  return id + "|" + text;
}

// The group of cards that share an id, for the deletes of all of them.
inline constexpr char kGroupId[] = "GRP";

// The file every run starts from: 40 cards of ids of their own.
inline CardState BaseState() {
  CardState state;
  for (int i = 0; i < 40; ++i) {
    state.cards.insert(CardEntry("B" + std::to_string(100 + i), "base " + std::to_string(i)));
  }
  return state;
}

inline void MakeBaseFile(const std::string& path) {
  const int16_t slot = CreateCardFile(path);
  for (int i = 0; i < 40; ++i) {
    std::vector<uint8_t> card =
        Card("B" + std::to_string(100 + i), "base " + std::to_string(i), "p" + std::to_string(i));
    EXPECT_EQ(IsamAdd(slot, card.data(), 1), 0);
  }
  EXPECT_EQ(IsamClose(slot), 0);
}

inline std::string IdOfEntry(const std::string& entry) {
  return entry.substr(0, entry.find('|'));
}

inline void Apply(CardState& state, const Operation& op) {
  auto remove_one = [&](const std::string& id) {
    for (auto it = state.cards.begin(); it != state.cards.end(); ++it) {
      if (IdOfEntry(*it) == id) {
        state.cards.erase(it);
        return;
      }
    }
  };
  switch (op.kind) {
    case Operation::kAdd:
      state.cards.insert(CardEntry(op.id, op.text));
      break;
    case Operation::kUpdate:
      remove_one(op.id);
      state.cards.insert(CardEntry(op.id, op.text));
      break;
    case Operation::kDelete:
      remove_one(op.id);
      break;
    case Operation::kBatchAdd:
      for (int i = 0; i < op.count; ++i) {
        const std::string id =
            i % 4 == 0 ? std::string(kGroupId) : op.text + "-" + std::to_string(i);
        state.cards.insert(CardEntry(id, op.text + " " + std::to_string(i)));
      }
      break;
    case Operation::kBatchDeleteAll:
      for (auto it = state.cards.begin(); it != state.cards.end();) {
        it = IdOfEntry(*it) == op.id ? state.cards.erase(it) : std::next(it);
      }
      break;
    case Operation::kCreateIndex:
      state.picture_index = true;
      break;
    case Operation::kDropIndex:
      state.picture_index = false;
      break;
  }
}

// A run of operations drawn from seed, each one possible in the state the
// ones before leave.
inline std::vector<Operation> MakeWorkload(uint32_t seed, int length) {
  std::mt19937 random(seed);
  CardState state = BaseState();
  std::vector<Operation> ops;
  for (int j = 0; j < length; ++j) {
    std::vector<std::string> singles;
    bool group = false;
    for (const std::string& entry : state.cards) {
      const std::string id = IdOfEntry(entry);
      if (id == kGroupId) {
        group = true;
      } else {
        singles.push_back(id);
      }
    }
    Operation op;
    const int pick = static_cast<int>(random() % 100);
    if (pick < 35 || singles.empty()) {
      op.kind = Operation::kAdd;
      op.id = "N" + std::to_string(j);
      op.text = "added " + std::to_string(j);
    } else if (pick < 60) {
      op.kind = Operation::kUpdate;
      op.id = singles[random() % singles.size()];
      op.text = "updated " + std::to_string(j);
    } else if (pick < 80) {
      op.kind = Operation::kDelete;
      op.id = singles[random() % singles.size()];
    } else if (pick < 88) {
      op.kind = Operation::kBatchAdd;
      op.text = "b" + std::to_string(j);
      op.count = 12 + static_cast<int>(random() % 20);
    } else if (pick < 93 && group) {
      op.kind = Operation::kBatchDeleteAll;
      op.id = kGroupId;
    } else {
      op.kind = state.picture_index ? Operation::kDropIndex : Operation::kCreateIndex;
    }
    Apply(state, op);
    ops.push_back(op);
  }
  return ops;
}

// The states before each operation and after the last: states[j] is what
// the file holds when operations 0..j-1 are in.
inline std::vector<CardState> WorkloadStates(const std::vector<Operation>& ops) {
  std::vector<CardState> states{BaseState()};
  for (const Operation& op : ops) {
    states.push_back(states.back());
    Apply(states.back(), op);
  }
  return states;
}

// Carries out one operation through the engine on slot (index "id"
// selected).
inline int16_t RunOperation(int16_t slot, const Operation& op) {
  auto add = [&](const std::string& id, const std::string& text) {
    std::vector<uint8_t> card = Card(id, text, "picture of " + id);
    return IsamAdd(slot, card.data(), 1);
  };
  auto find = [&](const std::string& id) {
    std::vector<uint8_t> key = Card(id);
    const int16_t status = IsamFind(slot, key.data(), kFindEqual);
    return status != 0 ? status : (IsamCurrentRecord(slot) != 0 ? int16_t{0} : int16_t{-1000});
  };
  int16_t status = 0;
  switch (op.kind) {
    case Operation::kAdd:
      return add(op.id, op.text);
    case Operation::kUpdate: {
      if ((status = find(op.id)) != 0) return status;
      std::vector<uint8_t> read(kCardLength);
      if ((status = IsamRead(slot, read.data(), 1)) != 0) return status;
      std::vector<uint8_t> card = Card(op.id, op.text, "picture of " + op.id);
      return IsamUpdate(slot, card.data(), 1);
    }
    case Operation::kDelete:
      if ((status = find(op.id)) != 0) return status;
      return IsamDelete(slot);
    case Operation::kBatchAdd:
      if ((status = IsamBatchBegin(slot)) != 0) return status;
      for (int i = 0; i < op.count && status == 0; ++i) {
        const std::string id =
            i % 4 == 0 ? std::string(kGroupId) : op.text + "-" + std::to_string(i);
        status = add(id, op.text + " " + std::to_string(i));
      }
      if (status != 0) {
        IsamBatchRollBack(slot);
        return status;
      }
      return IsamBatchCommit(slot);
    case Operation::kBatchDeleteAll:
      if ((status = IsamBatchBegin(slot)) != 0) return status;
      while (status == 0 && (status = find(op.id)) == 0)
        status = IsamDelete(slot);
      if (status != -1000) {
        IsamBatchRollBack(slot);
        return status;
      }
      return IsamBatchCommit(slot);
    case Operation::kCreateIndex:
      return IsamCreateIndex(slot, "picture", 0, {"picture"});
    case Operation::kDropIndex:
      return IsamDropIndex(slot, "picture");
  }
  return -1;
}

// What the file at path holds, read through a slot of its own.
inline int16_t ReadCardState(const std::string& path, CardState& state) {
  state = CardState();
  int16_t slot = 0;
  int16_t status = IsamOpen(path, slot);
  if (status != 0) return status;
  state.picture_index = IsamSelectIndex(slot, "picture") == 0;
  status = IsamClose(slot);
  if (status != 0) return status;
  for (const std::vector<uint8_t>& record : RecordsInIdOrder(path, status)) {
    state.cards.insert(CardEntry(IdOf(record), TextOf(record)));
  }
  return status;
}

}  // namespace cardora::isam::testing
