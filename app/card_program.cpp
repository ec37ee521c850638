/*
 * Fills card records and fields with blanks to their fixed length, cutting longer text and adding
 * no terminating null.
 */
#include "app/card_program.h"

#include <algorithm>
#include <cstring>

namespace cardora::app {

CardRecord BlankCardRecord() {
  CardRecord record;
  std::memset(&record, ' ', sizeof record);
  return record;
}

std::string FixedLength(std::string_view text, std::size_t length) {
  std::string out(text.substr(0, length));
  out.resize(length, ' ');
  return out;
}

void SetField(char* field, std::size_t length, std::string_view text) {
  const std::size_t copied = std::min(length, text.size());
  std::memcpy(field, text.data(), copied);
  // Overwrites what a longer earlier value left: "NEW1" in 6 characters gets two blanks.
  std::memset(field + copied, ' ', length - copied);
}

}  // namespace cardora::app
