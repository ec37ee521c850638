// Shared by the record tests: a private directory, the card file's
// definition, and whole-record helpers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "isam/core/engine_state.h"
#include "isam/core/integrity_check.h"
#include "isam/isam.h"
#include "isam/services/test_support.h"

namespace cardora::isam::testing {

inline constexpr int32_t kCardLength = 556;

// A directory of the test's own, removed with everything in it.
class TempDirectory : public services::testing::TemporaryDirectory {
 public:
  TempDirectory() { EXPECT_FALSE(path().empty()); }
};

inline std::vector<FieldDef> CardFields() {
  return {{"id", 15, 6, 0}, {"picture", 15, 25, 0}, {"info", 15, 525, 0}};
}

// The card database as the program makes it: block size -1, initial size
// 0, one planned index, index "id" allowing equal keys. Returns the slot.
inline int16_t CreateCardFile(const std::string& path) {
  std::vector<FieldDef> fields = CardFields();
  int32_t block_size = -1;
  int32_t initial_size = 0;
  int16_t slot = 0;
  EXPECT_EQ(IsamCreate(path, block_size, initial_size, fields, 1, slot), 0);
  EXPECT_EQ(IsamCreateIndex(slot, "id", 0, {"id"}), 0);
  return slot;
}

// A card record: id, picture and text blank-padded to their lengths.
inline std::vector<uint8_t> Card(const std::string& id, const std::string& info = "",
                                 const std::string& picture = "") {
  std::vector<uint8_t> record(kCardLength, ' ');
  auto put = [&](std::size_t at, std::size_t length, const std::string& text) {
    for (std::size_t i = 0; i < length && i < text.size(); ++i) {
      record[at + i] = static_cast<uint8_t>(text[i]);
    }
  };
  put(0, 6, id);
  put(6, 25, picture);
  put(31, 525, info);
  return record;
}

inline std::string IdOf(const std::vector<uint8_t>& record) {
  std::string id(record.begin(), record.begin() + 6);
  while (!id.empty() && id.back() == ' ')
    id.pop_back();
  return id;
}

inline std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline int32_t Long(const std::vector<uint8_t>& b, std::size_t at) {
  return static_cast<int32_t>(
      static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
      (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24));
}
inline int16_t Word(const std::vector<uint8_t>& b, std::size_t at) {
  return static_cast<int16_t>(b[at] | (b[at + 1] << 8));
}

// The integrity check's findings, empty for a sound file.
inline std::string IntegrityFindings(const std::string& path) {
  cardora::isam::core::IntegrityReport report;
  const int16_t status = cardora::isam::core::IntegrityCheck(path, report);
  if (status != 0) return "integrity check status " + std::to_string(status);
  return report.Text();
}

}  // namespace cardora::isam::testing
