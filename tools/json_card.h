// A card as one JSON object on one line:
//   {"id": "...", "picture": "...", "lines": ["...", ...]}
// The reader is strict JSON for exactly this shape: the three members in any
// order, each once; "picture" and "lines" may be left out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/card_text.h"

namespace cardora::tools {

// Parses one line; on failure returns the reason (without a line number).
std::optional<std::string> ParseJsonCard(std::string_view line, CardText& card);

// Appends the card's object and a line feed.
void AppendJsonCard(std::string& out, const CardText& card);

}  // namespace cardora::tools
