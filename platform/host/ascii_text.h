// Comparison of words that the system reads from people (script commands,
// key names, column names) without regard to the case of ASCII letters.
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

}  // namespace cardora::platform::host
