/*
 * Checks ParseCommandLine() with argument lists written in place, without a database or a process.
 * The three tests cover what is accepted and where the values land, the forms of asking for help,
 * and the reasons for refusal. The last two run through tables of cases, so a further case can be
 * added there as one more row.
 */
#include "tools/command_line.h"

#include <gtest/gtest.h>

namespace cardora::tools {
namespace {

TEST(CommandLineTest, AcceptsEveryCommandWithItsOptionsAnywhere) {
  // One line serves all the parses of this test, which works only because each parse starts by
  // resetting it: --all from the second one would otherwise clash with --nth=3 in the fourth.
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

  // The option stands before its command, and "--" itself is dropped while the word after it stays
  // an operand in spite of its dashes.
  ASSERT_EQ(ParseCommandLine({"--all", "delete", "f", "--", "--odd"}, line), std::nullopt);
  EXPECT_TRUE(line.all);
  EXPECT_EQ(line.operands, (std::vector<std::string>{"f", "--odd"}));

  ASSERT_EQ(ParseCommandLine({"export", "f", "-", "--format", "jsonl"}, line), std::nullopt);
  EXPECT_EQ(line.format, "jsonl");

  ASSERT_EQ(ParseCommandLine({"delete", "f", "a", "--nth=3"}, line), std::nullopt);
  EXPECT_EQ(line.nth, 3);
  ASSERT_EQ(ParseCommandLine({"import", "f", "-", "--on-existing", "replace"}, line), std::nullopt);
  EXPECT_EQ(line.on_existing, "replace");
  // 0 is a wait too: none.
  ASSERT_EQ(ParseCommandLine({"count", "f", "--lock-wait", "0"}, line), std::nullopt);
  EXPECT_EQ(line.lock_wait, 0);
}

// Every way of asking for help: the usage, or one command's, whatever else
// the line holds.
TEST(CommandLineTest, HelpIsAskedForInEveryUsualWay) {
  const struct {
    std::vector<std::string> arguments;
    std::string topic;
  } cases[] = {
      {{"--help"}, ""},
      {{"-h"}, ""},
      {{"help"}, ""},
      {{"help", "import"}, "import"},
      {{"import", "--help"}, "import"},
      {{"import", "-h", "x", "y", "z"}, "import"},
      {{"--help", "show"}, "show"},
      {{"delete", "f", "--nth", "2", "-h"}, "delete"},
  };
  for (const auto& c : cases) {
    CommandLine line;
    // c.arguments[0] can be the label since no row of this table is empty; the table of refusals
    // has an empty row and is labelled by reason_part.
    ASSERT_EQ(ParseCommandLine(c.arguments, line), std::nullopt) << c.arguments[0];
    EXPECT_TRUE(line.help);
    EXPECT_EQ(line.help_topic, c.topic);
  }
  // "-h" after "--" is an operand.
  CommandLine line;
  ASSERT_EQ(ParseCommandLine({"show", "f", "--", "-h"}, line), std::nullopt);
  EXPECT_FALSE(line.help);
  EXPECT_EQ(line.operands, (std::vector<std::string>{"f", "-h"}));
}

TEST(CommandLineTest, RefusesWhatIsNotAValidCommand) {
  struct Case {
    std::vector<std::string> arguments;
    // A part of the expected reason, enough to tell which check refused the line. Rows with a
    // longer part also fix the wording, such as the choice between "is one too many" and "are too
    // many".
    const char* reason_part;
  };
  // Many rows hold one fault in a line that is otherwise right, so that no earlier check answers
  // first: "delete f a --nth 2 --all" passes the option and operand checks before the clash is
  // found.
  const Case cases[] = {
      {{}, "no command"},
      {{"frobnicate", "f"}, "unknown command"},
      {{"count"}, "count needs FILE"},
      {{"count", "f", "g"}, "count takes FILE; the argument \"g\" is one too many"},
      {{"show", "f", "a", "b", "c"}, "show takes FILE ID; the arguments \"b\" \"c\" are too many"},
      {{"help", "show", "list"}, "help takes [COMMAND]; the argument \"list\" is one too many"},
      {{"help", "frobnicate"}, "no command \"frobnicate\" to help with"},
      {{"frobnicate", "--help"}, "unknown command \"frobnicate\""},
      {{"delete", "f", "a", "--nth", "0"}, "--nth needs the number of a card, from 1"},
      {{"delete", "f", "a", "--nth", "2", "--all"}, "--all or --nth, not both"},
      {{"show", "f", "a", "--nth", "2"}, "show takes no option --nth"},
      {{"import", "f", "in.csv", "--on-existing", "merge"}, "add, skip or replace"},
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
