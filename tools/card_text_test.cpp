/*
 * Checks the conversion between exchanged card text and the stored record in both directions, and
 * the joining and splitting of a card's lines. Table-driven cases feed CardRecordFromText and
 * compare the stored bytes, the reported cuts or the reported error. One round trip starts from a
 * raw record instead, so that each code page byte from 1 to 255 passes through CardTextFromRecord
 * and back. The tests share no state; each builds its own records.
 */
#include "tools/card_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

namespace cardora::tools {
namespace {

std::string Field(const char* bytes, std::size_t length) {
  return std::string(bytes, length);
}

std::string Line(const app::CardRecord& record, std::size_t line) {
  return Field(record.info + line * app::kCardLineLength, app::kCardLineLength);
}

TEST(CardTextTest, NormalisesAsTheCardScreenDoes) {
  struct Case {
    std::string id;
    std::string stored_id;
  };
  const Case cases[] = {
      {"ab", "AB    "},
      {"abcdefgh", "ABCDEF"},
      {"", "      "},
      {" x", " X    "},
      // Only ASCII letters change case; e-acute is byte 0x82 either way.
      {"\xC3\xA9t\xC3\xA9", "\x82T\x82   "},
  };
  for (const Case& c : cases) {
    app::CardRecord record;
    ASSERT_EQ(CardRecordFromText({c.id, "", {}}, record), std::nullopt) << c.id;
    EXPECT_EQ(Field(record.id, app::kCardIdLength), c.stored_id);
  }

  std::vector<std::string> lines;
  for (int i = 0; i < 23; ++i)
    lines.push_back("line " + std::to_string(i) + " " + std::string(30, 'x'));
  app::CardRecord record;
  ASSERT_EQ(CardRecordFromText({"id", std::string(40, 'p'), lines}, record), std::nullopt);
  EXPECT_EQ(Field(record.picture, app::kCardPictureLength), std::string(25, 'p'));
  EXPECT_EQ(Line(record, 0), ("line 0 " + std::string(18, 'x')));
  EXPECT_EQ(Line(record, 20), ("line 20 " + std::string(17, 'x')));

  ASSERT_EQ(CardRecordFromText({"id", "", {"short"}}, record), std::nullopt);
  EXPECT_EQ(Line(record, 0), "short" + std::string(20, ' '));
  EXPECT_EQ(Line(record, 1), std::string(25, ' '));
}

// Every cut that loses more than blanks is told, with its field and line;
// blanks past the end are no loss.
TEST(CardTextTest, SaysWhatItCutsToFitTheCard) {
  std::vector<std::string> long_text(23, "");
  long_text[2] = "This line is longer than the card";
  long_text[22] = "past the last line";
  struct Case {
    const char* name;
    CardText text;
    std::vector<std::tuple<CardField, std::size_t, std::string>> cuts;
  };
  const Case cases[] = {
      {"nothing cut", {"smith", "sm.gif", {"Jo Smith", "12 Long Road"}}, {}},
      {"trailing blanks",
       {"ab    ", std::string(25, 'p') + "   ", {std::string(25, 'x') + "  "}},
       {}},
      {"the id",
       {"smith7x", "", {}},
       {{CardField::kId, 0, "the id \"smith7x\" is cut to 6 characters: \"SMITH7\""}}},
      {"the picture",
       {"a", "a-picture-name-of-thirty-chars", {}},
       {{CardField::kPicture, 0,
         "the picture name is cut to 25 characters: \"a-picture-name-of-thirty-\""}}},
      {"lines",
       {"a", "", long_text},
       {{CardField::kText, 2, "line 3 of the text is cut to 25 characters"},
        {CardField::kText, 21,
         "the text has 23 lines; a card holds 21, the lines after them are left out"}}},
      {"empty lines past the last", {"a", "", std::vector<std::string>(30, " ")}, {}},
  };
  for (const Case& c : cases) {
    app::CardRecord record;
    std::vector<CardTextCut> cuts;
    ASSERT_EQ(CardRecordFromText(c.text, record, &cuts), std::nullopt) << c.name;
    ASSERT_EQ(cuts.size(), c.cuts.size()) << c.name;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
      EXPECT_EQ(cuts[i].field, std::get<0>(c.cuts[i])) << c.name;
      EXPECT_EQ(cuts[i].line_in_field, std::get<1>(c.cuts[i])) << c.name;
      EXPECT_EQ(cuts[i].message, std::get<2>(c.cuts[i])) << c.name;
    }
  }
}

TEST(CardTextTest, EveryStoredByteComesBackThroughUtf8) {
  app::CardRecord record;
  std::memset(&record, ' ', sizeof record);
  // Each line takes 24 bytes and leaves its 25th column blank. Byte 24 lands at 23, byte 25 at 24
  // / 24 * 25 + 0 = 25, and byte 255 at 10 * 25 + 14 = 264.
  for (int byte = 1; byte < 256; ++byte) {
    // Keep blanks off line ends, where they are not kept.
    const int position = (byte - 1) / 24 * 25 + (byte - 1) % 24;
    record.info[position] = static_cast<char>(byte);
  }
  // The id holds no lower-case letter, because storing would change it to upper case and the final
  // comparison would fail. The picture gets the line feed and carriage return bytes, which must
  // survive as visible characters.
  std::memcpy(record.id, "\x01\x7F\xFF\x80 Z", 6);
  std::memcpy(record.picture, "\xDB\xB0\x0A\x0D", 4);
  const CardText text = CardTextFromRecord(record);
  ASSERT_EQ(text.lines.size(), app::kCardLineCount);
  for (const auto& line : text.lines) {
    for (char c : line)
      EXPECT_FALSE(c == '\n' || c == '\r' || c == '\t') << line;
  }
  app::CardRecord back;
  ASSERT_EQ(CardRecordFromText(text, back), std::nullopt);
  EXPECT_EQ(std::memcmp(&record, &back, sizeof record), 0);
  EXPECT_EQ(text.id, "\xE2\x98\xBA\xE2\x8C\x82\xC2\xA0\xC3\x87 Z");
}

TEST(CardTextTest, RefusesWhatACardCannotHoldAndNamesTheLine) {
  struct Case {
    CardText text;
    CardField field;
    std::size_t line_in_field;
    const char* message_part;
  };
  // The message is matched by a part only, but field and line must agree exactly. The last case is
  // a lead byte whose continuation byte is absent.
  const Case cases[] = {
      {{"\xE2\x82\xAC", "", {}},
       CardField::kId,
       0,
       "U+20AC \"\xE2\x82\xAC\" is not in code page 437"},
      {{"id", "a\tb", {}}, CardField::kPicture, 0, "control character U+0009"},
      {{"id", "", {"ok", "fine", "bad \xF0\x9F\x98\x80"}}, CardField::kText, 2, "U+1F600"},
      {{"id", "", {"\xC3"}}, CardField::kText, 0, "not valid UTF-8"},
  };
  for (const Case& c : cases) {
    app::CardRecord record;
    auto error = CardRecordFromText(c.text, record);
    ASSERT_TRUE(error.has_value()) << c.message_part;
    EXPECT_EQ(error->field, c.field);
    EXPECT_EQ(error->line_in_field, c.line_in_field);
    EXPECT_NE(error->message.find(c.message_part), std::string::npos) << error->message;
  }
  // Lines past the 21st are dropped, but still checked.
  std::vector<std::string> long_text(30, "fine");
  long_text[25] = "\xE2\x82\xAC";
  app::CardRecord record;
  auto error = CardRecordFromText({"id", "", long_text}, record);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->line_in_field, 25u);
}

// Empty lines at the start and in the middle survive joining; those at the end go. Splitting keeps
// an empty last line, so "x\n" gives two lines, and joining these again gives "x".
TEST(CardTextTest, JoinsAndSplitsTheOneStringForm) {
  EXPECT_EQ(JoinCardLines({"", "a  ", "", "b", "  ", ""}), "\na\n\nb");
  EXPECT_EQ(JoinCardLines(std::vector<std::string>(21, "")), "");
  EXPECT_EQ(SplitCardLines("a\r\nb\n\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(SplitCardLines(""), std::vector<std::string>{});
  EXPECT_EQ(SplitCardLines("x\n"), (std::vector<std::string>{"x", ""}));
}

}  // namespace
}  // namespace cardora::tools
