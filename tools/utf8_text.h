// Strict UTF-8 decoding and encoding for the text the tools exchange.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/host/code_page_437.h"

namespace cardora::tools {

// Decodes the character that starts at `position`; on success stores it and
// advances `position` past it. Overlong forms, surrogates, values above
// U+10FFFF and cut sequences are refused (false, `position` unchanged).
bool DecodeUtf8(std::string_view text, std::size_t& position, char32_t& character);

// Appends the UTF-8 form of a character (a valid scalar value).
using platform::host::AppendUtf8;

}  // namespace cardora::tools
