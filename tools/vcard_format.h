// vCard address books: version 4.0 (RFC 6350) and 3.0 (RFC 2426) read and
// 4.0 written, and the older 2.1 read. Reading gives each vCard's properties
// with their groups and parameters, the values unfolded (and, where a
// property says so, quoted-printable decoded and turned into UTF-8 from its
// character set); the helpers below take the values apart. Writing folds
// lines and escapes text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cardora::tools {

struct VcardParameter {
  std::string name;                 // upper case; a 2.1 parameter without "=" is a TYPE
  std::vector<std::string> values;  // unquoted, split at commas
};

struct VcardProperty {
  std::string group;  // as written ("item1" of "item1.TEL"), empty without one
  std::string name;   // upper case
  std::vector<VcardParameter> parameters;
  // The value as it stands after unfolding and the property's own encoding
  // and character set; text escapes are still in it.
  std::string value;
  // Why the value could not be decoded (a character set that is not read, a
  // quoted-printable value that is not), empty when it could.
  std::string fault;
  std::size_t line = 0;  // input line (from 1) the property starts on

  // The values of the parameter (name compared without regard to case), or
  // nullptr when the property has none.
  const std::vector<std::string>* Parameter(std::string_view name) const;
  // Whether one of the TYPE values is `type` (without regard to case).
  bool HasType(std::string_view type) const;
};

struct Vcard {
  std::string version;   // "2.1", "3.0" or "4.0" ("3.0" when none is given)
  std::size_t line = 0;  // input line of its BEGIN:VCARD
  std::vector<VcardProperty> properties;

  // The first property of that name, or nullptr.
  const VcardProperty* First(std::string_view name) const;
};

// Reads every vCard of the input (lines ended by CR LF, LF or CR; a byte
// order mark at the start is skipped). Blank lines between vCards are
// allowed; vCards nested in a property (2.1's AGENT) are passed over. On a
// malformed input returns "line N: reason" and leaves `cards` empty.
std::optional<std::string> ReadVcards(std::string_view input, std::vector<Vcard>& cards);

// A text value with its escapes resolved: \n and \N a line feed, \\ \, \;
// and \: the character itself; other backslashes are kept.
std::string UnescapeVcardText(std::string_view value);

// A structured or list value split at the separators that are not escaped,
// each part unescaped. An empty value gives one empty part.
std::vector<std::string> SplitVcardValue(std::string_view value, char separator);

// Base64 (RFC 4648) with blanks and line breaks between the characters
// skipped; nullopt when it holds anything else or is cut.
std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text);
std::string EncodeBase64(std::span<const uint8_t> bytes);

// Text escaped for a vCard value: backslash, comma, semicolon and line feed.
std::string EscapeVcardText(std::string_view text);

// Appends one content line ("NAME;PARAMS:VALUE", escaped already), folded
// so that no line is longer than 75 bytes (a continuation line starts with a
// blank) and never inside a UTF-8 character, ended by CR LF.
void AppendVcardLine(std::string& out, std::string_view line);

}  // namespace cardora::tools
