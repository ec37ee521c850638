// The code page 437 conversions of card text, over the platform's table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cardora::tools {

// A control character (U+0000-U+001F, U+007F); cards do not hold them, since
// on a card their bytes show as symbols, not as what they mean.
bool IsControlCharacter(char32_t character);

// The character's code in messages: "U+00E9", at least four hex digits.
std::string CodePointText(char32_t character);

// The byte that shows a character on a card, or nullopt when code page 437
// has none or it is a control character.
std::optional<uint8_t> Cp437FromUnicode(char32_t character);

// The character a stored byte shows: 0x01-0x1F and 0x7F come out as their
// symbols, never as control characters, so that exported text keeps its
// line structure.
char32_t UnicodeFromCp437(uint8_t byte);

}  // namespace cardora::tools
