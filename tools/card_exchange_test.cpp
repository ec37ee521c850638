/*
 * Runs card reading and writing on strings in memory, without files. The tests cover the choice of
 * format, an unchanged round trip, the line numbers in faults and warnings, and input that is
 * empty, loosely laid out or randomly damaged. Faults are compared by the beginning of their
 * message, warnings as whole lists.
 */
#include "tools/card_exchange.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace cardora::tools {
namespace {

TEST(CardExchangeTest, FormatsComeFromTheNameEndingOrTheOption) {
  EXPECT_EQ(FormatFromFileName("cards.CSV"), ExchangeFormat::kCsv);
  // Only the end of the whole path counts; the same ending on a directory plays no part.
  EXPECT_EQ(FormatFromFileName("dir.jsonl/cards.jsonl"), ExchangeFormat::kJsonLines);
  // The ending must match in full, so ".json" is not taken for ".jsonl".
  EXPECT_EQ(FormatFromFileName("cards.json"), std::nullopt);
  EXPECT_EQ(FormatFromFileName("book.VCF"), ExchangeFormat::kVcard);
  EXPECT_EQ(FormatFromFileName("book.vcard"), ExchangeFormat::kVcard);
  EXPECT_EQ(FormatFromName("vCard"), ExchangeFormat::kVcard);
  // A name shorter than every ending must give no format rather than read out of range.
  EXPECT_EQ(FormatFromFileName("-"), std::nullopt);
  EXPECT_EQ(FormatFromName("jsonl"), ExchangeFormat::kJsonLines);
  EXPECT_EQ(FormatFromName("xml"), std::nullopt);
}

// The round trip holds only for input already in the form the writer uses: upper-case ids, CRLF
// after each CSV record, and quotes only where the writer puts them, such as around the id with a
// leading blank.
TEST(CardExchangeTest, CanonicalInputWritesBackUnchanged) {
  // The letter e after \x9F is written as \x65 because a hex escape takes in every hex digit that
  // follows; a plain e would become part of it.
  const std::string csv =
      "id,picture,text\r\n"
      "A1,face.gif,\"Smith, \"\"Jo\"\"\n\n  M\xC3\xBCller Stra\xC3\x9F\x65 4\"\r\n"
      "B,,\r\n"
      "\" C\",x,\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\r\n";
  // The JSON card lists its empty lines up to the end, while the CSV text of the same card stops
  // at the last line with content.
  const std::string jsonl =
      "{\"id\": \"A1\", \"picture\": \"face.gif\", \"lines\": [\"Smith, \\\"Jo\\\"\", \"\", "
      "\"  M\xC3\xBCller Stra\xC3\x9F\x65 4\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", "
      "\"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\"]}\n";
  for (auto [format, input] :
       {std::pair{ExchangeFormat::kCsv, csv}, std::pair{ExchangeFormat::kJsonLines, jsonl}}) {
    std::vector<app::CardRecord> cards;
    ASSERT_EQ(ReadCards(input, format, cards), std::nullopt);
    std::string out;
    AppendExchangeHeader(out, format);
    for (const auto& card : cards)
      AppendExchangeCard(out, format, card);
    EXPECT_EQ(out, input);
  }
}

TEST(CardExchangeTest, AFaultAnywhereNamesItsInputLineAndKeepsNothing) {
  struct Case {
    ExchangeFormat format;
    std::string input;
    std::string error;
  };
  const std::string header = "id,picture,text\r\n";
  const Case cases[] = {
      {ExchangeFormat::kCsv, header + "a,,x\r\nb,,\"one\ntwo\nth\xE2\x82\xACree\"\r\n",
       "line 5: the character U+20AC \"\xE2\x82\xAC\" is not in code page 437"},
      // A picture name is one line.
      {ExchangeFormat::kCsv, header + "a,\"multi\nline\",x\r\n",
       "line 2: the control character U+000A cannot be stored"},
      {ExchangeFormat::kCsv, header + "a,b\r\n", "line 2: a card needs 3 fields"},
      {ExchangeFormat::kCsv, "name,picture,text\r\n", "line 1: the header must be"},
      {ExchangeFormat::kCsv, header + "a,,\"open\r\n", "line 2: a quoted field is not closed"},
      {ExchangeFormat::kJsonLines, "{\"id\": \"a\"}\n\n{\"id\": \"\xE2\x82\xAC\"}\n",
       "line 3: the character U+20AC"},
      {ExchangeFormat::kJsonLines, "{\"id\": \"a\"}\n{\"id\": 1}\n", "line 2: \"id\": a string"},
  };
  for (const Case& c : cases) {
    std::vector<app::CardRecord> cards;
    auto error = ReadCards(c.input, c.format, cards);
    ASSERT_TRUE(error.has_value()) << c.error;
    // Only the beginning is compared, so the expected texts above may stop before the end of the
    // message.
    EXPECT_EQ(error->substr(0, c.error.size()), c.error);
    EXPECT_TRUE(cards.empty());
  }
}

// One rule for both formats: an input of nothing but blanks and line
// breaks holds no card; a CSV header alone neither.
TEST(CardExchangeTest, AnEmptyInputHoldsNoCardInEitherFormat) {
  for (ExchangeFormat format : {ExchangeFormat::kCsv, ExchangeFormat::kJsonLines}) {
    // The last input is a byte order mark alone, which must count as empty too.
    for (const char* input : {"", "\n", " \r\n\t\n", "\xEF\xBB\xBF"}) {
      // Starts with one record, so that the check for an empty vector shows that ReadCards clears
      // what was there.
      std::vector<app::CardRecord> cards(1);
      EXPECT_EQ(ReadCards(input, format, cards), std::nullopt) << input;
      EXPECT_TRUE(cards.empty());
    }
  }
  std::vector<app::CardRecord> cards;
  EXPECT_EQ(ReadCards("id,picture,text\r\n", ExchangeFormat::kCsv, cards), std::nullopt);
  EXPECT_TRUE(cards.empty());
}

// What is cut to fit a card is told with the input line it is on and the
// card's id.
TEST(CardExchangeTest, CutsAreToldWithTheirLineAndCard) {
  const std::string long_line(30, 'x');
  const struct {
    ExchangeFormat format;
    std::string input;
    std::vector<std::string> warnings;
  } cases[] = {
      {ExchangeFormat::kCsv,
       "id,picture,text\r\nsmith7x,,fine\r\nB,,\"one\n" + long_line + "\"\r\n",
       {"line 2: card \"SMITH7\": the id \"smith7x\" is cut to 6 characters: \"SMITH7\"",
        "line 4: card \"B\": line 2 of the text is cut to 25 characters"}},
      {ExchangeFormat::kJsonLines,
       "{\"id\": \"A\"}\n{\"id\": \"B\", \"lines\": [\"" + long_line + "\"]}\n",
       {"line 2: card \"B\": line 1 of the text is cut to 25 characters"}},
  };
  for (const auto& c : cases) {
    std::vector<app::CardRecord> cards;
    std::vector<std::string> warnings;
    ASSERT_EQ(ReadCards(c.input, c.format, cards, &warnings), std::nullopt);
    // Comparing the whole list also catches extra warnings and a changed order; the cards that fit
    // must add none.
    EXPECT_EQ(warnings, c.warnings);
  }
}

// Header names in another case, bare LF line ends, a blank line before the first card and a CRLF
// inside quoted text are all accepted.
TEST(CardExchangeTest, ReadsCrLfTextAndLenientLayout) {
  std::vector<app::CardRecord> cards;
  ASSERT_EQ(ReadCards("ID,Picture,Text\n\nab,p,\"l1\r\nl2\"\n", ExchangeFormat::kCsv, cards),
            std::nullopt);
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(std::string(cards[0].id, 6), "AB    ");
  // Text lines lie end to end in info, each padded to 25 characters: "l1" and 23 blanks, then "l2"
  // at offset 25, which makes the 27 compared.
  EXPECT_EQ(std::string(cards[0].info, 27), "l1" + std::string(23, ' ') + "l2");
}

TEST(CardExchangeTest, MangledInputIsReadOrRefusedWithALine) {
  const std::string samples[] = {
      "id,picture,text\r\nA1,p.gif,\"a, \"\"b\"\"\nc\xC3\xA9\"\r\nB,,x\r\n",
      "{\"id\": \"A1\", \"picture\": \"p\", \"lines\": [\"a\\\"b\", \"\\u00e9\"]}\n{\"id\": "
      "\"B\"}\n"};
  const ExchangeFormat formats[] = {ExchangeFormat::kCsv, ExchangeFormat::kJsonLines};
  // The fixed seed gives the same inputs on every run, so a failure can be repeated.
  std::mt19937 random(7);
  // Characters with a meaning in CSV or JSON, along with bytes that can break a UTF-8 sequence.
  const std::string alphabet = ",\"\n\r\\{}[]: u0\xC3\xA9\xFF";
  for (int f = 0; f < 2; ++f) {
    for (int round = 0; round < 3000; ++round) {
      std::string input = samples[f];
      const int edits = 1 + static_cast<int>(random() % 4);
      for (int e = 0; e < edits; ++e) {
        // May equal the input's length: an insertion there appends, while the other two edits need
        // an existing character and are skipped.
        const std::size_t at = random() % (input.size() + 1);
        switch (random() % 3) {
          case 0:
            input.insert(at, 1, alphabet[random() % alphabet.size()]);
            break;
          case 1:
            if (at < input.size()) input.erase(at, 1);
            break;
          default:
            if (at < input.size()) input[at] = alphabet[random() % alphabet.size()];
        }
      }
      std::vector<app::CardRecord> cards;
      auto error = ReadCards(input, formats[f], cards);
      // Damaged input may still be valid, so success is accepted as it is; a refusal must name a
      // line and leave no cards.
      if (error) {
        EXPECT_EQ(error->rfind("line ", 0), 0u) << *error;
        EXPECT_TRUE(cards.empty());
      }
    }
  }
}

}  // namespace
}  // namespace cardora::tools
