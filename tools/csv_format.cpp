/*
 * Turns CSV text into records and records into CSV text. The reader views the caller's characters
 * without copying them, so they must outlive it, and moves one position and one line count over
 * them together. Each call of Next fills the caller's vector with one record; the first malformed
 * record sets an error that ends every later call.
 */
#include "tools/csv_format.h"

namespace cardora::tools {

CsvReader::CsvReader(std::string_view data) : data_(data) {
  if (data_.substr(0, 3) == "\xEF\xBB\xBF") position_ = 3;  // a UTF-8 byte order mark
}

// Returns false in every case, so that Next can hand the result straight back. The message stays
// set, and Next tests it before it reads anything.
bool CsvReader::Fail(std::size_t line, const std::string& message) {
  error_ = "line " + std::to_string(line) + ": " + message;
  position_ = data_.size();
  return false;
}

// After a malformed record the vector may still hold the fields read before the fault, so its
// content counts only when true is returned.
bool CsvReader::Next(std::vector<CsvField>& fields) {
  fields.clear();
  if (!error_.empty()) return false;
  // Empty lines carry no record.
  while (position_ < data_.size()) {
    if (data_[position_] == '\n') {
      ++position_;
      ++line_;
    } else if (data_.substr(position_, 2) == "\r\n") {
      position_ += 2;
      ++line_;
    } else {
      break;
    }
  }
  if (position_ >= data_.size()) return false;
  record_line_ = line_;
  while (true) {
    CsvField field;
    field.line = line_;
    if (position_ < data_.size() && data_[position_] == '"') {
      ++position_;
      while (true) {
        if (position_ >= data_.size()) {
          return Fail(field.line, "a quoted field is not closed");
        }
        const char c = data_[position_++];
        if (c == '"') {
          // A quote inside a quoted field is literal only when a second one follows: "say ""hi"""
          // gives say "hi", its last quote being the one that closes the field.
          if (position_ < data_.size() && data_[position_] == '"') {
            field.value.push_back('"');
            ++position_;
            continue;
          }
          break;
        }
        if (c == '\n') ++line_;
        field.value.push_back(c);
      }
      if (position_ < data_.size() && data_[position_] != ',' && data_[position_] != '\n' &&
          data_.substr(position_, 2) != "\r\n") {
        return Fail(line_, "text after the closing quote of a field");
      }
    } else {
      while (position_ < data_.size()) {
        const char c = data_[position_];
        if (c == ',' || c == '\n' || data_.substr(position_, 2) == "\r\n") break;
        if (c == '"') return Fail(line_, "a quote inside a field that is not quoted");
        if (c == '\r') return Fail(line_, "a carriage return without a line feed");
        field.value.push_back(c);
        ++position_;
      }
    }
    fields.push_back(std::move(field));
    // A last record needs no line end. After a comma the loop goes round again even at the end of
    // the input, so "a," gives two fields, the second empty.
    if (position_ >= data_.size()) return true;
    if (data_[position_] == ',') {
      ++position_;
      continue;
    }
    // Both branches above stop at a carriage return only when a line feed follows it, so skipping
    // two characters stays within the data.
    position_ += data_[position_] == '\r' ? 2 : 1;
    ++line_;
    return true;
  }
}

void AppendCsvField(std::string& out, std::string_view value) {
  const bool quote = value.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!value.empty() && (value.front() == ' ' || value.back() == ' '));
  if (!quote) {
    out += value;
    return;
  }
  out.push_back('"');
  for (char c : value) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void AppendCsvRecord(std::string& out, const std::vector<std::string_view>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out.push_back(',');
    AppendCsvField(out, fields[i]);
  }
  out += "\r\n";
}

}  // namespace cardora::tools
