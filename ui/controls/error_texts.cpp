#include "ui/controls/error_texts.h"

namespace cardora::ui::controls {

namespace {

// The text whose length byte lies at `at`.
std::string_view TextAt(std::size_t at) {
  return {reinterpret_cast<const char*>(&kErrorTextTable[at + 1]), kErrorTextTable[at]};
}

}  // namespace

std::string_view StandardErrorText(int16_t code) {
  // Only codes 1..127 have a negated byte of their own.
  if (code >= 1 && code <= 127) {
    const auto wanted = static_cast<uint8_t>(-code);
    for (std::size_t at = 0; at < error_table::kDefaultAt; at += 2 + kErrorTextTable[at + 1]) {
      if (kErrorTextTable[at] == wanted) return TextAt(at + 1);
    }
  }
  return TextAt(error_table::kDefaultAt);
}

}  // namespace cardora::ui::controls
