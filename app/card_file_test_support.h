// Card files for the card program's tests: a scratch directory, cards made
// and read back through the engine, and the check that a run left its file
// sound and closed.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/card_definition.h"
#include "isam/file_description.h"
#include "isam/isam.h"

namespace cardora::app::testing {

namespace fs = std::filesystem;

inline std::string ReadWholeFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream out;
  out << file.rdbuf();
  return out.str();
}

inline void WriteWholeFile(const fs::path& path, const std::string& data) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << data;
}

// A directory of its own, removed with everything in it.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/cardora-app-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// One card as the tests give it.
struct TestCard {
  std::string id;
  std::string picture;
  std::vector<std::string> lines;
};

inline CardRecord RecordOf(const TestCard& card) {
  CardRecord record;
  std::memset(&record, ' ', sizeof record);
  std::memcpy(record.id, card.id.data(), std::min(card.id.size(), kCardIdLength));
  std::memcpy(record.picture, card.picture.data(),
              std::min(card.picture.size(), kCardPictureLength));
  for (std::size_t n = 0; n < card.lines.size() && n < kCardLineCount; ++n) {
    std::memcpy(record.info + n * kCardLineLength, card.lines[n].data(),
                std::min(card.lines[n].size(), kCardLineLength));
  }
  return record;
}

inline std::string Trim(std::string text) {
  const std::size_t end = text.find_last_not_of(' ');
  text.resize(end == std::string::npos ? 0 : end + 1);
  return text;
}

// The cards of a card database in id order, read through the engine (the
// file is opened and closed again); each as its id, trimmed.
inline std::vector<CardRecord> CardsInIdOrder(const fs::path& database) {
  std::vector<CardRecord> cards;
  int16_t slot = 0;
  if (isam::IsamOpen(database.string(), slot) != 0) {
    ADD_FAILURE() << "cannot open " << database;
    return cards;
  }
  EXPECT_EQ(isam::IsamSelectIndex(slot, std::string(kCardIndexName)), 0);
  while (isam::IsamEof(slot) == 0 && isam::IsamCurrentRecord(slot) != 0) {
    CardRecord record;
    EXPECT_EQ(isam::IsamRead(slot, &record, 1), 0);
    cards.push_back(record);
    (void)isam::IsamNext(slot);
  }
  EXPECT_EQ(isam::IsamClose(slot), 0);
  return cards;
}

inline std::vector<std::string> CardIds(const fs::path& database) {
  std::vector<std::string> ids;
  for (const CardRecord& card : CardsInIdOrder(database))
    ids.push_back(Trim(std::string(card.id, kCardIdLength)));
  return ids;
}

// The card's fields as the engine takes them.
inline std::vector<isam::FieldDef> CardFieldDefs() {
  std::vector<isam::FieldDef> fields;
  const auto field_lines = CardFieldLines();
  for (const CardFieldLine& line : *field_lines)
    fields.push_back({line.name, line.field_type, line.length, 0});
  return fields;
}

// The number of cards a file holds, through the engine (0 when it cannot be
// opened).
inline int32_t CardCount(const fs::path& database) {
  int16_t slot = 0;
  if (isam::IsamOpen(database.string(), slot) != 0) return 0;
  const int32_t count = isam::IsamRecordCount(slot);
  (void)isam::IsamClose(slot);
  return count;
}

// Makes a card database with these cards, as the program would.
inline void MakeCardDatabase(const fs::path& database, const std::vector<TestCard>& cards) {
  int16_t slot = 0;
  int32_t block_size = kCardBlockSize;
  int32_t initial_size = 0;
  std::vector<isam::FieldDef> fields = CardFieldDefs();
  ASSERT_EQ(isam::IsamCreate(database.string(), block_size, initial_size, fields,
                             kCardIndexCapacity, slot),
            0);
  const auto index_lines = CardIndexLines();
  for (const CardIndexLine& index : *index_lines)
    ASSERT_EQ(isam::IsamCreateIndex(slot, index.name, index.option, index.key_fields), 0);
  for (const TestCard& card : cards) {
    CardRecord record = RecordOf(card);
    ASSERT_EQ(isam::IsamAdd(slot, &record, 1), 0);
  }
  ASSERT_EQ(isam::IsamClose(slot), 0);
}

// The file is sound and no program has it open.
inline void ExpectClosedCleanly(const fs::path& database) {
  isam::IntegrityReport report;
  ASSERT_EQ(isam::CheckDatabase(database.string(), report), 0);
  EXPECT_TRUE(report.Clean()) << report.Text();
  isam::DatabaseInfo info;
  ASSERT_EQ(isam::InspectDatabase(database.string(), false, info), std::nullopt);
  EXPECT_EQ(info.open_count, 0) << "every opener closed the file";
  EXPECT_FALSE(fs::exists(database.string() + "-journal"));
}

}  // namespace cardora::app::testing
