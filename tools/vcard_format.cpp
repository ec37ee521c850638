/*
 * Turns the text of an address book into vCards with their properties, and text and bytes into
 * vCard content lines. Reading goes from physical lines to joined content lines, from these to
 * properties, and by counting BEGIN and END to whole vCards. Broken structure ends the read with
 * an error, whereas a value that cannot be decoded only marks its property, so the caller decides
 * what that means. Values keep their backslash escapes until the caller splits or unescapes them.
 * For writing, text is escaped first and the finished line is then folded.
 */
#include "tools/vcard_format.h"

#include <algorithm>
#include <array>

#include "platform/host/ascii_text.h"
#include "tools/utf8_text.h"

namespace cardora::tools {
namespace {

using platform::host::EqualsIgnoringCase;

// Counted in bytes without the CR LF. The blank that opens a continuation line is included, which
// leaves 74 bytes for its text.
constexpr std::size_t kFoldLength = 75;

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 characters pass through
// untouched.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Removes blanks and tabs only. The result is a view into the caller's text and must not outlive
// it.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

// A line of the input as a message shows it: at most 40 bytes.
std::string Shown(std::string_view line) {
  if (line.size() <= 40) return "\"" + std::string(line) + "\"";
  return "\"" + std::string(line.substr(0, 37)) + "...\"";
}

std::string Where(std::size_t line) {
  return "line " + std::to_string(line) + ": ";
}

// The text is a view into the whole input, which has to stay alive as long as the lines are used.
struct PhysicalLine {
  std::string_view text;
  std::size_t number = 0;
};

// Empty lines are kept so that the numbers match the input: "a", an empty line and "b" are
// numbered 1, 2 and 3. A line end at the very end of the input adds no further line.
std::vector<PhysicalLine> SplitLines(std::string_view input) {
  std::vector<PhysicalLine> lines;
  std::size_t start = 0;
  std::size_t number = 1;
  while (start < input.size()) {
    std::size_t end = input.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = input.size();
    lines.push_back({input.substr(start, end - start), number++});
    // CR LF is one line end. Taken as two it would put an empty line after each line and throw the
    // numbers off.
    if (end < input.size() && input[end] == '\r' && end + 1 < input.size() &&
        input[end + 1] == '\n') {
      ++end;
    }
    start = end + 1;
  }
  return lines;
}

// Where a content line's name and parameters end: the first colon that is
// not inside a quoted parameter value.
std::size_t ValueColon(std::string_view line) {
  // In LABEL="a:b":x the second colon is found, not the one in quotes. A quote that is never
  // closed hides the colons after it, and the line is then reported as not being a property.
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      quoted = !quoted;
    } else if (line[i] == ':' && !quoted) {
      return i;
    }
  }
  return std::string_view::npos;
}

// Needed before the line is parsed, because joining soft breaks comes first. It looks only at the
// part before the value, where it matches both the bare 2.1 form and ENCODING=; the same word
// inside a value does not count.
bool IsQuotedPrintableLine(std::string_view line) {
  std::string head = Upper(line.substr(0, ValueColon(line)));
  return head.find("QUOTED-PRINTABLE") != std::string::npos;
}

// The underscore is accepted although the vCard grammar has only letters, digits and the hyphen.
bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

bool IsName(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsNameCharacter);
}

// Splits at `separator` where it is not inside quotes.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char separator) {
  // There is one part more than there are separators, so even an empty text gives one part and
  // callers may use the first without a check. Quotes stay in the parts.
  std::vector<std::string_view> parts;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') {
      quoted = !quoted;
    } else if (text[i] == separator && !quoted) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(text.substr(start));
  return parts;
}

// A parameter value without its quotes and with RFC 6868's ^n, ^^ and ^'.
std::string ParameterValue(std::string_view text) {
  // The length is checked so that a lone quote is not taken for both the opening and the closing
  // one.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    text = text.substr(1, text.size() - 2);
  }
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '^' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next == 'n' || next == 'N' || next == '^' || next == '\'') {
        // ^^ gives "^", ^' gives a double quote, which could not stand inside a quoted value
        // itself, and ^n a line feed. Before other characters, or at the end, "^" is kept as it
        // is.
        out += next == '^' ? '^' : next == '\'' ? '"' : '\n';
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// 2.1 writes parameters without names ("TEL;HOME;VOICE:"): encodings are
// ENCODING, everything else a TYPE.
VcardParameter BareParameter(std::string_view token) {
  // Each bare word becomes a parameter of its own, so "TEL;HOME;VOICE" has two TYPE entries.
  // HasType looks through all of them, but Parameter finds just the first.
  const std::string upper = Upper(Trimmed(token));
  if (upper == "QUOTED-PRINTABLE" || upper == "BASE64" || upper == "8BIT" || upper == "7BIT") {
    return {"ENCODING", {upper}};
  }
  return {"TYPE", {std::string(Trimmed(token))}};
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Quoted-printable: =XX is the byte XX; an "=" not followed by two hex
// digits is a fault.
bool DecodeQuotedPrintable(std::string_view text, std::string& out) {
  // "=C3=BC" gives the bytes 12 * 16 + 3 = 195 and 11 * 16 + 12 = 188, which are "ü" in UTF-8.
  // When false is returned, `out` may hold the part decoded so far.
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=') {
      out += text[i];
      continue;
    }
    // Digits missing at the end of the text count as -1, so a value that ends in "=" or "=4" is a
    // fault. Soft breaks were joined earlier and do not get here.
    const int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

// Windows-1252's characters at 0x80-0x9F (0 where it has none: the byte is
// then taken as in ISO-8859-1).
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string FromSingleByte(std::string_view bytes, bool windows) {
  std::string out;
  for (char c : bytes) {
    // Where char is signed, a byte such as 0xE9 would be negative and give a wrong character and a
    // table index out of range.
    const auto byte = static_cast<uint8_t>(c);
    char32_t character = byte;
    // In ISO-8859-1 the byte is the code point, so 0xE9 becomes U+00E9. With `windows`, 0x80
    // becomes U+20AC through the table, while 0x81 has no entry and stays U+0081.
    if (windows && byte >= 0x80 && byte < 0xA0 && kWindows1252High[byte - 0x80] != 0) {
      character = kWindows1252High[byte - 0x80];
    }
    AppendUtf8(out, character);
  }
  return out;
}

// The value after its encoding and character set, or the fault.
void DecodeValue(VcardProperty& property) {
  // The order matters: quoted-printable gives bytes, and only these can be turned into UTF-8. With
  // ISO-8859-1, "=FC" becomes the byte 0xFC and then "ü". The parameters stay in place afterwards,
  // so a second call would convert the value again. Base64 is left as text for DecodeBase64.
  const auto* encoding = property.Parameter("ENCODING");
  if (encoding != nullptr && !encoding->empty() &&
      EqualsIgnoringCase(encoding->front(), "QUOTED-PRINTABLE")) {
    std::string decoded;
    if (!DecodeQuotedPrintable(property.value, decoded)) {
      property.fault = "the quoted-printable value is damaged";
      return;
    }
    property.value = std::move(decoded);
  }
  const auto* charset = property.Parameter("CHARSET");
  // Without a character set the bytes are kept as they are; whether they are valid UTF-8 is not
  // checked here.
  if (charset == nullptr || charset->empty()) return;
  const std::string name = Upper(charset->front());
  if (name == "UTF-8" || name == "US-ASCII" || name == "ASCII") return;
  if (name == "ISO-8859-1" || name == "LATIN1" || name == "ISO_8859-1") {
    property.value = FromSingleByte(property.value, false);
  } else if (name == "WINDOWS-1252" || name == "CP1252") {
    property.value = FromSingleByte(property.value, true);
  } else {
    property.fault = "the character set " + charset->front() +
                     " is not read (UTF-8, ISO-8859-1 and Windows-1252 are)";
  }
}

// item1.TEL;TYPE="work,voice":+1 gives the group "item1", the name "TEL", a TYPE with the single
// value "work,voice" and the value "+1". The returned error is for a line that has no such form;
// trouble in decoding the value goes into the property's fault instead.
std::optional<std::string> ParseContentLine(std::string_view line, std::size_t number,
                                            VcardProperty& property) {
  const std::size_t colon = ValueColon(line);
  if (colon == std::string_view::npos) {
    return Where(number) + Shown(line) + " is not a property (NAME:VALUE)";
  }
  property = VcardProperty{};
  property.line = number;
  property.value = std::string(line.substr(colon + 1));
  const std::vector<std::string_view> head = SplitOutsideQuotes(line.substr(0, colon), ';');
  std::string_view name = Trimmed(head[0]);
  // The last dot ends the group. In "a.b.TEL" the group would be "a.b", which is refused because a
  // dot is no name character, and so is the empty group of ".TEL".
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) {
    property.group = std::string(name.substr(0, dot));
    name = name.substr(dot + 1);
    if (!IsName(property.group)) return Where(number) + Shown(line) + " has no property name";
  }
  if (!IsName(name)) return Where(number) + Shown(line) + " has no property name";
  property.name = Upper(name);
  for (std::size_t i = 1; i < head.size(); ++i) {
    const std::string_view parameter = head[i];
    // Doubled or trailing semicolons leave empty parameters, which are passed over.
    if (Trimmed(parameter).empty()) continue;
    const std::size_t equals = parameter.find('=');
    if (equals == std::string_view::npos) {
      property.parameters.push_back(BareParameter(parameter));
      continue;
    }
    VcardParameter entry{Upper(Trimmed(parameter.substr(0, equals))), {}};
    // Commas are split while the quotes are still there. Removing the quotes first would break a
    // quoted list into several values.
    for (std::string_view value : SplitOutsideQuotes(parameter.substr(equals + 1), ','))
      entry.values.push_back(ParameterValue(Trimmed(value)));
    property.parameters.push_back(std::move(entry));
  }
  // Has to come last, since it looks up ENCODING and CHARSET among the parameters collected above.
  DecodeValue(property);
  return std::nullopt;
}

// The input's content lines: folded lines joined (CR LF and the one blank or
// tab after it removed) and, where a value is quoted-printable, lines ended
// by a soft break ("=") joined to the next.
template <typename Each>
std::optional<std::string> ForEachContentLine(std::string_view input, Each each) {
  // `each` gets a joined line with the number of its first physical line and ends the walk by
  // returning an error. The line lives in a local string, so `each` must copy what it wants to
  // keep.
  const std::vector<PhysicalLine> lines = SplitLines(input);
  const auto continues = [&](std::size_t i) {
    return i < lines.size() && !lines[i].text.empty() &&
           (lines[i].text[0] == ' ' || lines[i].text[0] == '\t');
  };
  std::size_t i = 0;
  while (i < lines.size()) {
    const std::size_t number = lines[i].number;
    std::string logical(lines[i].text);
    ++i;
    // Both kinds of joining can alternate within one value, so after a soft break is joined the
    // loop looks for folded lines again.
    while (true) {
      while (continues(i))
        logical += lines[i++].text.substr(1);
      // A Base64 value may also end in "=", so the line must be marked as quoted-printable before
      // the next one is drawn in. "ab=" followed by "cd" becomes "abcd".
      if (!logical.empty() && logical.back() == '=' && i < lines.size() &&
          IsQuotedPrintableLine(logical)) {
        logical.pop_back();
        logical += lines[i++].text;
        continue;
      }
      break;
    }
    if (Trimmed(logical).empty()) continue;
    if (auto error = each(logical, number)) return error;
  }
  return std::nullopt;
}

// A character's position is its 6-bit value, both for decoding and for encoding, so the order must
// not change.
constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

// Only the first parameter of that name is returned, even if it is repeated. The pointer leads
// into this property and ends with it or with a change of its parameters.
const std::vector<std::string>* VcardProperty::Parameter(std::string_view wanted) const {
  for (const VcardParameter& parameter : parameters) {
    if (EqualsIgnoringCase(parameter.name, wanted)) return &parameter.values;
  }
  return nullptr;
}

bool VcardProperty::HasType(std::string_view type) const {
  for (const VcardParameter& parameter : parameters) {
    if (!EqualsIgnoringCase(parameter.name, "TYPE")) continue;
    for (const std::string& value : parameter.values) {
      // TYPE="work,voice" is one quoted value holding a list.
      for (std::string_view part : SplitOutsideQuotes(value, ',')) {
        if (EqualsIgnoringCase(Trimmed(part), type)) return true;
      }
    }
  }
  return false;
}

// Compares exactly, which works because names are stored in upper case; the caller has to pass
// upper case as well.
const VcardProperty* Vcard::First(std::string_view name) const {
  for (const VcardProperty& property : properties) {
    if (property.name == name) return &property;
  }
  return nullptr;
}

std::optional<std::string> ReadVcards(std::string_view input, std::vector<Vcard>& cards) {
  cards.clear();
  // Left in place, the mark would become part of the first name, and BEGIN would be refused as
  // standing outside a vCard.
  if (input.substr(0, 3) == "\xEF\xBB\xBF") input.remove_prefix(3);
  // 0 is outside, 1 inside a vCard, and more inside nested ones.
  int depth = 0;
  Vcard current;
  auto error = ForEachContentLine(
      input, [&](std::string_view line, std::size_t number) -> std::optional<std::string> {
        VcardProperty property;
        // A malformed line ends the read even inside a nested vCard, because the depth is looked
        // at only after parsing.
        if (auto fault = ParseContentLine(line, number, property)) {
          if (depth == 0) return Where(number) + Shown(line) + " stands outside a vCard";
          return fault;
        }
        const bool names_vcard = EqualsIgnoringCase(Trimmed(property.value), "VCARD");
        if (property.name == "BEGIN" && names_vcard) {
          // Only the outermost BEGIN starts a new vCard; a nested one must not overwrite the
          // properties collected so far.
          if (depth++ == 0) current = Vcard{"3.0", number, {}};
          return std::nullopt;
        }
        if (property.name == "END" && names_vcard) {
          if (depth == 0) return Where(number) + "END:VCARD without its BEGIN:VCARD";
          // For a vCard nested in another the depth goes 1, 2, 1, 0, and the card is stored only
          // at the last step.
          if (--depth == 0) cards.push_back(std::move(current));
          return std::nullopt;
        }
        if (depth == 0) return Where(number) + Shown(line) + " stands outside a vCard";
        // Stands before the VERSION check so that a nested vCard cannot change the version of the
        // one around it.
        if (depth > 1) return std::nullopt;
        if (property.name == "VERSION") {
          const std::string_view version = Trimmed(property.value);
          if (version != "2.1" && version != "3.0" && version != "4.0") {
            return Where(number) + "vCard version \"" + std::string(version) +
                   "\" is not read (2.1, 3.0 and 4.0 are)";
          }
          current.version = std::string(version);
          return std::nullopt;
        }
        current.properties.push_back(std::move(property));
        return std::nullopt;
      });
  if (!error && depth > 0)
    error = Where(current.line) + "the vCard that starts here has no END:VCARD";
  // vCards completed before the error are dropped too, so the caller gets the whole input or
  // nothing.
  if (error) cards.clear();
  return error;
}

// One pass from left to right takes a backslash together with the character after it. Two
// backslashes and an "n" therefore give a backslash and an "n"; replacing the escapes one kind at
// a time could make a line feed of them. A lone backslash at the end is kept.
std::string UnescapeVcardText(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char next = value[i + 1];
    if (next == 'n' || next == 'N') {
      out += '\n';
    } else if (next == '\\' || next == ',' || next == ';' || next == ':') {
      out += next;
    } else {
      out += '\\';
      out += next;
    }
    ++i;
  }
  return out;
}

std::vector<std::string> SplitVcardValue(std::string_view value, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Jumps over the escaped character, so an escaped separator does not split, while a separator
    // after an escaped backslash does. Unescaping before the split would lose this difference:
    // "Smith\;Co;Jo" has the parts "Smith;Co" and "Jo".
    if (value[i] == '\\') {
      ++i;
    } else if (value[i] == separator) {
      parts.push_back(UnescapeVcardText(value.substr(start, i - start)));
      start = i + 1;
    }
  }
  parts.push_back(UnescapeVcardText(value.substr(std::min(start, value.size()))));
  return parts;
}

// Four characters carry 24 bits, which are written as three bytes. Empty text gives an empty
// result, not a failure.
std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  uint32_t bits = 0;
  int count = 0;
  int padding = 0;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    const std::size_t value = kBase64Alphabet.find(c);
    // Data after a "=" is refused, so two padded texts put together do not pass as one.
    if (value == std::string_view::npos || padding > 0) return std::nullopt;
    bits = (bits << 6) | static_cast<uint32_t>(value);
    if (++count == 4) {
      out.push_back(static_cast<uint8_t>(bits >> 16));
      out.push_back(static_cast<uint8_t>(bits >> 8));
      out.push_back(static_cast<uint8_t>(bits));
      bits = 0;
      count = 0;
    }
  }
  // One leftover character holds 6 bits, too few for a byte, so the text was cut. Two hold 12
  // bits, of which the low 4 are filler, and three hold 18 with 2 of filler. Missing "=" signs are
  // accepted.
  if (count == 1 || padding > 2) return std::nullopt;
  if (count == 2) out.push_back(static_cast<uint8_t>(bits >> 4));
  if (count == 3) {
    out.push_back(static_cast<uint8_t>(bits >> 10));
    out.push_back(static_cast<uint8_t>(bits >> 2));
  }
  return out;
}

std::string EncodeBase64(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  // Bytes missing from the last group count as zero bits, and "=" takes the place of characters
  // that would hold nothing else. The single byte 0x4D gives the values 19 and 16, so "TQ==".
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    uint32_t bits = static_cast<uint32_t>(bytes[i]) << 16;
    if (left > 1) bits |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (left > 2) bits |= bytes[i + 2];
    out += kBase64Alphabet[(bits >> 18) & 63];
    out += kBase64Alphabet[(bits >> 12) & 63];
    out += left > 1 ? kBase64Alphabet[(bits >> 6) & 63] : '=';
    out += left > 2 ? kBase64Alphabet[bits & 63] : '=';
  }
  return out;
}

// Meant for one component at a time: applied to a joined value it would escape the separators as
// well. CR is dropped, so CR LF becomes one "\n"; a raw line feed would end the content line.
std::string EscapeVcardText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == ',' || c == ';') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c != '\r') {
      out += c;
    }
  }
  return out;
}

// 150 ASCII bytes become lines with 75, 74 and 1 bytes of text, the last two behind a blank. The
// reader takes out the line end and that blank, which restores the line. The text must hold no
// line breaks of its own.
void AppendVcardLine(std::string& out, std::string_view line) {
  bool first = true;
  while (true) {
    const std::size_t room = first ? kFoldLength : kFoldLength - 1;
    if (!first) out += ' ';
    // Past this test the line is longer than `room`, so reading line[cut] below stays inside it.
    if (line.size() <= room) break;
    // `cut` is the first byte of the next line. If a two-byte character fills bytes 74 and 75,
    // byte 75 is a continuation byte, so the cut moves back to 74 and the character goes over
    // whole.
    std::size_t cut = room;
    // A continuation byte of UTF-8 stays with the character it belongs to.
    while (cut > 0 && (static_cast<uint8_t>(line[cut]) & 0xC0) == 0x80)
      --cut;
    out += line.substr(0, cut);
    out += "\r\n";
    line.remove_prefix(cut);
    first = false;
  }
  out += line;
  out += "\r\n";
}

}  // namespace cardora::tools
