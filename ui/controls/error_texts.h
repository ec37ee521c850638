// The standard texts of the error numbers that the error box shows when its
// caller gives no message (DOS-style error numbers, as the file services and
// the error trap report them).
//
// The table is kept as a sequence of entries, each one byte holding the
// negated code, one byte holding the text's length, and the text; the
// default text follows last, with its length byte and no code byte. A lookup
// scans the entries for the negated code byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cardora::ui::controls {

struct ErrorText {
  int16_t code;
  std::string_view text;
};

// The codes that have a text of their own, as the table holds them.
inline constexpr std::array<ErrorText, 32> kErrorTexts = {{
    {7, "Out of memory"},          {14, "Out of string space"},
    {25, "Device fault"},          {27, "Out of paper"},
    {52, "Bad file number"},       {53, "File not found"},
    {57, "Device I/O error"},      {58, "File already exists"},
    {61, "Disk is full"},          {62, "Input past end"},
    {64, "Bad filename"},          {67, "Directory is full"},
    {68, "Device unavailable"},    {70, "Write protect violation"},
    {71, "Drive not ready"},       {72, "Disk media error"},
    {73, "Network not installed"}, {74, "Rename across disks"},
    {75, "Access denied"},         {76, "Path not found"},
    {77, "Invalid drive spec"},    {78, "Too many handles"},
    {79, "Bad FAT image"},         {80, "Invalid time data"},
    {81, "Invalid date data"},     {82, "Invalid parameter"},
    {83, "Buffer too small"},      {84, "Current directory renamed"},
    {85, "Locking conflict"},      {86, "Sharing conflict"},
    {87, "Read-only conflict"},    {100, "Insufficient number of elements"},
}};

// The text of every other code, and of every code of 128 or more (or below 1).
inline constexpr std::string_view kUndefinedError = "Undefined error";

namespace error_table {

constexpr std::size_t StoredSize() {
  std::size_t size = 1 + kUndefinedError.size();
  for (const ErrorText& entry : kErrorTexts)
    size += 2 + entry.text.size();
  return size;
}

constexpr std::array<uint8_t, StoredSize()> Stored() {
  std::array<uint8_t, StoredSize()> bytes{};
  std::size_t at = 0;
  auto put_text = [&](std::string_view text) {
    bytes[at++] = static_cast<uint8_t>(text.size());
    for (char c : text)
      bytes[at++] = static_cast<uint8_t>(c);
  };
  for (const ErrorText& entry : kErrorTexts) {
    bytes[at++] = static_cast<uint8_t>(-entry.code);
    put_text(entry.text);
  }
  put_text(kUndefinedError);
  return bytes;
}

// Where the default text's length byte lies.
inline constexpr std::size_t kDefaultAt = StoredSize() - 1 - kUndefinedError.size();

}  // namespace error_table

// The table in its stored form.
inline constexpr std::array<uint8_t, error_table::StoredSize()> kErrorTextTable =
    error_table::Stored();

// The standard text of `code`: its own, or "Undefined error".
std::string_view StandardErrorText(int16_t code);

}  // namespace cardora::ui::controls
