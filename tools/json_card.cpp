/*
 * Reads and writes a card as JSON text. ParseJsonCard drives a JsonCursor over the line, asking
 * for one expected character or string after another; the cursor's position is the only parsing
 * state. Errors travel up as text: String and Escape set error and return false, and ParseJsonCard
 * puts the member's name before it where one is known. AppendJsonCard goes the other way through
 * AppendJsonString, which escapes the characters that the reader would not take raw.
 */
#include "tools/json_card.h"

#include <cstdint>

#include "tools/utf8_text.h"

namespace cardora::tools {
namespace {

// Keeps only a view, so the text must outlive the cursor. A Take that fails may pass blanks but
// consumes no other character, so the caller can go on to try a different one.
class JsonCursor {
 public:
  explicit JsonCursor(std::string_view text) : text_(text) {}

  // These four are the blanks JSON allows between tokens; a form feed, for one, is not skipped and
  // ends up as an error.
  void SkipBlanks() {
    while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\t' ||
                                        text_[position_] == '\r' || text_[position_] == '\n')) {
      ++position_;
    }
  }
  bool AtEnd() const { return position_ >= text_.size(); }
  bool Take(char c) {
    SkipBlanks();
    if (position_ < text_.size() && text_[position_] == c) {
      ++position_;
      return true;
    }
    return false;
  }
  bool Peek(char c) {
    SkipBlanks();
    return position_ < text_.size() && text_[position_] == c;
  }

  // Reads a string; on failure returns false with `error` set.
  bool String(std::string& out, std::string& error) {
    out.clear();
    if (!Take('"')) {
      error = "a string was expected";
      return false;
    }
    while (true) {
      // Tested on each round, since an escape or a decoded character may have moved the position
      // to the end.
      if (position_ >= text_.size()) {
        error = "a string is not closed";
        return false;
      }
      // Where char is signed, a byte such as 0xC3 would be negative and pass for a control
      // character in the test against 0x20.
      const auto byte = static_cast<uint8_t>(text_[position_]);
      if (byte == '"') {
        ++position_;
        return true;
      }
      if (byte < 0x20) {
        error = "a control character inside a string";
        return false;
      }
      if (byte == '\\') {
        ++position_;
        if (!Escape(out, error)) return false;
        continue;
      }
      // Characters are decoded and encoded again rather than copied, so that bytes which are not
      // valid UTF-8 are refused instead of reaching the card.
      char32_t c = 0;
      if (!DecodeUtf8(text_, position_, c)) {
        error = "the text is not valid UTF-8";
        return false;
      }
      AppendUtf8(out, c);
    }
  }

 private:
  // Reads four digits, highest first, making room for each by a shift of 4 bits: 00e9 gives 0, 0,
  // 0xE, 0xE9. The position moves only once all four are good. It is never beyond the end of the
  // text here, so the unsigned subtraction cannot wrap.
  bool Hex4(char32_t& value) {
    if (text_.size() - position_ < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[position_ + i];
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= c - '0';
      } else if (c >= 'a' && c <= 'f') {
        value |= c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        value |= c - 'A' + 10;
      } else {
        return false;
      }
    }
    position_ += 4;
    return true;
  }

  // Starts at the character after the backslash. The successful cases return at once; each break
  // leads to the common error below the switch.
  bool Escape(std::string& out, std::string& error) {
    if (position_ >= text_.size()) {
      error = "a string is not closed";
      return false;
    }
    const char c = text_[position_++];
    switch (c) {
      case '"':
        out.push_back('"');
        return true;
      case '\\':
        out.push_back('\\');
        return true;
      case '/':
        out.push_back('/');
        return true;
      case 'b':
        out.push_back('\b');
        return true;
      case 'f':
        out.push_back('\f');
        return true;
      case 'n':
        out.push_back('\n');
        return true;
      case 'r':
        out.push_back('\r');
        return true;
      case 't':
        out.push_back('\t');
        return true;
      case 'u': {
        char32_t value = 0;
        if (!Hex4(value)) break;
        // The second half of a surrogate pair stands for no character without a first half before
        // it.
        if (value >= 0xDC00 && value <= 0xDFFF) break;
        if (value >= 0xD800 && value <= 0xDBFF) {
          char32_t low = 0;
          // Close to the end substr gives a shorter view, which simply compares unequal, so a lone
          // first half is refused there too.
          if (text_.substr(position_, 2) != "\\u") break;
          position_ += 2;
          if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) break;
          value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(out, value);
        return true;
      }
      default:
        break;
    }
    error = "a bad escape sequence inside a string";
    return false;
  }

  std::string_view text_;
  std::size_t position_ = 0;
};

void AppendJsonString(std::string& out, std::string_view text) {
  static const char kDigits[] = "0123456789abcdef";
  out.push_back('"');
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out.push_back(kDigits[byte >> 4]);
          out.push_back(kDigits[byte & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

}  // namespace

std::optional<std::string> ParseJsonCard(std::string_view line, CardText& card) {
  // Nothing of an earlier card remains; after a failure the card may hold the members read so far.
  card = CardText{};
  JsonCursor json(line);
  std::string error;
  if (!json.Take('{')) return "a JSON object was expected";
  bool seen_id = false;
  bool seen_picture = false;
  bool seen_lines = false;
  if (!json.Take('}')) {
    while (true) {
      std::string name;
      if (!json.String(name, error)) return error;
      if (!json.Take(':')) return "a colon was expected after \"" + name + "\"";
      bool* seen = nullptr;
      if (name == "id") {
        seen = &seen_id;
        if (!json.String(card.id, error)) return "\"id\": " + error;
      } else if (name == "picture") {
        seen = &seen_picture;
        if (!json.String(card.picture, error)) return "\"picture\": " + error;
      } else if (name == "lines") {
        seen = &seen_lines;
        if (!json.Take('[')) return "\"lines\" must be an array of strings";
        // An empty array ends here. Inside the loop a string must follow each comma, so ["x",] is
        // refused.
        if (!json.Take(']')) {
          while (true) {
            std::string text;
            if (!json.String(text, error)) return "\"lines\": " + error;
            card.lines.push_back(std::move(text));
            if (json.Take(']')) break;
            if (!json.Take(',')) return "\"lines\": a comma or ] was expected";
          }
        }
      } else {
        return "unknown member \"" + name + "\"";
      }
      // An unknown name has returned already, so seen is not null. A repeated member has been read
      // into the card by now, which does no harm as the call fails.
      if (*seen) return "member \"" + name + "\" appears twice";
      *seen = true;
      if (json.Take('}')) break;
      if (!json.Take(',')) return "a comma or } was expected";
    }
  }
  // Blanks after the object are allowed, a line feed or carriage return among them.
  json.SkipBlanks();
  if (!json.AtEnd()) return "text after the end of the object";
  if (!seen_id) return "the member \"id\" is missing";
  return std::nullopt;
}

// Writes picture and lines even when they are empty, although the reader could do without them.
void AppendJsonCard(std::string& out, const CardText& card) {
  out += "{\"id\": ";
  AppendJsonString(out, card.id);
  out += ", \"picture\": ";
  AppendJsonString(out, card.picture);
  out += ", \"lines\": [";
  for (std::size_t i = 0; i < card.lines.size(); ++i) {
    if (i > 0) out += ", ";
    AppendJsonString(out, card.lines[i]);
  }
  out += "]}\n";
}

}  // namespace cardora::tools
