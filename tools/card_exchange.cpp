/*
 * Turns a whole CSV or JSON Lines input into card records and writes records back in either
 * format. ReadCards hands the input to one of two readers; both pass each card's text through
 * CardRecordFromText and stop at the first fault, whose message starts with the input line.
 * Warnings about cut text are gathered on the side and reach the caller only when the whole input
 * could be read. Writing takes the opposite way through CardTextFromRecord and appends one card at
 * a time to the caller's string.
 */
#include "tools/card_exchange.h"

#include <algorithm>
#include <cctype>

#include "platform/host/ascii_text.h"
#include "tools/card_text.h"
#include "tools/csv_format.h"
#include "tools/json_card.h"

namespace cardora::tools {
namespace {

using platform::host::EqualsIgnoringCase;

std::string Where(std::size_t line) {
  return "line " + std::to_string(line) + ": ";
}

std::string_view WithoutByteOrderMark(std::string_view input) {
  // On an input shorter than three bytes substr gives what there is, so the comparison fails
  // without going out of range.
  if (input.substr(0, 3) == "\xEF\xBB\xBF") input.remove_prefix(3);
  return input;
}

// Nothing but blanks and line breaks: an input without cards.
bool HoldsNothing(std::string_view input) {
  return WithoutByteOrderMark(input).find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The warnings of one card's cuts; line_of gives the input line of a cut.
template <typename LineOf>
void NoteCuts(const std::vector<CardTextCut>& cuts, const app::CardRecord& record, LineOf line_of,
              std::vector<std::string>* warnings) {
  if (warnings == nullptr) return;
  // The id is read back from the finished record, so a warning names the card as it is stored:
  // "smith7x" is told as card "SMITH7".
  const std::string id = CardTextFromRecord(record).id;
  for (const CardTextCut& cut : cuts)
    warnings->push_back(Where(line_of(cut)) + "card \"" + id + "\": " + cut.message);
}

std::optional<std::string> ReadCsv(std::string_view input, std::vector<app::CardRecord>& cards,
                                   std::vector<std::string>* warnings) {
  if (HoldsNothing(input)) return std::nullopt;
  CsvReader reader(input);
  std::vector<CsvField> fields;
  if (!reader.Next(fields)) {
    // Next gives false both at the end of the input and on a fault; only error() tells them apart.
    // Its message already carries the line, so no prefix is added.
    if (!reader.error().empty()) return reader.error();
    return "line 1: the header id,picture,text is missing";
  }
  // The count is tested first, since the comparisons index three fields. The column order is
  // fixed, the case of the names is not.
  if (fields.size() != 3 || !EqualsIgnoringCase(fields[0].value, "id") ||
      !EqualsIgnoringCase(fields[1].value, "picture") ||
      !EqualsIgnoringCase(fields[2].value, "text")) {
    return Where(reader.record_line()) + "the header must be id,picture,text";
  }
  while (reader.Next(fields)) {
    if (fields.size() != 3) {
      return Where(reader.record_line()) + "a card needs 3 fields (id,picture,text), found " +
             std::to_string(fields.size());
    }
    CardText text{fields[0].value, fields[1].value, SplitCardLines(fields[2].value)};
    app::CardRecord record;
    std::vector<CardTextCut> cuts;
    if (auto error = CardRecordFromText(text, record, &cuts)) {
      // The error's field number is used as the column index, so its enumeration must keep the
      // order id, picture, text.
      const CsvField& field = fields[static_cast<int>(error->field)];
      return Where(field.line + error->line_in_field) + error->message;
    }
    // The cut past the last line is told at the text's last line.
    const std::size_t text_lines = text.lines.empty() ? 0 : text.lines.size() - 1;
    NoteCuts(
        cuts, record,
        [&](const CardTextCut& cut) {
          return fields[static_cast<int>(cut.field)].line + std::min(cut.line_in_field, text_lines);
        },
        warnings);
    cards.push_back(record);
  }
  // A malformed record ends the loop just as the end of the input does, so the error has to be
  // looked at before the read counts as complete.
  if (!reader.error().empty()) return reader.error();
  return std::nullopt;
}

std::optional<std::string> ReadJsonLines(std::string_view input,
                                         std::vector<app::CardRecord>& cards,
                                         std::vector<std::string>* warnings) {
  input = WithoutByteOrderMark(input);
  std::size_t line_number = 0;
  std::size_t start = 0;
  while (start < input.size()) {
    ++line_number;
    std::size_t end = input.find('\n', start);
    // A last line without a line break runs to the end of the input; start then becomes size + 1
    // and the loop ends.
    if (end == std::string_view::npos) end = input.size();
    std::string_view line = input.substr(start, end - start);
    start = end + 1;
    // Blank lines hold no card but have been counted above, so later messages still give the true
    // input line.
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    CardText text;
    if (auto error = ParseJsonCard(line, text)) return Where(line_number) + *error;
    app::CardRecord record;
    std::vector<CardTextCut> cuts;
    if (auto error = CardRecordFromText(text, record, &cuts)) {
      // A card is one input line here, so the line inside the field does not change the position,
      // unlike in ReadCsv.
      return Where(line_number) + error->message;
    }
    NoteCuts(
        cuts, record, [&](const CardTextCut&) { return line_number; }, warnings);
    cards.push_back(record);
  }
  return std::nullopt;
}

}  // namespace

std::optional<ExchangeFormat> FormatFromFileName(std::string_view name) {
  const auto ends_with = [&](std::string_view ending) {
    // The length test comes first because the subtraction would wrap around for a name shorter
    // than the ending.
    return name.size() >= ending.size() &&
           EqualsIgnoringCase(name.substr(name.size() - ending.size()), ending);
  };
  if (ends_with(".csv")) return ExchangeFormat::kCsv;
  if (ends_with(".jsonl")) return ExchangeFormat::kJsonLines;
  if (ends_with(".vcf") || ends_with(".vcard")) return ExchangeFormat::kVcard;
  return std::nullopt;
}

std::optional<ExchangeFormat> FormatFromName(std::string_view name) {
  if (EqualsIgnoringCase(name, "csv")) return ExchangeFormat::kCsv;
  if (EqualsIgnoringCase(name, "jsonl")) return ExchangeFormat::kJsonLines;
  if (EqualsIgnoringCase(name, "vcard")) return ExchangeFormat::kVcard;
  return std::nullopt;
}

std::optional<std::string> ReadCards(std::string_view input, ExchangeFormat format,
                                     std::vector<app::CardRecord>& cards,
                                     std::vector<std::string>* warnings) {
  cards.clear();
  // Collected apart from the caller's vector: a fault leaves that vector as it was, and success
  // replaces its contents instead of adding to them.
  std::vector<std::string> noted;
  // Every format other than kCsv takes the JSON Lines path.
  auto error = format == ExchangeFormat::kCsv ? ReadCsv(input, cards, &noted)
                                              : ReadJsonLines(input, cards, &noted);
  if (error) {
    cards.clear();
  } else if (warnings != nullptr) {
    *warnings = std::move(noted);
  }
  return error;
}

void AppendExchangeHeader(std::string& out, ExchangeFormat format) {
  // JSON Lines has no header, so nothing is appended for it and callers need not tell the formats
  // apart.
  if (format == ExchangeFormat::kCsv) AppendCsvRecord(out, {"id", "picture", "text"});
}

void AppendExchangeCard(std::string& out, ExchangeFormat format, const app::CardRecord& card) {
  const CardText text = CardTextFromRecord(card);
  if (format == ExchangeFormat::kCsv) {
    const std::string joined = JoinCardLines(text.lines);
    AppendCsvRecord(out, {text.id, text.picture, joined});
  } else {
    AppendJsonCard(out, text);
  }
}

}  // namespace cardora::tools
