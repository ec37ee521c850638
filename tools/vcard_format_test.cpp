/*
 * Feeds literal strings to the vCard reader and its text helpers and compares the parsed cards,
 * faults and error texts. Read wraps ReadVcards for input that must parse; the malformed cases
 * call ReadVcards directly, because there the error is the result under test. A broken structure
 * ends the reading with an error text, while damage inside one value stays in that property's
 * fault and the card is still delivered. The folding test writes a long line and reads it back
 * through the same reader.
 */
#include "tools/vcard_format.h"

#include <gtest/gtest.h>

namespace cardora::tools {
namespace {

// An error fails the test but the cards are returned all the same, so a test that indexes them
// checks the count with ASSERT_EQ first.
std::vector<Vcard> Read(std::string_view input) {
  std::vector<Vcard> cards;
  auto error = ReadVcards(input, cards);
  EXPECT_FALSE(error) << *error;
  return cards;
}

TEST(VcardFormatTest, ReadsPropertiesWithGroupsParametersAndFoldedLines) {
  auto cards = Read(
      "\xEF\xBB\xBF"
      "BEGIN:VCARD\r\n"
      "VERSION:4.0\r\n"
      "FN:Jo\r\n"
      " hn Smith\r\n"
      "item1.TEL;TYPE=\"work,voice\";PREF=1:+1 555\r\n"
      "item1.X-ABLABEL:Desk\r\n"
      "NOTE;LANGUAGE=en;X-QUOTED=\"a:b;c\":one\\, two\\; three\\nfour\r\n"
      "ADR;LABEL=\"1 Main St.^nSpringfield\":;;1 Main St.;Springfield;IL;62701;USA\r\n"
      "END:VCARD\r\n"
      "\r\n"
      "begin:vcard\n"
      "fn:Second\n"
      "end:vcard\n");
  ASSERT_EQ(cards.size(), 2u);
  const Vcard& card = cards[0];
  EXPECT_EQ(card.version, "4.0");
  EXPECT_EQ(card.line, 1u);
  // VERSION goes into card.version and is not counted here, which leaves FN, TEL, X-ABLABEL, NOTE
  // and ADR.
  ASSERT_EQ(card.properties.size(), 5u);
  EXPECT_EQ(card.First("FN")->value, "John Smith");
  const VcardProperty& tel = card.properties[1];
  EXPECT_EQ(tel.group, "item1");
  EXPECT_EQ(tel.name, "TEL");
  EXPECT_EQ(tel.line, 5u);
  EXPECT_TRUE(tel.HasType("WORK"));
  EXPECT_TRUE(tel.HasType("voice"));
  EXPECT_FALSE(tel.HasType("cell"));
  EXPECT_EQ(*tel.Parameter("pref"), std::vector<std::string>{"1"});
  const VcardProperty* note = card.First("NOTE");
  // Inside quotes the colon and the semicolon belong to the parameter's value and do not end it.
  EXPECT_EQ(*note->Parameter("X-QUOTED"), std::vector<std::string>{"a:b;c"});
  // The reader leaves backslash escapes in the value, so that a structured value can still be
  // split at its bare semicolons.
  EXPECT_EQ(UnescapeVcardText(note->value), "one, two; three\nfour");
  const VcardProperty* adr = card.First("ADR");
  EXPECT_EQ(*adr->Parameter("LABEL"), std::vector<std::string>{"1 Main St.\nSpringfield"});
  EXPECT_EQ(SplitVcardValue(adr->value, ';'),
            (std::vector<std::string>{"", "", "1 Main St.", "Springfield", "IL", "62701", "USA"}));
  // Without a VERSION the vCard counts as 3.0.
  EXPECT_EQ(cards[1].version, "3.0");
  EXPECT_EQ(cards[1].First("FN")->value, "Second");
  EXPECT_EQ(cards[1].line, 11u);
}

TEST(VcardFormatTest, ReadsVersion21WithBareParametersQuotedPrintableAndCharacterSets) {
  auto cards = Read(
      "BEGIN:VCARD\r\n"
      "VERSION:2.1\r\n"
      "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=B6rg\r\n"
      "TEL;HOME;VOICE:555-1234\r\n"
      "NOTE;ENCODING=QUOTED-PRINTABLE:first line=0D=0Asecond =\r\n"
      "line, continued=\r\n"
      "\r\n"
      "ORG;CHARSET=ISO-8859-1:Caf\xE9\r\n"
      "TITLE;CHARSET=WINDOWS-1252:\x93quoted\x94\r\n"
      "X-OTHER;CHARSET=KOI8-R:\xF0\r\n"
      "AGENT:\r\n"
      "BEGIN:VCARD\r\n"
      "FN:The agent\r\n"
      "END:VCARD\r\n"
      "END:VCARD\r\n");
  ASSERT_EQ(cards.size(), 1u);
  const Vcard& card = cards[0];
  EXPECT_EQ(card.version, "2.1");
  EXPECT_EQ(SplitVcardValue(card.First("N")->value, ';'),
            (std::vector<std::string>{"Müller", "Jörg"}));
  EXPECT_TRUE(card.First("TEL")->HasType("HOME"));
  EXPECT_TRUE(card.First("TEL")->HasType("VOICE"));
  // An equals sign at a line's end joins the next line without a break, while =0D=0A gives a real
  // one. The empty line after "continued=" ends the value, so ORG is read as a property of its
  // own.
  EXPECT_EQ(card.First("NOTE")->value, "first line\r\nsecond line, continued");
  EXPECT_EQ(card.First("ORG")->value, "Café");
  EXPECT_EQ(card.First("TITLE")->value, "\u201Cquoted\u201D");
  // A character set that cannot be read marks its property and does not stop the reading of the
  // card.
  EXPECT_EQ(card.First("X-OTHER")->fault,
            "the character set KOI8-R is not read (UTF-8, ISO-8859-1 and Windows-1252 are)");
  // The nested vCard of the agent is passed over.
  EXPECT_EQ(card.First("FN"), nullptr);
}

TEST(VcardFormatTest, MalformedInputNamesTheLine) {
  struct Case {
    const char* input;
    const char* error;
  };
  const Case cases[] = {
      {"BEGIN:VCARD\nFN:a\n", "line 1: the vCard that starts here has no END:VCARD"},
      {"FN:a\n", "line 1: \"FN:a\" stands outside a vCard"},
      {"hello\n", "line 1: \"hello\" stands outside a vCard"},
      {"BEGIN:VCARD\nEND:VCARD\nEND:VCARD\n", "line 3: END:VCARD without its BEGIN:VCARD"},
      {"BEGIN:VCARD\nVERSION:5.0\nEND:VCARD\n",
       "line 2: vCard version \"5.0\" is not read (2.1, 3.0 and 4.0 are)"},
      {"BEGIN:VCARD\r\nFN:a\r\nno colon here\r\nEND:VCARD\r\n",
       "line 3: \"no colon here\" is not a property (NAME:VALUE)"},
      {"BEGIN:VCARD\n;X=1:v\nEND:VCARD\n", "line 2: \";X=1:v\" has no property name"},
      {"BEGIN:VCARD\nbad name:v\nEND:VCARD\n", "line 2: \"bad name:v\" has no property name"},
  };
  for (const Case& c : cases) {
    std::vector<Vcard> cards;
    auto error = ReadVcards(c.input, cards);
    ASSERT_TRUE(error) << c.input;
    EXPECT_EQ(*error, c.error);
    // The case with a second END:VCARD has a complete card before the error, so this also shows
    // that cards read earlier are not handed out.
    EXPECT_TRUE(cards.empty());
  }
  // An empty input, or one of blank lines, holds no vCards and is no fault.
  EXPECT_TRUE(Read("").empty());
  EXPECT_TRUE(Read("\r\n  \r\n").empty());
}

TEST(VcardFormatTest, DamagedQuotedPrintableIsAFaultOfItsProperty) {
  // The encoding is given as a bare parameter here, without ENCODING=, and G is no hexadecimal
  // digit.
  auto cards = Read("BEGIN:VCARD\nVERSION:2.1\nNOTE;QUOTED-PRINTABLE:a=G1\nEND:VCARD\n");
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].First("NOTE")->fault, "the quoted-printable value is damaged");
}

TEST(VcardFormatTest, TextEscapesSplitAndBase64) {
  // An unknown escape such as \x keeps its backslash.
  EXPECT_EQ(UnescapeVcardText("a\\,b\\;c\\\\d\\ne\\Nf\\:g\\xh"), "a,b;c\\d\ne\nf:g\\xh");
  // The CR LF at the end becomes one \n escape, not two.
  EXPECT_EQ(EscapeVcardText("a,b;c\\d\ne\r\n"), "a\\,b\\;c\\\\d\\ne\\n");
  EXPECT_EQ(UnescapeVcardText(EscapeVcardText("x,;\\\ny")), "x,;\\\ny");
  // The split also removes the escapes: "a\;b" stays one part and comes out as "a;b". A separator
  // at the end yields an empty last part.
  EXPECT_EQ(SplitVcardValue("a\\;b;c,d;", ';'), (std::vector<std::string>{"a;b", "c,d", ""}));
  EXPECT_EQ(SplitVcardValue("", ','), (std::vector<std::string>{""}));
  EXPECT_EQ(SplitVcardValue("trailing\\", ';'), (std::vector<std::string>{"trailing\\"}));
  // Lengths 0 to 6 cover each remainder of a division by three, and so each form of padding.
  for (std::string text : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    const std::string coded = EncodeBase64(bytes);
    EXPECT_EQ(DecodeBase64(coded), bytes) << coded;
  }
  EXPECT_EQ(EncodeBase64(std::vector<uint8_t>{'f', 'o', 'o', 'b'}), "Zm9vYg==");
  EXPECT_EQ(DecodeBase64("Zm9v\r\n YmFy"), (std::vector<uint8_t>{'f', 'o', 'o', 'b', 'a', 'r'}));
  // One character left over after a group of four carries 6 bits, too few for a byte.
  EXPECT_EQ(DecodeBase64("Zm9vY"), std::nullopt);
  EXPECT_EQ(DecodeBase64("Zm9v!"), std::nullopt);
  EXPECT_EQ(DecodeBase64("Zg==Zg=="), std::nullopt);
}

TEST(VcardFormatTest, WrittenLinesFoldAt75BytesNeverInsideACharacterAndReadBack) {
  std::string value;
  // Characters of 2, 1 and 3 bytes in turn make 300 bytes, so the 75-byte limit falls at different
  // places within the pattern.
  for (int n = 0; n < 150; ++n)
    value += n % 3 == 0 ? "é" : n % 3 == 1 ? "x" : "€";
  const std::string line = "NOTE:" + value;
  std::string out = "BEGIN:VCARD\r\n";
  AppendVcardLine(out, line);
  out += "END:VCARD\r\n";
  std::size_t start = 0;
  int lines = 0;
  while (start < out.size()) {
    const std::size_t end = out.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - start, 75u);
    // No line starts with a continuation byte of UTF-8 (after the fold's blank).
    const std::size_t first = out[start] == ' ' ? start + 1 : start;
    EXPECT_NE(static_cast<uint8_t>(out[first]) & 0xC0, 0x80);
    start = end + 2;
    ++lines;
  }
  // The 305 bytes of the NOTE line need at least five lines of 75 bytes, and BEGIN and END add
  // two.
  EXPECT_GT(lines, 6);
  auto cards = Read(out);
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].First("NOTE")->value, value);
  // A short line stays one line.
  std::string small;
  AppendVcardLine(small, "FN:Jo");
  EXPECT_EQ(small, "FN:Jo\r\n");
}

}  // namespace
}  // namespace cardora::tools
