// Whole files of cards in the exchange formats: CSV with the header
// id,picture,text and JSON Lines with one card object per line (read and
// written here), and vCard address books (vcard_cards.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/card_definition.h"

namespace cardora::tools {

enum class ExchangeFormat { kCsv, kJsonLines, kVcard };

// The format a file name's ending names (".csv", ".jsonl", ".vcf", ".vcard",
// in any case).
std::optional<ExchangeFormat> FormatFromFileName(std::string_view name);
// The format a --format value names ("csv", "jsonl", "vcard").
std::optional<ExchangeFormat> FormatFromName(std::string_view name);

// Reads and normalises every card of a CSV or JSON Lines input. On the first fault returns
// "line N: reason" and leaves `cards` empty, so that nothing is stored from a
// faulty input. An input of nothing but blanks and line breaks holds no
// card, in either format (a CSV input needs its header only when it holds
// cards). What was cut to fit a card goes into warnings when given, as
// "line N: card \"ID\": what was cut".
std::optional<std::string> ReadCards(std::string_view input, ExchangeFormat format,
                                     std::vector<app::CardRecord>& cards,
                                     std::vector<std::string>* warnings = nullptr);

// Writes cards in order as CSV or JSON Lines; the CSV header comes with the
// first call of AppendExchangeHeader.
void AppendExchangeHeader(std::string& out, ExchangeFormat format);
void AppendExchangeCard(std::string& out, ExchangeFormat format, const app::CardRecord& card);

}  // namespace cardora::tools
