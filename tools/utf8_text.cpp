/*
 * Decodes one UTF-8 character per call, working on local values and storing the result only after
 * every check has passed, so that a refusal leaves the caller's position where it was.
 */
#include "tools/utf8_text.h"

#include <cstdint>

namespace cardora::tools {

bool DecodeUtf8(std::string_view text, std::size_t& position, char32_t& character) {
  if (position >= text.size()) return false;
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(position);
  if (lead < 0x80) {
    character = lead;
    ++position;
    return true;
  }
  std::size_t length;
  char32_t value;
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
    minimum = 0x10000;
  } else {
    return false;
  }
  // Written as a subtraction because position is below the size here, so it cannot wrap around.
  if (text.size() - position < length) return false;
  for (std::size_t i = 1; i < length; ++i) {
    const uint8_t next = byte(position + i);
    if ((next & 0xC0) != 0x80) return false;
    value = (value << 6) | (next & 0x3F);
  }
  // The minimum catches overlong forms: C0 AF decodes to 0x2F, below the 0x80 that two bytes must
  // reach.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  character = value;
  position += length;
  return true;
}

}  // namespace cardora::tools
