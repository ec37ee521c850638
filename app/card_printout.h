// The printout of a card, as the card program sends it to the printer and as
// the command-line tools may write it: header-only and free of the toolkit
// and the engine, so that anything holding a CardRecord can make it.
//
//   "ID : " and the 6-character id (blanks kept)
//   every 25-character line of the text that is not all blanks, unchanged
//   25 dashes
//   an empty line
//
// each ended by carriage return and line feed.
#pragma once

#include <string>
#include <string_view>

#include "app/card_definition.h"

namespace cardora::app {

inline constexpr std::string_view kPrintoutLineEnd = "\r\n";
inline constexpr std::string_view kPrintoutIdLabel = "ID : ";
inline constexpr std::size_t kPrintoutRuleLength = 25;

inline std::string CardPrintout(const CardRecord& card) {
  std::string out;
  out += kPrintoutIdLabel;
  out.append(card.id, kCardIdLength);
  out += kPrintoutLineEnd;
  for (std::size_t line = 0; line < kCardLineCount; ++line) {
    const std::string_view text(card.info + line * kCardLineLength, kCardLineLength);
    if (text.find_first_not_of(' ') == std::string_view::npos) continue;
    out += text;
    out += kPrintoutLineEnd;
  }
  out.append(kPrintoutRuleLength, '-');
  out += kPrintoutLineEnd;
  out += kPrintoutLineEnd;
  return out;
}

}  // namespace cardora::app
