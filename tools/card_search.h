// The search of `find`: the cards whose id, picture name or text hold every
// word looked for, without regard to the case of letters (those of code
// page 437 that have both cases: A-Z and Ç, Ü, É, Ä, Å, Æ, Ö, Ñ).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/card_definition.h"

namespace cardora::tools {

class CardSearch {
 public:
  // The words of the texts (each split at blanks); a word with a character
  // a card cannot hold matches no card. Fails (the reason) without a word.
  static std::optional<std::string> Make(const std::vector<std::string>& texts, CardSearch& search);

  // Whether the card holds every word (each within its id, its picture name
  // or one line).
  bool Matches(const app::CardRecord& card) const;

  // What `find` shows of a matching card: its id, then the picture name
  // ("  picture: NAME") and the text lines ("  N: LINE") that hold a word,
  // in UTF-8, each line ended by a line feed.
  std::string Report(const app::CardRecord& card) const;

 private:
  bool HasWord(const char* field, std::size_t length) const;
  std::vector<std::string> words_;  // code page 437, letters folded
  bool impossible_ = false;         // a word no card can hold
};

}  // namespace cardora::tools
