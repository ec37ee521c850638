// Random inserts and deletes against an ordered model, on the smallest block
// size with long keys so that the trees grow several levels, with the
// integrity check of the whole file every few hundred operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "isam/core/btree_delete.h"
#include "isam/core/btree_insert.h"
#include "isam/core/btree_test_support.h"

namespace cardora::isam::core::testing {
namespace {

// Seed, and key length: 200 bytes give 7 keys per 1536-byte node, 368 bytes
// the fewest an index may have, 4.
class BtreeRandomTest : public BtreeFile,
                        public ::testing::WithParamInterface<std::pair<uint32_t, int32_t>> {};

// A number as a key text of `width` digits and a tail of three letters that
// follows from the number, so keys also differ beyond their first bytes.
std::string Text(int32_t value, int width) {
  std::string digits = std::to_string(value);
  std::string text(static_cast<size_t>(width) - std::min<size_t>(digits.size(), width), '0');
  text += digits;
  for (int i = 0; i < 3; ++i)
    text += static_cast<char>('a' + (value >> i) % 3);
  return text;
}

TEST_P(BtreeRandomTest, MatchesOrderedModel) {
  // Field 0 is a unique key, field 1 a key with many duplicates.
  const int32_t kKeyLength = GetParam().second;
  FileSpec spec;
  spec.field_lengths = {kKeyLength, kKeyLength};
  spec.indexes = {{"unique", true, 0}, {"dups", false, 1}};
  Create(spec);
  std::mt19937 random(GetParam().first);
  std::multimap<std::string, int32_t> unique_model, dups_model;
  std::map<int32_t, std::pair<std::string, std::string>> records;  // address -> keys
  std::set<std::string> used_unique;
  std::vector<int32_t> addresses;
  int max_depth = 0;
  int rejected = 0;
  const int operations = 3000;
  for (int op = 1; op <= operations; ++op) {
    // Grow first, then hold the size steady with as many deletes as inserts.
    const bool insert =
        addresses.empty() || (op < operations / 2 ? random() % 10 < 8 : random() % 2 == 0);
    if (insert) {
      std::string u = Text(static_cast<int32_t>(random() % 100000), 6);
      // Now and then a key that is already there: the unique index refuses it.
      if (!used_unique.empty() && random() % 20 == 0) u = *used_unique.begin();
      // A few keys with many records each, and many keys with one or two.
      const int32_t dv = random() % 4 == 0 ? static_cast<int32_t>(random() % 6)
                                           : 100 + static_cast<int32_t>(random() % 400);
      const std::string d = Text(dv, 3);
      int32_t address = 0;
      const int16_t status = Add({u, d}, address);
      if (used_unique.count(u) != 0) {
        ASSERT_EQ(status, kStatusDuplicateKey) << "op " << op;
        ++rejected;
        continue;  // the unique index comes first: nothing was inserted
      }
      ASSERT_EQ(status, 0) << "op " << op;
      used_unique.insert(u);
      std::vector<uint8_t> r = Record({u, d});
      const std::string uk(r.begin(), r.begin() + kKeyLength);
      const std::string dk(r.begin() + kKeyLength, r.end());
      unique_model.emplace(uk, address);
      dups_model.emplace(dk, address);
      records[address] = {uk, dk};
      addresses.push_back(address);
    } else if (random() % 4 == 0) {
      // An update that changes the duplicates key only.
      const int32_t address = addresses[random() % addresses.size()];
      auto& keys = records[address];
      std::vector<uint8_t> old_record(keys.first.begin(), keys.first.end());
      old_record.insert(old_record.end(), keys.second.begin(), keys.second.end());
      std::vector<uint8_t> new_record = old_record;
      const std::string d = Text(100 + static_cast<int32_t>(random() % 400), 3);
      std::fill(new_record.begin() + kKeyLength, new_record.end(), '.');
      std::copy(d.begin(), d.end(), new_record.begin() + kKeyLength);
      ASSERT_EQ(IndexUpdateAll(old_record.data(), new_record.data(), address), 0) << "op " << op;
      RewriteRecord(address, new_record);
      auto range = dups_model.equal_range(keys.second);
      for (auto it = range.first; it != range.second; ++it) {
        if (it->second == address) {
          dups_model.erase(it);
          break;
        }
      }
      keys.second.assign(new_record.begin() + kKeyLength, new_record.end());
      dups_model.emplace(keys.second, address);
    } else {
      const size_t pick = random() % addresses.size();
      const int32_t address = addresses[pick];
      addresses[pick] = addresses.back();
      addresses.pop_back();
      const auto keys = records[address];
      std::vector<uint8_t> r(keys.first.begin(), keys.first.end());
      r.insert(r.end(), keys.second.begin(), keys.second.end());
      ASSERT_EQ(IndexDeleteAll(r.data(), address), 0) << "op " << op;
      DropRecord(address);
      records.erase(address);
      used_unique.erase(keys.first.substr(0, 9));
      for (auto* model : {&unique_model, &dups_model}) {
        const std::string& key = model == &unique_model ? keys.first : keys.second;
        auto range = model->equal_range(key);
        for (auto it = range.first; it != range.second; ++it) {
          if (it->second == address) {
            model->erase(it);
            break;
          }
        }
      }
    }
    max_depth = std::max(max_depth, std::min(Depth(0), Depth(1)));
    if (op % 300 == 0 || op == operations) {
      ASSERT_EQ(Check(), "") << "after op " << op;
      for (auto [name, model] :
           {std::pair{"unique", &unique_model}, std::pair{"dups", &dups_model}}) {
        std::vector<Pair> want;
        for (const auto& [key, address] : *model)
          want.push_back({key, address});
        std::sort(want.begin(), want.end());
        std::vector<Pair> got = Pairs(name);
        // Keys in strictly the model's order; a key's records as a set.
        for (size_t i = 1; i < got.size(); ++i)
          ASSERT_LE(got[i - 1].key, got[i].key) << name;
        std::sort(got.begin(), got.end());
        ASSERT_TRUE(got == want) << name << " after op " << op << ": " << got.size()
                                 << " pairs, model " << want.size();
      }
    }
  }
  EXPECT_GE(max_depth, 4);
  EXPECT_GT(rejected, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, BtreeRandomTest,
                         ::testing::Values(std::pair{1u, 200}, std::pair{2u, 200},
                                           std::pair{3u, 200}, std::pair{4u, 368},
                                           std::pair{5u, 368}));

}  // namespace
}  // namespace cardora::isam::core::testing
