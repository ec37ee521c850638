/*
 * Checks the JSON form of a card in both directions: accepted text against the card it must give,
 * refused text against part of the reason, and written text against its exact bytes and then
 * through the reader again.
 */
#include "tools/json_card.h"

#include <gtest/gtest.h>

namespace cardora::tools {
namespace {

TEST(JsonCardTest, ReadsTheCardObjectInAnyMemberOrder) {
  CardText card;
  ASSERT_EQ(ParseJsonCard(R"( { "lines" : ["a\"b", "\u00e9\ud83d\ude00", "\\\/"],)"
                          R"( "picture":"p.gif", "id": "x1" } )",
                          card),
            std::nullopt);
  EXPECT_EQ(card.id, "x1");
  EXPECT_EQ(card.picture, "p.gif");
  EXPECT_EQ(card.lines, (std::vector<std::string>{"a\"b", "\xC3\xA9\xF0\x9F\x98\x80", "\\/"}));

  // The card of the first call is used again on purpose: its old picture and lines must be gone.
  ASSERT_EQ(ParseJsonCard(R"({"id": "only"})", card), std::nullopt);
  EXPECT_EQ(card.picture, "");
  EXPECT_TRUE(card.lines.empty());
}

TEST(JsonCardTest, RefusesAnythingButTheCardObject) {
  struct Case {
    const char* line;
    const char* reason_part;
  };
  // Each reason is only a part of the message, so the wording around it may change. The last byte
  // cases are a sequence cut short and an overlong form.
  const Case cases[] = {
      {"", "object was expected"},
      {"[1]", "object was expected"},
      {R"({"picture": "p"})", "\"id\" is missing"},
      {R"({"id": "a", "id": "b"})", "appears twice"},
      {R"({"id": "a", "colour": "red"})", "unknown member"},
      {R"({"id": 5})", "string was expected"},
      {R"({"id": "a", "lines": "text"})", "array of strings"},
      {R"({"id": "a", "lines": ["x" "y"]})", "comma or ]"},
      {R"({"id": "a"} {"id": "b"})", "after the end"},
      {R"({"id": "a")", "comma or }"},
      {R"({"id": "a\q"})", "bad escape"},
      {R"({"id": "\ud800"})", "bad escape"},
      {R"({"id": "\udc00"})", "bad escape"},
      {"{\"id\": \"tab\there\"}", "control character"},
      {"{\"id\": \"\xC3\"}", "not valid UTF-8"},
      {"{\"id\": \"\xC0\xAF\"}", "not valid UTF-8"},
      {R"({"id": "open)", "not closed"},
  };
  for (const Case& c : cases) {
    CardText card;
    auto reason = ParseJsonCard(c.line, card);
    ASSERT_TRUE(reason.has_value()) << c.line;
    EXPECT_NE(reason->find(c.reason_part), std::string::npos) << c.line << " -> " << *reason;
  }
}

TEST(JsonCardTest, WritesOneLineThatReadsBack) {
  CardText card{"A\"1", "pic\\.gif", {"tab\tx", "ctl\x01", "\xC3\xA9", ""}};
  std::string out;
  AppendJsonCard(out, card);
  EXPECT_EQ(out,
            "{\"id\": \"A\\\"1\", \"picture\": \"pic\\\\.gif\", \"lines\": "
            "[\"tab\\tx\", \"ctl\\u0001\", \"\xC3\xA9\", \"\"]}\n");
  CardText back;
  // The line feed is cut off to leave the bare object.
  ASSERT_EQ(ParseJsonCard(out.substr(0, out.size() - 1), back), std::nullopt);
  EXPECT_EQ(back.id, card.id);
  EXPECT_EQ(back.picture, card.picture);
  EXPECT_EQ(back.lines, card.lines);
}

}  // namespace
}  // namespace cardora::tools
