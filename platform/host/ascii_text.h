// Comparison of words that the system reads from people (script commands,
// key names, column names) without regard to the case of ASCII letters, and
// the trimming of blank-padded text fields.
#pragma once

#include <cctype>
#include <cstddef>
#include <string_view>

namespace cardora::platform::host {

inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The text without the blanks and NUL bytes at both ends (what fixed-length,
// blank-padded fields and the names people type are cleaned of).
inline std::string_view TrimBlanksAndNuls(std::string_view text) {
  auto padding = [](char c) { return c == ' ' || c == '\0'; };
  while (!text.empty() && padding(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && padding(text.back()))
    text.remove_suffix(1);
  return text;
}

}  // namespace cardora::platform::host
