// Cards as the tools exchange them (UTF-8, trailing blanks removed) and their
// conversion to and from the stored record (code page 437, blank-padded).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/card_definition.h"

namespace cardora::tools {

struct CardText {
  std::string id;
  std::string picture;
  std::vector<std::string> lines;
};

enum class CardField { kId, kPicture, kText };

// Why exchanged text could not be stored: the field, the number of line
// breaks before the offending character inside that field (so that a reader
// can name the input line), and a message.
struct CardTextError {
  CardField field = CardField::kId;
  std::size_t line_in_field = 0;
  std::string message;
};

// What of exchanged text was cut to fit the card: the field, the line in it
// (as for errors) and what, in words ("the id ... is cut to 6 characters").
struct CardTextCut {
  CardField field = CardField::kId;
  std::size_t line_in_field = 0;
  std::string message;
};

// The stored card for exchanged text, normalised as the card screen would:
// the id cut or padded to 6 characters and in upper case, the picture name cut
// to 25, each line cut to 25 characters and at most 21 lines. Each cut that
// loses more than blanks goes into cuts when given.
std::optional<CardTextError> CardRecordFromText(const CardText& text, app::CardRecord& record,
                                                std::vector<CardTextCut>* cuts = nullptr);

// The exchanged form of a stored card: always 21 lines, every text without
// trailing blanks.
CardText CardTextFromRecord(const app::CardRecord& record);

// The one-string form of a card's lines: trailing blanks of each line and
// trailing empty lines removed, joined by line feeds.
std::string JoinCardLines(const std::vector<std::string>& lines);

// Splits a one-string text at line feeds (a carriage return before a line
// feed belongs to the break). Nothing gives no lines.
std::vector<std::string> SplitCardLines(std::string_view text);

}  // namespace cardora::tools
