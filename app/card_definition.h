// The card database: the record every card is stored in and the definition
// lines a new card file is created from. Header-only and free of the engine's
// headers, so that the card program and the command-line tools share one copy
// of the layout without linking each other.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cardora::app {

inline constexpr std::size_t kCardIdLength = 6;
inline constexpr std::size_t kCardPictureLength = 25;
inline constexpr std::size_t kCardLineLength = 25;
inline constexpr std::size_t kCardLineCount = 21;
inline constexpr std::size_t kCardInfoLength = kCardLineLength * kCardLineCount;

// One card, fixed-length text padded with blanks, fields in file order.
struct CardRecord {
  char id[kCardIdLength];
  char picture[kCardPictureLength];
  char info[kCardInfoLength];
};
static_assert(sizeof(CardRecord) == 556, "a card record is 556 bytes");
static_assert(offsetof(CardRecord, id) == 0);
static_assert(offsetof(CardRecord, picture) == 6);
static_assert(offsetof(CardRecord, info) == 31);

// The engine file number the card program keeps its database under.
inline constexpr int16_t CARD_FILE = 1;

inline constexpr std::string_view kCardDatabaseName = "MnemoInfo.Dat";

// Field lines (name, type, length) first, then index lines (name, option,
// key-field count, key-field names).
inline constexpr std::array<std::string_view, 4> CardDatabaseDefinition = {
    " id ,15, 6",
    " picture ,15,25",
    " info ,15, 525",
    " id,0,1,id",
};

// The values the program's entry hands to the set-up.
inline constexpr int16_t kCardFieldCount = 3;
inline constexpr int32_t kCardBlockSize = -1;  // the smallest block size that fits
inline constexpr int32_t kCardInitialSize = 0;
inline constexpr int16_t kCardIndexCapacity = 1;
inline constexpr int16_t kCardIndexCount = 1;
inline constexpr int16_t kCardTextFieldType = 15;
inline constexpr std::string_view kCardIndexName = "id";

struct CardFieldLine {
  std::string name;
  int16_t field_type = 0;
  int32_t length = 0;
};

struct CardIndexLine {
  std::string name;
  int16_t option = 0;  // 0: several cards may share an id
  std::vector<std::string> key_fields;
};

namespace card_definition_detail {

inline std::vector<std::string> SplitItems(std::string_view line) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = line.find(',', start);
    std::string_view item = line.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    while (!item.empty() && item.front() == ' ')
      item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ')
      item.remove_suffix(1);
    items.emplace_back(item);
    if (comma == std::string_view::npos) return items;
    start = comma + 1;
  }
}

inline std::optional<long> ParseInteger(const std::string& text) {
  if (text.empty()) return std::nullopt;
  long value = 0;
  std::size_t i = 0;
  bool negative = false;
  if (text[0] == '-' || text[0] == '+') {
    negative = text[0] == '-';
    i = 1;
  }
  if (i == text.size()) return std::nullopt;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    if (value > 0x7fffffffL) return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace card_definition_detail

// The field lines of the definition, in order; nullopt when a line is malformed.
inline std::optional<std::vector<CardFieldLine>> CardFieldLines() {
  std::vector<CardFieldLine> fields;
  for (int16_t i = 0; i < kCardFieldCount; ++i) {
    auto items = card_definition_detail::SplitItems(CardDatabaseDefinition[i]);
    if (items.size() != 3) return std::nullopt;
    auto type = card_definition_detail::ParseInteger(items[1]);
    auto length = card_definition_detail::ParseInteger(items[2]);
    if (!type || !length) return std::nullopt;
    fields.push_back({items[0], static_cast<int16_t>(*type), static_cast<int32_t>(*length)});
  }
  return fields;
}

// The index lines of the definition, in order; nullopt when a line is malformed.
inline std::optional<std::vector<CardIndexLine>> CardIndexLines() {
  std::vector<CardIndexLine> indexes;
  for (int16_t i = 0; i < kCardIndexCount; ++i) {
    auto items = card_definition_detail::SplitItems(CardDatabaseDefinition[kCardFieldCount + i]);
    if (items.size() < 3) return std::nullopt;
    auto option = card_definition_detail::ParseInteger(items[1]);
    auto key_count = card_definition_detail::ParseInteger(items[2]);
    if (!option || !key_count || *key_count < 1 ||
        items.size() != 3 + static_cast<std::size_t>(*key_count)) {
      return std::nullopt;
    }
    CardIndexLine index{items[0], static_cast<int16_t>(*option), {}};
    for (long k = 0; k < *key_count; ++k)
      index.key_fields.push_back(items[3 + k]);
    indexes.push_back(std::move(index));
  }
  return indexes;
}

}  // namespace cardora::app
