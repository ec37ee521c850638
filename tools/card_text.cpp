/*
 * Converts cards between UTF-8 text and the fixed-width, blank-padded code page 437 fields of a
 * record. Towards the record, each field is converted and checked in full, cut to its width and
 * padded; bad characters stop the conversion, while cuts are only noted. Back from it, the padding
 * is dropped and the bytes become UTF-8. Two further functions join a card's lines into one text
 * and split such a text again.
 */
#include "tools/card_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "tools/code_page.h"
#include "tools/utf8_text.h"

namespace cardora::tools {
namespace {

// Converts UTF-8 to code page 437 bytes, keeping at most `limit` characters;
// cut tells whether more than blanks was left out.
std::optional<CardTextError> ToCodePage(std::string_view utf8, std::size_t limit, CardField field,
                                        std::string& out, bool& cut) {
  // Callers reuse both outputs from field to field, so the results of the previous field must be
  // cleared.
  out.clear();
  cut = false;
  std::size_t position = 0;
  while (position < utf8.size()) {
    char32_t c = 0;
    if (!DecodeUtf8(utf8, position, c)) {
      return CardTextError{field, 0, "the text is not valid UTF-8"};
    }
    auto byte = Cp437FromUnicode(c);
    if (!byte && IsControlCharacter(c)) {
      return CardTextError{
          field, 0, "the control character " + CodePointText(c) + " cannot be stored on a card"};
    }
    if (!byte) {
      std::string message = "the character " + CodePointText(c);
      // The character itself is quoted only if it is no ASCII control character; otherwise the
      // code point alone goes into the message.
      if (c >= 0x20 && c != 0x7F) {
        message += " \"";
        AppendUtf8(message, c);
        message += "\"";
      }
      message += " is not in code page 437";
      return CardTextError{field, 0, message};
    }
    // The whole input is checked even where it is cut, so that an import
    // fails on every character it could not store.
    if (out.size() < limit) {
      out.push_back(static_cast<char>(*byte));
    } else if (*byte != ' ') {
      // With a limit of 2, "AB  " gives "AB" and no cut, since only padding is lost, whereas "ABC"
      // gives "AB" and a cut.
      cut = true;
    }
  }
  return std::nullopt;
}

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// The whole field is blanked first, so no earlier content survives behind a shorter value. The
// smaller length keeps the copy inside the field.
void PutPadded(char* destination, std::size_t length, std::string_view bytes) {
  std::memset(destination, ' ', length);
  std::memcpy(destination, bytes.data(), std::min(length, bytes.size()));
}

std::string FromCodePage(const char* bytes, std::size_t length) {
  std::size_t end = length;
  // Fields may be padded with blanks or zero bytes, and both are dropped at the end. A zero byte
  // further in becomes a blank: "AB\0C \0" reads as "AB C".
  while (end > 0 && (bytes[end - 1] == ' ' || bytes[end - 1] == '\0'))
    --end;
  std::string out;
  for (std::size_t i = 0; i < end; ++i) {
    const auto byte = static_cast<uint8_t>(bytes[i]);
    AppendUtf8(out, byte == 0 ? U' ' : UnicodeFromCp437(byte));
  }
  return out;
}

std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  return text;
}

}  // namespace

// The record is filled field by field, so after an error it already holds the fields before the
// faulty one; use it only when no error is returned. New entries are appended to cuts, which is
// not cleared here.
std::optional<CardTextError> CardRecordFromText(const CardText& text, app::CardRecord& record,
                                                std::vector<CardTextCut>* cuts) {
  const auto note = [&](CardField field, std::size_t line, std::string message) {
    if (cuts != nullptr) cuts->push_back({field, line, std::move(message)});
  };
  std::string bytes;
  bool cut = false;
  if (auto error = ToCodePage(text.id, app::kCardIdLength, CardField::kId, bytes, cut)) {
    return error;
  }
  for (char& c : bytes) {
    // Only a to z are raised; accented small letters in an id stay as they are.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  PutPadded(record.id, app::kCardIdLength, bytes);
  if (cut) {
    // The note quotes the id as read back from the record, so it shows the capitals and the cut
    // exactly as stored.
    note(CardField::kId, 0,
         "the id " + Quoted(text.id) + " is cut to " + std::to_string(app::kCardIdLength) +
             " characters: " + Quoted(FromCodePage(record.id, app::kCardIdLength)));
  }
  if (auto error =
          ToCodePage(text.picture, app::kCardPictureLength, CardField::kPicture, bytes, cut)) {
    return error;
  }
  PutPadded(record.picture, app::kCardPictureLength, bytes);
  if (cut) {
    note(CardField::kPicture, 0,
         "the picture name is cut to " + std::to_string(app::kCardPictureLength) +
             " characters: " + Quoted(FromCodePage(record.picture, app::kCardPictureLength)));
  }
  // Lines the text does not supply stay blank.
  std::memset(record.info, ' ', app::kCardInfoLength);
  std::size_t left_out = 0;  // lines past the last that hold more than blanks
  for (std::size_t line = 0; line < text.lines.size(); ++line) {
    // Lines beyond the card's last are converted as well, so a character that cannot be stored is
    // reported there too.
    if (auto error =
            ToCodePage(text.lines[line], app::kCardLineLength, CardField::kText, bytes, cut)) {
      error->line_in_field += line;
      return error;
    }
    if (line < app::kCardLineCount) {
      PutPadded(record.info + line * app::kCardLineLength, app::kCardLineLength, bytes);
      if (cut) {
        note(CardField::kText, line,
             "line " + std::to_string(line + 1) + " of the text is cut to " +
                 std::to_string(app::kCardLineLength) + " characters");
      }
    } else if (cut || !TrimTrailingBlanks(bytes).empty()) {
      // Keeps the number of the last surplus line with content, so blank lines at the end cause no
      // note. The cut flag covers a line whose kept part is blank but which has text further
      // right.
      left_out = line + 1;
    }
  }
  if (left_out != 0) {
    note(CardField::kText, app::kCardLineCount,
         "the text has " + std::to_string(left_out) + " lines; a card holds " +
             std::to_string(app::kCardLineCount) + ", the lines after them are left out");
  }
  return std::nullopt;
}

CardText CardTextFromRecord(const app::CardRecord& record) {
  CardText text;
  text.id = FromCodePage(record.id, app::kCardIdLength);
  text.picture = FromCodePage(record.picture, app::kCardPictureLength);
  // The result has kCardLineCount lines even for an empty card, with blank ones as empty strings;
  // JoinCardLines drops those at the end.
  for (std::size_t line = 0; line < app::kCardLineCount; ++line) {
    text.lines.push_back(
        FromCodePage(record.info + line * app::kCardLineLength, app::kCardLineLength));
  }
  return text;
}

std::string JoinCardLines(const std::vector<std::string>& lines) {
  std::size_t count = lines.size();
  // Only blank lines at the end go, as inner ones carry the layout: "A ", "", "B", " " become "A",
  // an empty line and "B".
  while (count > 0 && TrimTrailingBlanks(lines[count - 1]).empty())
    --count;
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out.push_back('\n');
    out += TrimTrailingBlanks(lines[i]);
  }
  return out;
}

// A line feed separates lines and does not end them, so "A\n" gives "A" and an empty line, while
// an empty text gives no line at all.
std::vector<std::string> SplitCardLines(std::string_view text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    // A carriage return is dropped only directly before a line feed; one at the very end of the
    // text stays in the last line.
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

}  // namespace cardora::tools
