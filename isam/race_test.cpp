// Programs racing on the same cards: some update and replace shared cards
// (each change made only on the card as it read it), some read them, while
// others add and delete cards of their own. Afterwards no card its owner
// did not delete is missing, every shared card holds the text of its last
// successful writer (the successful changes of each card form one unbroken
// chain from its first text to its text now), every text read was one a
// writer gave, and every refused operation had a status that says why.
//
// CARDORA_RACE_PROCESSES and CARDORA_RACE_SECONDS make it a longer soak
// (scripts/soak.sh runs 8 and 16 programs for minutes).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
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
using testing::TextOf;
using Record = std::vector<uint8_t>;

constexpr int kSharedCards = 8;

int Setting(const char* name, int usual) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::max(1, std::atoi(value)) : usual;
}

std::string SharedId(int i) {
  return "S" + std::to_string(i);
}

// A card id of a program's own (ids are six characters): the program and
// its step in base 36.
std::string OwnId(int number, int step) {
  std::string id = "O" + std::string(1, static_cast<char>('a' + number % 26));
  const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int i = 0; i < 4; ++i, step /= 36)
    id += digits[step % 36];
  return id;
}

// One program of the race; its log lines: "U id old new" (updated), "R id
// old new" (replaced: deleted and added again, in one batch), "D id old"
// (deleted), "S id text" (read), "O id text" (a card of its own at the end).
// Exit code 0, or the number of the step that met an unexpected status.
int Racer(const std::string& path, int number, int seconds, const std::string& log_path) {
  std::ofstream log(log_path);
  std::mt19937 random(static_cast<uint32_t>(number) * 7919u + 1);
  int16_t slot = 0;
  if (IsamOpen(path, slot) != 0 || IsamSelectIndex(slot, "id") != 0) return 1;
  // Refusals a racer must expect: the card changed or went meanwhile.
  auto refused = [](int16_t status) {
    return status == kStatusRecordChanged || status == kStatusKeyVanished;
  };
  std::map<std::string, std::string> mine;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (int step = 0; std::chrono::steady_clock::now() < end; ++step) {
    const std::string text = std::to_string(number) + "." + std::to_string(step);
    if (number % 4 == 0) {
      // The owner of its own cards.
      if (mine.empty() || random() % 3 != 0) {
        const std::string id = OwnId(number, step);
        Record card = Card(id, "own " + text);
        if (IsamAdd(slot, card.data(), 1) != 0) return 2;
        mine[id] = "own " + text;
      } else {
        auto it = mine.begin();
        std::advance(it, random() % mine.size());
        Record key = Card(it->first);
        if (IsamFind(slot, key.data(), kFindEqual) != 0 || IsamCurrentRecord(slot) == 0) return 3;
        if (IsamDelete(slot) != 0) return 4;
        mine.erase(it);
      }
      continue;
    }
    const std::string id = SharedId(static_cast<int>(random() % kSharedCards));
    Record key = Card(id);
    if (IsamFind(slot, key.data(), kFindEqual) != 0) return 5;
    if (IsamCurrentRecord(slot) == 0) continue;  // deleted for good
    Record read(kCardLength);
    int16_t status = IsamRead(slot, read.data(), 1);
    if (refused(status)) continue;
    if (status != 0) return 6;
    const std::string old = TextOf(read);
    if (number % 4 == 3) {
      log << "S " << id << ' ' << old << '\n';
      continue;
    }
    if (number % 4 == 1) {
      Record card = Card(id, "u " + text);
      status = IsamUpdate(slot, card.data(), 1);
      if (status == 0) log << "U " << id << ' ' << old << " u " << text << '\n';
      if (status != 0 && !refused(status)) return 7;
      continue;
    }
    // Replaces the card (a delete and an add in one batch), now and then
    // deletes it for good.
    const bool for_good = random() % 40 == 0;
    if (IsamBatchBegin(slot) != 0) return 8;
    status = IsamDelete(slot);
    if (status == 0 && !for_good) {
      Record card = Card(id, "r " + text);
      status = IsamAdd(slot, card.data(), 1);
      if (status != 0) return 9;
    }
    if (status != 0) {
      if (IsamBatchRollBack(slot) != 0) return 10;
      if (!refused(status)) return 11;
      continue;
    }
    if (IsamBatchCommit(slot) != 0) return 12;
    if (for_good) {
      log << "D " << id << ' ' << old << '\n';
    } else {
      log << "R " << id << ' ' << old << " r " << text << '\n';
    }
  }
  for (const auto& [id, text] : mine)
    log << "O " << id << ' ' << text << '\n';
  log.close();
  return IsamClose(slot) == 0 ? 0 : 13;
}

class RaceTest : public ::testing::Test {
 protected:
  void SetUp() override { core::EngineReset(); }
  void TearDown() override { core::EngineReset(); }
  testing::TempDirectory dir_;
};

TEST_F(RaceTest, ProgramsRacingOnTheSameCardsLoseNoCardAndNoChange) {
  const int programs = Setting("CARDORA_RACE_PROCESSES", 8);
  const int seconds = Setting("CARDORA_RACE_SECONDS", 3);
  const std::string path = dir_.File("cards.dat");
  {
    const int16_t slot = testing::CreateCardFile(path);
    for (int i = 0; i < kSharedCards; ++i) {
      Record card = Card(SharedId(i), "first");
      ASSERT_EQ(IsamAdd(slot, card.data(), 1), 0);
    }
    ASSERT_EQ(IsamClose(slot), 0);
  }
  std::vector<pid_t> children;
  for (int number = 0; number < programs; ++number) {
    const pid_t child = fork();
    if (child == 0) {
      core::EngineReset();
      // Unless the soak asks for a level, changes need not reach the disk.
      if (std::getenv("CARDORA_SYNC") == nullptr) IsamSetDurability(kDurabilityNormal);
      // On a network file system, half of the programs through each client.
      const std::string through =
          number % 2 == 0 ? path : services::testing::SecondClientPath(path);
      _exit(Racer(through, number, seconds, dir_.File("log" + std::to_string(number))));
    }
    children.push_back(child);
  }
  for (int number = 0; number < programs; ++number) {
    int status = 0;
    ASSERT_EQ(waitpid(children[number], &status, 0), children[number]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "program " << number << " ended with " << status;
  }
  ASSERT_EQ(testing::IntegrityFindings(path), "");

  // What the programs did.
  struct Change {
    char kind;
    std::string old_text;
    std::string new_text;
  };
  std::map<std::string, std::vector<Change>> changes;
  std::map<std::string, std::set<std::string>> seen;
  std::map<std::string, std::string> own;
  int successes = 0;
  for (int number = 0; number < programs; ++number) {
    std::ifstream log(dir_.File("log" + std::to_string(number)));
    for (std::string line; std::getline(log, line);) {
      std::istringstream words(line);
      char kind = 0;
      std::string id;
      words >> kind >> id;
      std::string rest;
      std::getline(words >> std::ws, rest);
      if (kind == 'S') {
        seen[id].insert(rest);
      } else if (kind == 'O') {
        own[id] = rest;
      } else {
        ++successes;
        // "old new": texts are "first" or "<u|r> n.m", one or two words.
        std::istringstream texts(rest);
        std::string first;
        texts >> first;
        std::string old_text = first;
        if (first != "first") {
          std::string second;
          texts >> second;
          old_text += " " + second;
        }
        std::string new_text;
        std::getline(texts >> std::ws, new_text);
        changes[id].push_back({kind, old_text, new_text});
      }
    }
  }
  // The file's cards now.
  std::map<std::string, std::vector<std::string>> now;
  for (const Record& record : testing::RecordsInIdOrder(path)) {
    now[IdOf(record)].push_back(TextOf(record));
  }
  for (const auto& [id, text] : own) {
    ASSERT_EQ(now.count(id), 1u) << "card " << id << " of its owner is missing";
    EXPECT_EQ(now[id], std::vector<std::string>{text});
  }
  for (int i = 0; i < kSharedCards; ++i) {
    const std::string id = SharedId(i);
    // Follow the chain of successful changes from the first text.
    std::vector<Change> left = changes[id];
    std::string current = "first";
    std::set<std::string> written = {current};
    bool deleted = false;
    for (bool moved = true; moved && !deleted;) {
      moved = false;
      for (auto it = left.begin(); it != left.end(); ++it) {
        if (it->old_text != current) continue;
        deleted = it->kind == 'D';
        current = it->new_text;
        written.insert(current);
        left.erase(it);
        moved = true;
        break;
      }
    }
    EXPECT_TRUE(left.empty()) << id << ": " << left.size()
                              << " successful changes were lost (their card changed under them)";
    if (deleted) {
      EXPECT_EQ(now.count(id), 0u) << id;
    } else {
      EXPECT_EQ(now[id], std::vector<std::string>{current}) << id;
    }
    for (const std::string& text : seen[id]) {
      EXPECT_EQ(written.count(text), 1u) << id << ": read \"" << text << "\", which nobody wrote";
    }
  }
  // Nothing else is in the file.
  std::size_t shared = 0;
  for (const auto& [id, texts] : now) {
    if (own.count(id) == 0) {
      EXPECT_EQ(id[0], 'S') << "card " << id << " nobody owns";
      shared += texts.size();
    }
  }
  EXPECT_LE(shared, static_cast<std::size_t>(kSharedCards));
  EXPECT_GT(successes, programs);
  RecordProperty("successful_shared_changes", successes);
}

}  // namespace
}  // namespace cardora::isam
