// Comma-separated values after RFC 4180: fields may be quoted, a quote inside
// a quoted field is doubled, quoted fields may hold commas and line breaks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cardora::tools {

struct CsvField {
  std::string value;
  std::size_t line = 0;  // input line (from 1) the field starts on
};

class CsvReader {
 public:
  explicit CsvReader(std::string_view data);

  // Reads the next record. False at the end of the input, and on a malformed
  // record, which leaves error() naming its line.
  bool Next(std::vector<CsvField>& fields);

  const std::string& error() const { return error_; }
  std::size_t record_line() const { return record_line_; }

 private:
  bool Fail(std::size_t line, const std::string& message);

  std::string_view data_;
  std::size_t position_ = 0;
  std::size_t line_ = 1;
  std::size_t record_line_ = 0;
  std::string error_;
};

// Appends one field, quoted when it holds a comma, a quote, a line break or
// leading or trailing blanks.
void AppendCsvField(std::string& out, std::string_view value);

// Appends a record of fields and its CR LF line end.
void AppendCsvRecord(std::string& out, const std::vector<std::string_view>& fields);

}  // namespace cardora::tools
