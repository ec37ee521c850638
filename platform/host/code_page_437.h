// Code page 437, the character set of the fonts and of every text the system
// keeps, and Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cardora::platform::host {

// The character a byte shows on the screen: 0x20-0x7E are ASCII, 0x01-0x1F and
// 0x7F are the graphic symbols of the original set (smileys, arrows, house),
// 0x80-0xFF the accented letters, box drawing and symbols; 0x00 gives U+0000.
char32_t UnicodeFromCp437(uint8_t byte);

// The byte for a character, or nullopt when code page 437 has none. Control
// characters U+0000-U+001F and U+007F map to the same byte; the graphic
// symbols of 0x01-0x1F and 0x7F map to their bytes too.
std::optional<uint8_t> Cp437FromUnicode(char32_t character);

// Text in code page 437 as UTF-8 (control bytes 0x00-0x1F and 0x7F kept as
// they are, so that line ends survive).
std::string Utf8FromCp437(std::string_view text);

// Appends the UTF-8 form of a character.
void AppendUtf8(std::string& out, char32_t character);

// Decodes one UTF-8 character from the front of `text`, removing it; invalid
// bytes come out as U+FFFD one byte at a time. False when text is empty.
bool NextUtf8Character(std::string_view& text, char32_t& character);

}  // namespace cardora::platform::host
