/*
 * Runs cards through the vCard writer and reader together, and hand-written vCards through the
 * reader alone. The fixture's import step fails a test when the input is refused, while the test
 * of unreadable input calls the reader directly because it expects an error. Records are compared
 * as raw bytes where nothing may be lost and as text where the layout matters. Warnings and errors
 * are compared word for word, so changing a message in the reader means changing it here too. The
 * picture tests depend on which files are in the temporary directory at the moment of each import.
 */
#include "tools/vcard_cards.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "tools/card_text.h"
#include "tools/tool_test_support.h"
#include "tools/vcard_format.h"
#include "ui/screen/gif_reader.h"
#include "ui/screen/gif_writer.h"
#include "ui/screen/palette_dithering.h"
#include "ui/screen/png_codec.h"

namespace cardora::tools {
namespace {

namespace fs = std::filesystem;
namespace screen = ui::screen;

class VcardCardsTest : public testing::TemporaryDirectoryTest {
 protected:
  // An error is reported but does not stop the test, so callers check the number of cards before
  // they index the result. With a null `warnings` the messages go to a local list and are dropped.
  std::vector<VcardCard> Import(const std::string& input, std::vector<std::string>* warnings) {
    std::vector<VcardCard> cards;
    std::vector<std::string> ignored;
    auto error = ReadVcardCards(input, dir_, cards, warnings ? *warnings : ignored);
    // The message after << is evaluated only when the check fails, so the empty optional is not
    // dereferenced on success.
    EXPECT_FALSE(error) << *error;
    return cards;
  }
};

// Builds the record by the same text conversion the tools use, so a text the conversion refuses
// shows up as a failure in the calling test.
app::CardRecord Card(const std::string& id, const std::string& picture,
                     const std::vector<std::string>& lines) {
  app::CardRecord record;
  auto error = CardRecordFromText({id, picture, lines}, record);
  EXPECT_FALSE(error) << error->message;
  return record;
}

// Compares all bytes of the record, including those behind the end of a short text, which is
// stricter than comparing the texts.
bool SameRecord(const app::CardRecord& a, const app::CardRecord& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Blank lines at the end are dropped so that an expected list can stop at the last used line;
// blank lines between used ones stay and must be listed.
std::vector<std::string> Lines(const app::CardRecord& record) {
  std::vector<std::string> lines = CardTextFromRecord(record).lines;
  while (!lines.empty() && lines.back().empty())
    lines.pop_back();
  return lines;
}

// A card of 21 lines, the first and the last used, the first of 25 characters.
std::vector<std::string> FullCard() {
  // The first line fills the full width and the last row is used, so a round trip that wrapped,
  // trimmed or dropped the blank rows between them would be noticed.
  std::vector<std::string> lines(app::kCardLineCount);
  lines.front() = "1234567890123456789012345";
  lines.back() = "last line";
  return lines;
}

TEST_F(VcardCardsTest, ExportedCardsImportBackTheSame) {
  // The first two cards are identical to force a UID clash. The others cover characters that code
  // page 437 has, a card with nothing in it, and an id with leading blanks whose picture file does
  // not exist.
  const std::vector<app::CardRecord> cards = {
      Card("SMITH", "", {"Jo Smith", "12 Long Road, Leeds; UK", "back\\slash", "", "  indented"}),
      Card("SMITH", "", {"Jo Smith", "12 Long Road, Leeds; UK", "back\\slash", "", "  indented"}),
      Card("MULLER", "", {"Jörg Müller", "Straße 5", "Señor Ñandú", "Café ☺ ½ £"}),
      Card("", "", {}),
      Card("  FULL", "none.gif", FullCard()),
  };
  VcardWriter writer(dir_);
  std::string out;
  for (const auto& card : cards)
    writer.Append(out, card);
  std::vector<std::string> warnings;
  std::vector<VcardCard> back = Import(out, &warnings);
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  ASSERT_EQ(back.size(), cards.size());
  for (size_t n = 0; n < cards.size(); ++n) {
    EXPECT_TRUE(SameRecord(back[n].record, cards[n])) << n;
    EXPECT_TRUE(back[n].picture.empty());
  }
  // Each vCard has its own UID, the same at every export.
  std::vector<Vcard> vcards;
  // ReadVcards returns an error or nothing, so false means success. Reading the raw properties is
  // needed here because the UID is no part of a card record.
  ASSERT_FALSE(ReadVcards(out, vcards));
  EXPECT_NE(vcards[0].First("UID")->value, vcards[1].First("UID")->value);
  std::string again;
  // The counts that tell identical cards apart belong to the writer, so a repeated export needs a
  // new writer to start from the same state.
  VcardWriter second(dir_);
  for (const auto& card : cards)
    second.Append(again, card);
  EXPECT_EQ(again, out);
  EXPECT_EQ(vcards[0].First("FN")->value, "Jo Smith");
  EXPECT_EQ(vcards[3].First("FN")->value, "");
  EXPECT_EQ(vcards[4].First("FN")->value, "1234567890123456789012345");
}

// FN supplies the name line while N supplies the id. Text breaks at 25 characters: "1200
// Industrial Parkway North" has 29, so "North" moves down. The address of 42 characters has no
// blank to break at, so its label stands alone and it is cut after 25, leaving 17 for the next
// line.
TEST_F(VcardCardsTest, AContactIsLaidOutOnTheCardsLines) {
  std::vector<std::string> warnings;
  auto cards = Import(
      "BEGIN:VCARD\r\n"
      "VERSION:3.0\r\n"
      "N:Smithers;Jonathan;Q.;Dr.;\r\n"
      "FN:Dr. Jonathan Q. Smithers\r\n"
      "ORG:Acme Widgets;Sales\r\n"
      "ADR;TYPE=work:;Suite 4;1200 Industrial Parkway North;Springfield;IL;62701;USA\r\n"
      "TEL;TYPE=cell:+1 555 0100\r\n"
      "TEL;TYPE=work,voice:+1 555 0199\r\n"
      "EMAIL;TYPE=internet:jonathan.smithers@acme-widgets.example.com\r\n"
      "URL:http://acme.example.com\r\n"
      "BDAY:19700131\r\n"
      "NOTE:Met at the trade fair\\, 2019. Likes tea.\\nCall after 10.\r\n"
      "END:VCARD\r\n",
      &warnings);
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_TRUE(warnings.empty());
  // The family name of N, "Smithers", in upper case and cut to 6 characters.
  EXPECT_EQ(CardTextFromRecord(cards[0].record).id, "SMITHE");
  EXPECT_EQ(Lines(cards[0].record), (std::vector<std::string>{
                                        "Dr. Jonathan Q. Smithers",
                                        "Acme Widgets, Sales",
                                        "1200 Industrial Parkway",
                                        "North",
                                        "Suite 4",
                                        "Springfield, IL 62701",
                                        "USA",
                                        "Mobile: +1 555 0100",
                                        "Work: +1 555 0199",
                                        "Email:",
                                        "jonathan.smithers@acme-wi",
                                        "dgets.example.com",
                                        "Web:",
                                        "http://acme.example.com",
                                        "Born: 1970-01-31",
                                        "Met at the trade fair,",
                                        "2019. Likes tea.",
                                        "Call after 10.",
                                    }));
}

TEST_F(VcardCardsTest, IdsComeFromTheFamilyNameOrWhatNamesTheContact) {
  struct Case {
    const char* properties;
    const char* id;
  };
  // The cases go down the sources of an id: family name, FN, ORG when N has only empty parts, then
  // the part of EMAIL before the "@". "van der Berg" loses its blanks before the cut, giving
  // VANDER. An id given outright keeps its blank. Ü stays because code page 437 has it, while Ł
  // becomes L.
  const Case cases[] = {
      {"N:Smith;Jo;;;\r\nFN:Jo Smith", "SMITH"},
      {"FN:Jo Smith", "JOSMIT"},
      {"N:Müller;Jörg;;;", "MÜLLER"},
      {"N:van der Berg;Anna;;;", "VANDER"},
      {"N:;;;;\r\nORG:O'Brien & Co", "OBRIEN"},
      {"EMAIL:info@shop.example", "INFO"},
      {"X-CARDORA-ID:ab c", "AB C"},
      {"N:Łukasz;;;;", "LUKASZ"},
  };
  for (const Case& c : cases) {
    auto cards =
        Import(std::string("BEGIN:VCARD\r\nVERSION:4.0\r\n") + c.properties + "\r\nEND:VCARD\r\n",
               nullptr);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(CardTextFromRecord(cards[0].record).id, c.id) << c.properties;
  }
}

TEST_F(VcardCardsTest, WhatDoesNotFitOrLacksInCodePage437IsReportedForItsCard) {
  std::string many = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Łukasz Żółć 字\r\n";
  // The name and 24 numbers need 25 lines and the card has 21, so 4 are left out. The name takes
  // index 0 and number n index n + 1, which puts "Tel: 19" at index 20.
  for (int n = 0; n < 24; ++n)
    many += "TEL:" + std::to_string(n) + "\r\n";
  many += "END:VCARD\r\nBEGIN:VCARD\r\nFN:Fine\r\nEND:VCARD\r\n";
  std::vector<std::string> warnings;
  auto cards = Import(many, &warnings);
  ASSERT_EQ(cards.size(), 2u);
  // The warnings belong to the first vCard alone, the lines first and then the characters in the
  // order they first appear. "ó" is not listed because code page 437 has it.
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "vCard 1 \"Łukasz Żółć 字\" (line 1): 4 lines do not fit on the card "
                          "and are left out",
                          "vCard 1 \"Łukasz Żółć 字\" (line 1): code page 437 lacks \"Ł\" "
                          "(U+0141), stored as \"L\", \"Ż\" (U+017B), stored as \"Z\", \"ł\" "
                          "(U+0142), stored as \"l\", \"ć\" (U+0107), stored as \"c\", \"字\" "
                          "(U+5B57), stored as \"?\"",
                      }));
  const std::vector<std::string> lines = Lines(cards[0].record);
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[0], "Lukasz Zólc ?");
  EXPECT_EQ(lines[20], "Tel: 19");
}

TEST_F(VcardCardsTest, InputThatCannotBeReadNamesItsLine) {
  struct Case {
    std::string input;
    const char* error;
  };
  // The first two inputs are well-formed as vCards and fail on one property's value, so the error
  // names that property's line. The last one fails on its structure and names the line of its
  // BEGIN.
  const Case cases[] = {
      {"BEGIN:VCARD\r\nFN:a\r\nNOTE:caf\xE9\r\nEND:VCARD\r\n",
       "line 3: the value of NOTE is not valid UTF-8"},
      {"BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=KOI8-R:x\r\nEND:VCARD\r\n",
       "line 3: the character set KOI8-R is not read (UTF-8, ISO-8859-1 and Windows-1252 are)"},
      {"BEGIN:VCARD\r\nFN:a\r\n", "line 1: the vCard that starts here has no END:VCARD"},
  };
  for (const Case& c : cases) {
    std::vector<VcardCard> cards;
    std::vector<std::string> warnings;
    auto error = ReadVcardCards(c.input, dir_, cards, warnings);
    ASSERT_TRUE(error) << c.input;
    EXPECT_EQ(*error, c.error);
    EXPECT_TRUE(cards.empty());
  }
}

TEST_F(VcardCardsTest, PhotosBecomePicturesAndAPictureFileThatHoldsThePhotoIsKept) {
  const platform::Palette palette = screen::StandardPaletteEntries();
  // 600 pixels that run through the palette indexes 0 to 15 again and again, so a mixed-up colour
  // or a shifted row changes the picture.
  std::vector<uint8_t> colours(20 * 30);
  for (size_t n = 0; n < colours.size(); ++n)
    colours[n] = static_cast<uint8_t>(n % 16);
  const std::vector<uint8_t> gif = screen::EncodePaletteGif(colours, 20, 30, palette);
  testing::WriteFile(Path("face.gif"), std::string(gif.begin(), gif.end()));
  VcardWriter writer(dir_);
  std::string out;
  writer.Append(out, Card("FACE", "face.gif", {"Has a face"}));
  ASSERT_NE(out.find("PHOTO:data:image/png;base64,"), std::string::npos);
  // Beside the same file the card keeps its picture name.
  auto same = Import(out, nullptr);
  ASSERT_EQ(same.size(), 1u);
  EXPECT_EQ(CardTextFromRecord(same[0].record).picture, "face.gif");
  EXPECT_TRUE(same[0].picture.empty());
  // Elsewhere the photo becomes a picture to store: the same pixels.
  fs::remove(dir_ / "face.gif");
  auto elsewhere = Import(out, nullptr);
  ASSERT_EQ(elsewhere.size(), 1u);
  EXPECT_EQ(CardTextFromRecord(elsewhere[0].record).picture, "");
  // Compares whole files, not just pixels: the way through PNG and back must end in the same size,
  // palette and GIF encoding.
  EXPECT_EQ(elsewhere[0].picture, gif);

  std::vector<std::string> warnings;
  auto cards = Import(
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Linked\r\nPHOTO;VALUE=uri:http://example.com/a.jpg\r\n"
      "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Damaged\r\nPHOTO;ENCODING=b;TYPE=PNG:!!\r\n"
      "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:4.0\r\nFN:Text\r\nPHOTO:data:text/plain;base64,aGk=\r\n"
      "END:VCARD\r\n",
      &warnings);
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(warnings,
            (std::vector<std::string>{
                "vCard 1 \"Linked\" (line 1): its photo is left out: it is a link to elsewhere, "
                "which is not followed",
                "vCard 2 \"Damaged\" (line 6): its photo is left out: its Base64 data is damaged",
                "vCard 3 \"Text\" (line 11): its photo is left out: it is not a JPEG, PNG or GIF "
                "picture",
            }));
}

}  // namespace
}  // namespace cardora::tools
