// Shared by the record tests: a private directory, the card file's
// definition, and whole-record helpers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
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

// Runs body in a child process (another program) with a fresh engine; its
// result is the exit code (0 for success).
inline pid_t StartChild(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    cardora::isam::core::EngineReset();
    const int code = body();
    cardora::isam::core::EngineReset();
    _exit(code);
  }
  return pid;
}

// The child's exit code, or 128 + the signal that ended it.
inline int WaitChild(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Flag files for the steps of two processes: one raises a flag, the other
// waits up to half a minute for it (whether it came).
inline void Raise(const std::string& flag) {
  std::ofstream(flag).put('1');
}
inline bool AwaitFlag(const std::string& flag) {
  for (int i = 0; i < 3000; ++i) {
    if (std::filesystem::exists(flag)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Every record of the card file at path in id order, read through a slot of
// its own (which is closed again); status the first failure, or 0.
inline std::vector<std::vector<uint8_t>> RecordsInIdOrder(const std::string& path,
                                                          int16_t& status) {
  std::vector<std::vector<uint8_t>> records;
  int16_t slot = 0;
  status = IsamOpen(path, slot);
  if (status != 0) return records;
  status = IsamSelectIndex(slot, "id");
  while (status == 0 && IsamCurrentRecord(slot) != 0) {
    std::vector<uint8_t> read(kCardLength);
    status = IsamRead(slot, read.data(), 1);
    if (status == 0) {
      records.push_back(read);
      status = IsamNext(slot);
    }
  }
  const int16_t closed = IsamClose(slot);
  if (status == 0) status = closed;
  return records;
}

// The same for a test: every failure fails it.
inline std::vector<std::vector<uint8_t>> RecordsInIdOrder(const std::string& path) {
  int16_t status = 0;
  std::vector<std::vector<uint8_t>> records = RecordsInIdOrder(path, status);
  EXPECT_EQ(status, 0) << path;
  return records;
}

// The text of a card (its info field without trailing blanks).
inline std::string TextOf(const std::vector<uint8_t>& record) {
  std::string text(record.begin() + 31, record.end());
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

// The integrity check's findings, empty for a sound file.
inline std::string IntegrityFindings(const std::string& path) {
  cardora::isam::core::IntegrityReport report;
  const int16_t status = cardora::isam::core::IntegrityCheck(path, report);
  if (status != 0) return "integrity check status " + std::to_string(status);
  return report.Text();
}

}  // namespace cardora::isam::testing
