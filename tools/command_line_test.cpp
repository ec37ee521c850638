#include "tools/command_line.h"

#include <gtest/gtest.h>

namespace cardora::tools {
namespace {

TEST(CommandLineTest, AcceptsEveryCommandWithItsOptionsAnywhere) {
  CommandLine line;
  ASSERT_EQ(ParseCommandLine({"add", "cards.dat", "ab", "--picture", "me.gif", "--text=x\ny",
                              "--lock-wait", "36"},
                             line),
            std::nullopt);
  EXPECT_EQ(line.command, "add");
  EXPECT_EQ(line.operands, (std::vector<std::string>{"cards.dat", "ab"}));
  EXPECT_EQ(line.picture, "me.gif");
  EXPECT_EQ(line.text, "x\ny");
  EXPECT_EQ(line.lock_wait, 36);

  ASSERT_EQ(ParseCommandLine({"--all", "delete", "f", "--", "--odd"}, line), std::nullopt);
  EXPECT_TRUE(line.all);
  EXPECT_EQ(line.operands, (std::vector<std::string>{"f", "--odd"}));

  ASSERT_EQ(ParseCommandLine({"export", "f", "-", "--format", "jsonl"}, line), std::nullopt);
  EXPECT_EQ(line.format, "jsonl");
}

TEST(CommandLineTest, RefusesWhatIsNotAValidCommand) {
  struct Case {
    std::vector<std::string> arguments;
    const char* reason_part;
  };
  const Case cases[] = {
      {{}, "no command"},
      {{"frobnicate", "f"}, "unknown command"},
      {{"count"}, "count needs FILE"},
      {{"count", "f", "g"}, "count needs FILE"},
      {{"show", "f"}, "show needs FILE ID"},
      {{"list", "f", "--near"}, "list takes no option --near"},
      {{"add", "f", "id", "--text", "a", "--text-file", "p"}, "not both"},
      {{"add", "f", "id", "--text"}, "needs a value"},
      {{"export", "f", "--format", "xml"}, "csv, jsonl or vcard"},
      {{"count", "f", "--lock-wait", "soon"}, "--lock-wait needs a number"},
      {{"count", "f", "--lock-wait", "-5"}, "--lock-wait needs a number"},
      {{"count", "f", "--colour"}, "unknown option --colour"},
      {{"show", "f", "a", "--near", "--near"}, "given twice"},
      {{"show", "f", "a", "--near=yes"}, "takes no value"},
      {{"count", ""}, "file name is empty"},
  };
  for (const Case& c : cases) {
    CommandLine line;
    auto reason = ParseCommandLine(c.arguments, line);
    ASSERT_TRUE(reason.has_value()) << c.reason_part;
    EXPECT_NE(reason->find(c.reason_part), std::string::npos) << *reason;
  }
}

}  // namespace
}  // namespace cardora::tools
