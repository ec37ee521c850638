/*
 * Tests the CSV reader and writer on text held in memory: what quoted fields yield, which lines
 * are reported, how malformed input fails, and whether written records read back the same. Most
 * tests go through one helper that reads to the end; the test of line numbers steps the reader
 * itself, since the helper keeps the values alone.
 */
#include "tools/csv_format.h"

#include <gtest/gtest.h>

namespace cardora::tools {
namespace {

// Next returns false both at the end and on a fault, so the error is handed out in either case;
// records read before a fault are still returned.
std::vector<std::vector<std::string>> ReadAll(std::string_view data, std::string* error) {
  CsvReader reader(data);
  std::vector<std::vector<std::string>> records;
  std::vector<CsvField> fields;
  while (reader.Next(fields)) {
    records.emplace_back();
    for (auto& f : fields)
      records.back().push_back(f.value);
  }
  *error = reader.error();
  return records;
}

TEST(CsvFormatTest, ReadsQuotedFieldsWithCommasQuotesAndLineBreaks) {
  std::string error;
  auto records = ReadAll(
      "a,b,c\r\n"
      "\"x,1\",\"say \"\"hi\"\"\",\"two\nlines\"\r\n"
      ",,\n"
      "\xEF\xBB\xBF,last,\"\"",
      &error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[1], (std::vector<std::string>{"x,1", "say \"hi\"", "two\nlines"}));
  EXPECT_EQ(records[2], (std::vector<std::string>{"", "", ""}));
  // A byte order mark only counts at the very start.
  EXPECT_EQ(records[3][0], "\xEF\xBB\xBF");
  EXPECT_EQ(records[3][2], "");
}

TEST(CsvFormatTest, FieldsRememberTheLineTheyStartOn) {
  CsvReader reader("h\r\n\r\n\"one\ntwo\nthree\",x\r\nnext,y\n");
  std::vector<CsvField> fields;
  ASSERT_TRUE(reader.Next(fields));
  ASSERT_TRUE(reader.Next(fields));
  EXPECT_EQ(reader.record_line(), 3u);
  EXPECT_EQ(fields[0].line, 3u);
  EXPECT_EQ(fields[1].line, 5u);
  ASSERT_TRUE(reader.Next(fields));
  EXPECT_EQ(fields[0].line, 6u);
  EXPECT_FALSE(reader.Next(fields));
  EXPECT_EQ(reader.error(), "");
}

TEST(CsvFormatTest, MalformedInputNamesTheLine) {
  struct Case {
    const char* data;
    const char* error;
  };
  const Case cases[] = {
      {"a\n\"open\nstill open", "line 2: a quoted field is not closed"},
      {"a\nb\n\"q\"x,1", "line 3: text after the closing quote of a field"},
      {"a\nab\"c", "line 2: a quote inside a field that is not quoted"},
      {"a\nx\ry", "line 2: a carriage return without a line feed"},
  };
  for (const Case& c : cases) {
    std::string error;
    ReadAll(c.data, &error);
    EXPECT_EQ(error, c.error) << c.data;
  }
}

TEST(CsvFormatTest, WrittenRecordsReadBack) {
  const std::vector<std::string> values = {"plain", "",     " lead",  "trail ",
                                           "a,b",   "q\"q", "l1\nl2", "cr\r\nlf"};
  std::string out;
  for (const auto& v : values)
    AppendCsvRecord(out, {v, "x"});
  // A plain value is written without quotes; the nine characters are the two fields, the comma and
  // the CR LF.
  EXPECT_EQ(out.substr(0, 9), "plain,x\r\n");
  std::string error;
  auto records = ReadAll(out, &error);
  EXPECT_EQ(error, "");
  // The empty value makes a line ",x", which is still a record.
  ASSERT_EQ(records.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(records[i][0], values[i]);
}

}  // namespace
}  // namespace cardora::tools
