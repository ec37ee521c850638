/*
 * Finds cards by words, comparing folded code page 437 bytes on both sides. Make turns the user's
 * UTF-8 texts into folded words once; Matches then folds each card and demands all the words,
 * while Report picks out the parts that hold at least one. Make has to succeed first, because a
 * search without words would match every card.
 */
#include "tools/card_search.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "tools/card_text.h"
#include "tools/code_page.h"
#include "tools/utf8_text.h"

namespace cardora::tools {
namespace {

// Each code page 437 byte with its letters in small case.
const std::array<uint8_t, 256> kFolded = [] {
  // The table starts as the identity, so digits, signs and letters without a listed partner stay
  // themselves. Then the capitals are redirected: "C" gives "c", and 0x9A gives 0x81.
  std::array<uint8_t, 256> folded{};
  for (int n = 0; n < 256; ++n)
    folded[n] = static_cast<uint8_t>(n);
  for (int c = 'A'; c <= 'Z'; ++c)
    folded[c] = static_cast<uint8_t>(c - 'A' + 'a');
  constexpr std::pair<uint8_t, uint8_t> kCapitals[] = {{0x80, 0x87}, {0x9A, 0x81}, {0x90, 0x82},
                                                       {0x8E, 0x84}, {0x8F, 0x86}, {0x92, 0x91},
                                                       {0x99, 0x94}, {0xA5, 0xA4}};
  for (const auto& [capital, small] : kCapitals)
    folded[capital] = small;
  return folded;
}();

// One byte gives one byte, so offsets in the folded text equal those in the original, which
// Matches relies on. The cast to uint8_t keeps bytes from 0x80 up from becoming negative indexes.
std::string Folded(const char* bytes, std::size_t length) {
  std::string out(bytes, length);
  for (char& c : out)
    c = static_cast<char>(kFolded[static_cast<uint8_t>(c)]);
  return out;
}

}  // namespace

std::optional<std::string> CardSearch::Make(const std::vector<std::string>& texts,
                                            CardSearch& search) {
  // Clears words and the impossible mark left from an earlier use of the same object.
  search = CardSearch{};
  for (const std::string& text : texts) {
    std::size_t position = 0;
    std::string word;
    const auto end_word = [&] {
      if (!word.empty()) search.words_.push_back(Folded(word.data(), word.size()));
      word.clear();
    };
    while (position < text.size()) {
      char32_t c = 0;
      // DecodeUtf8 moves position on; nothing else in the loop does.
      if (!DecodeUtf8(text, position, c)) return "the text \"" + text + "\" is not valid UTF-8";
      if (c == U' ' || c == U'\t' || c == U'\n' || c == U'\r') {
        end_word();
        continue;
      }
      if (auto byte = Cp437FromUnicode(c)) {
        word += static_cast<char>(*byte);
      } else {
        // The "?" keeps the word from being empty, so a text such as "€" gives a valid search that
        // matches nothing, and not the complaint that a word is missing.
        search.impossible_ = true;
        word += '?';
      }
    }
    // Ends the last word of this text, so words never run on from one text into the next.
    end_word();
  }
  if (search.words_.empty()) return "find needs a word to look for";
  return std::nullopt;
}

bool CardSearch::HasWord(const char* field, std::size_t length) const {
  const std::string folded = Folded(field, length);
  return std::any_of(words_.begin(), words_.end(), [&](const std::string& word) {
    return folded.find(word) != std::string::npos;
  });
}

bool CardSearch::Matches(const app::CardRecord& card) const {
  if (impossible_) return false;
  // The card folded once; every word must lie within one of its fields.
  const std::string folded = Folded(reinterpret_cast<const char*>(&card), sizeof card);
  std::array<std::string_view, 2 + app::kCardLineCount> fields;
  const std::string_view all = folded;
  // The id is taken from offset 0, so it must stay the first member of the record.
  fields[0] = all.substr(0, app::kCardIdLength);
  fields[1] = all.substr(offsetof(app::CardRecord, picture), app::kCardPictureLength);
  for (std::size_t line = 0; line < app::kCardLineCount; ++line) {
    fields[2 + line] = all.substr(offsetof(app::CardRecord, info) + line * app::kCardLineLength,
                                  app::kCardLineLength);
  }
  // Searching the fields one by one keeps a word from matching across a border: a full line ending
  // in "ro" before one starting with "ad" does not hold "road".
  return std::all_of(words_.begin(), words_.end(), [&](const std::string& word) {
    return std::any_of(fields.begin(), fields.end(), [&](std::string_view field) {
      return field.find(word) != std::string_view::npos;
    });
  });
}

// The words are looked for in the record's own bytes, while the output comes from the UTF-8 text
// made of the same fields. A card found by its id alone gives just the id line.
std::string CardSearch::Report(const app::CardRecord& card) const {
  const CardText text = CardTextFromRecord(card);
  std::string out = text.id + "\n";
  if (HasWord(card.picture, app::kCardPictureLength)) {
    out += "  picture: " + text.picture + "\n";
  }
  for (std::size_t line = 0; line < app::kCardLineCount; ++line) {
    if (HasWord(card.info + line * app::kCardLineLength, app::kCardLineLength)) {
      out += "  " + std::to_string(line + 1) + ": " + text.lines[line] + "\n";
    }
  }
  return out;
}

}  // namespace cardora::tools
