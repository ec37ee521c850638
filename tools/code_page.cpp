/*
 * Converts between Unicode and code page 437 through the platform's host functions, refusing
 * control characters on the way in.
 */
#include "tools/code_page.h"

#include "platform/host/code_page_437.h"

namespace cardora::tools {

bool IsControlCharacter(char32_t character) {
  return character < 0x20 || character == 0x7F;
}

std::string CodePointText(char32_t character) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out = "U+";
  // At least four digits, more only when needed: 0xE9 gives U+00E9, 0x1F600 gives U+1F600.
  const int digits = character > 0xFFFF ? (character > 0xFFFFF ? 6 : 5) : 4;
  for (int i = digits - 1; i >= 0; --i)
    out.push_back(kDigits[(character >> (4 * i)) & 0xF]);
  return out;
}

std::optional<uint8_t> Cp437FromUnicode(char32_t character) {
  // Checked before the host lookup, so 0x0A yields nullopt whatever that would return.
  if (IsControlCharacter(character)) return std::nullopt;
  return platform::host::Cp437FromUnicode(character);
}

char32_t UnicodeFromCp437(uint8_t byte) {
  return platform::host::UnicodeFromCp437(byte);
}

}  // namespace cardora::tools
