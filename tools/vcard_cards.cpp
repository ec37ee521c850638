/*
 * Converts between vCards and card records. On the way in, ReadVcardCards parses the whole input
 * and gives each vCard to a VcardReader, which gathers lines in UTF-8, turns them into code page
 * 437, wraps them to the card's width, settles the id and the picture, and then builds the record.
 * On the way out, VcardWriter::Append writes one vCard 4.0 per card, with the id and the picture
 * name in properties of their own. The reader looks for that id property to tell such a vCard from
 * a foreign one. One writer should serve a whole export, because it counts cards that are alike.
 */
#include "tools/vcard_cards.h"

#include <algorithm>
#include <cstring>

#include "platform/host/ascii_text.h"
#include "tools/card_picture.h"
#include "tools/card_text.h"
#include "tools/code_page.h"
#include "tools/name_uuid.h"
#include "tools/utf8_text.h"
#include "tools/vcard_format.h"

namespace cardora::tools {
namespace {

using platform::host::EqualsIgnoringCase;

// Both limits apply to code page 437 text, where a character is one byte; text still in UTF-8 must
// not be measured against them.
constexpr std::size_t kLineLength = app::kCardLineLength;
constexpr std::size_t kLineCount = app::kCardLineCount;

// ---------------------------------------------------------------------------
// Characters

// What a Latin letter code page 437 lacks is stored as: U+00C0 to U+017F,
// the letter without its accent ("" where code page 437 has the character).
// clang-format off
constexpr std::string_view kLatinFolds[] = {
    // U+00C0
    "A", "A", "A", "A", "",  "",  "",  "",  "E", "",  "E", "E", "I", "I", "I", "I",
    // U+00D0
    "D", "",  "O", "O", "O", "O", "",  "x", "O", "U", "U", "U", "",  "Y", "Th", "",
    // U+00E0
    "",  "",  "",  "a", "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",
    // U+00F0
    "d", "",  "",  "",  "",  "o", "",  "",  "o", "",  "",  "",  "",  "y", "th", "",
    // U+0100
    "A", "a", "A", "a", "A", "a", "C", "c", "C", "c", "C", "c", "C", "c", "D", "d",
    // U+0110
    "D", "d", "E", "e", "E", "e", "E", "e", "E", "e", "E", "e", "G", "g", "G", "g",
    // U+0120
    "G", "g", "G", "g", "H", "h", "H", "h", "I", "i", "I", "i", "I", "i", "I", "i",
    // U+0130
    "I", "i", "IJ", "ij", "J", "j", "K", "k", "k", "L", "l", "L", "l", "L", "l", "L",
    // U+0140
    "l", "L", "l", "N", "n", "N", "n", "N", "n", "'n", "N", "n", "O", "o", "O", "o",
    // U+0150
    "O", "o", "OE", "oe", "R", "r", "R", "r", "R", "r", "S", "s", "S", "s", "S", "s",
    // U+0160
    "S", "s", "T", "t", "T", "t", "T", "t", "U", "u", "U", "u", "U", "u", "U", "u",
    // U+0170
    "U", "u", "U", "u", "W", "w", "Y", "y", "Y", "Z", "z", "Z", "z", "Z", "z", "s",
};
// clang-format on

// Punctuation of word processors that code page 437 lacks.
struct Fold {
  char32_t character;
  std::string_view stored;
};
constexpr Fold kPunctuationFolds[] = {
    {0x2010, "-"},  {0x2011, "-"},   {0x2012, "-"}, {0x2013, "-"},  {0x2014, "-"},
    {0x2018, "'"},  {0x2019, "'"},   {0x201A, ","}, {0x201C, "\""}, {0x201D, "\""},
    {0x201E, "\""}, {0x2026, "..."}, {0x2032, "'"}, {0x2033, "\""}, {0x2039, "<"},
    {0x203A, ">"},  {0x2022, "*"},   {0x2212, "-"}, {0x00D7, "x"},  {0x20AC, "EUR"},
};

// Gives the replacement for a character that code page 437 lacks; it can be longer than one
// character, as "EUR" is, so the stored text may grow. The result points into constant tables or a
// literal and stays valid after the call.
std::string_view Substitute(char32_t character) {
  // The table is indexed from U+00C0 and needs exactly 192 entries, or the later letters shift.
  // U+0107 (ć) is entry 0x107 - 0xC0 = 71, which is "c". An empty entry falls through to the
  // search below.
  if (character >= 0xC0 && character <= 0x17F) {
    const std::string_view fold = kLatinFolds[character - 0xC0];
    if (!fold.empty()) return fold;
  }
  for (const Fold& fold : kPunctuationFolds) {
    if (fold.character == character) return fold.stored;
  }
  return "?";
}

// UTF-8 text turned into a card's code page 437 bytes, remembering the
// characters that had to be stored as others.
class CardCharacters {
 public:
  // False when the text is not valid UTF-8.
  bool Convert(std::string_view utf8, std::string& out) {
    // After a refusal `out` holds the part converted so far, so it is of use only when the result
    // is true.
    out.clear();
    std::size_t position = 0;
    while (position < utf8.size()) {
      char32_t c = 0;
      if (!DecodeUtf8(utf8, position, c)) return false;
      // Replaced by a blank without a warning. Line breaks that are to count must therefore be
      // split off before the text comes here.
      if (IsControlCharacter(c)) {
        out += ' ';
        continue;
      }
      if (auto byte = Cp437FromUnicode(c)) {
        out += static_cast<char>(*byte);
        continue;
      }
      const std::string_view stored = Substitute(c);
      out += stored;
      // Each character is noted once, in order of first appearance, however often it occurs.
      if (std::none_of(lacking_.begin(), lacking_.end(),
                       [&](const auto& seen) { return seen.first == c; })) {
        lacking_.emplace_back(c, stored);
      }
    }
    return true;
  }

  // The warning for the characters stored as others, empty when none was.
  std::string Report() const {
    if (lacking_.empty()) return {};
    std::string out = "code page 437 lacks ";
    for (std::size_t i = 0; i < lacking_.size(); ++i) {
      if (i > 0) out += ", ";
      out += "\"";
      AppendUtf8(out, lacking_[i].first);
      out += "\" (" + CodePointText(lacking_[i].first) + "), stored as \"" +
             std::string(lacking_[i].second) + "\"";
    }
    return out;
  }

 private:
  // Grows over all calls to Convert on the same object. Read uses one object for lines, id and
  // picture name, which gives one warning for the whole card.
  std::vector<std::pair<char32_t, std::string_view>> lacking_;
};

// The UTF-8 form of a card's code page 437 bytes.
std::string Utf8FromCard(std::string_view bytes) {
  std::string out;
  for (char c : bytes)
    AppendUtf8(out, UnicodeFromCp437(static_cast<uint8_t>(c)));
  return out;
}

// ---------------------------------------------------------------------------
// Lines

// A line of text on the card's lines: as it is when it fits, else wrapped at
// blanks, a word longer than a line cut into lines of its own.
void AddWrapped(std::vector<std::string>& lines, std::string_view text) {
  // Blanks at the end go first, so that they alone do not force a wrap. Text that is empty
  // afterwards still adds an empty line, which keeps the gaps between paragraphs.
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  if (text.size() <= kLineLength) {
    lines.emplace_back(text);
    return;
  }
  // Only text too long for a line gets here, and it loses its leading blanks and runs of blanks.
  // With a line length of 10, "abcdefghijklmnop qr" would become "abcdefghij" and "klmnop qr": the
  // long word is cut at 10, and its rest shares a line with the next word.
  std::string line;
  std::size_t at = 0;
  while (true) {
    const std::size_t start = text.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(start, end - start);
    at = end;
    while (!word.empty()) {
      if (line.size() + (line.empty() ? 0 : 1) + word.size() <= kLineLength) {
        if (!line.empty()) line += ' ';
        line += word;
        word = {};
      } else if (line.empty()) {
        // The word is longer than a whole line here, since it did not fit on an empty one, so
        // removing a full line's length stays within it.
        lines.emplace_back(word.substr(0, kLineLength));
        word.remove_prefix(kLineLength);
      } else {
        // The started line is closed and the same word is tried again on an empty one. The clear
        // is needed because a moved-from string has no defined content.
        lines.push_back(std::move(line));
        line.clear();
      }
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
}

std::string JoinNonEmpty(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

std::vector<std::string> SplitAtLineFeeds(std::string_view text) {
  std::vector<std::string> lines = SplitCardLines(text);
  for (std::string& line : lines) {
    // Text with CR LF line ends would otherwise keep a CR on each line.
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
  }
  return lines;
}

// ADR: post office box; extended address; street; locality; region; postal
// code; country.
std::vector<std::string> AddressLines(std::string_view value) {
  std::vector<std::string> parts = SplitVcardValue(value, ';');
  // Fills up a short address with empty parts and drops extra ones, so the fixed indexes below are
  // valid.
  parts.resize(7);
  std::vector<std::string> lines;
  // Street first, then the extended address, then the post office box, which is the reverse of
  // their order in the value. ";;Main St 5;Springfield;IL;62701;USA" gives "Main St 5",
  // "Springfield, IL 62701" and "USA".
  for (int part : {2, 1, 0}) {
    for (std::string& line : SplitAtLineFeeds(parts[part])) {
      if (!line.empty()) lines.push_back(std::move(line));
    }
  }
  std::string town = parts[3];
  if (!parts[4].empty()) town += (town.empty() ? "" : ", ") + parts[4];
  if (!parts[5].empty()) town += (town.empty() ? "" : " ") + parts[5];
  if (!town.empty()) lines.push_back(town);
  if (!parts[6].empty()) lines.push_back(parts[6]);
  return lines;
}

std::string PhoneLabel(const VcardProperty& tel) {
  // The order decides when a number has several types: the kind of device comes before the place,
  // so a fax at work is labelled "Fax: " and not "Work: ".
  if (tel.HasType("cell")) return "Mobile: ";
  if (tel.HasType("fax")) return "Fax: ";
  if (tel.HasType("pager")) return "Pager: ";
  if (tel.HasType("work")) return "Work: ";
  if (tel.HasType("home")) return "Home: ";
  return "Tel: ";
}

std::string WithoutScheme(std::string value, std::string_view scheme) {
  if (value.size() >= scheme.size() &&
      EqualsIgnoringCase(std::string_view(value).substr(0, scheme.size()), scheme)) {
    value.erase(0, scheme.size());
  }
  return value;
}

// A birthday as a date of the usual form: 19700131 as 1970-01-31.
std::string Birthday(std::string value) {
  // Other forms pass unchanged, such as --0131 without a year or a date that already has its
  // hyphens.
  if (value.size() == 8 && std::all_of(value.begin(), value.end(), ::isdigit)) {
    value = value.substr(0, 4) + "-" + value.substr(4, 2) + "-" + value.substr(6, 2);
  }
  return value;
}

// ---------------------------------------------------------------------------
// Photos

struct PhotoBytes {
  // Empty exactly when `problem` says why the photo cannot be used.
  std::optional<std::vector<uint8_t>> bytes;
  std::string problem;
};

// The photo's data: a data: URI (4.0), or Base64 with ENCODING=b (3.0) or
// BASE64 (2.1). Links to elsewhere are not followed.
PhotoBytes PhotoData(const VcardProperty& photo) {
  const std::string_view value = photo.value;
  if (value.size() >= 5 && EqualsIgnoringCase(value.substr(0, 5), "data:")) {
    // The first comma ends the header of a data: URI; what follows it is the data. The header is
    // put in small letters only for the search, and the data keeps its case, which Base64 depends
    // on.
    const std::size_t comma = value.find(',');
    if (comma == std::string_view::npos) return {std::nullopt, "its data: value has no data"};
    std::string header(value.substr(0, comma));
    for (char& c : header)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (header.find(";base64") == std::string::npos) {
      return {std::nullopt, "its data: value is not Base64"};
    }
    auto bytes = DecodeBase64(value.substr(comma + 1));
    if (!bytes) return {std::nullopt, "its Base64 data is damaged"};
    return {std::move(bytes), {}};
  }
  const auto* encoding = photo.Parameter("ENCODING");
  if (encoding != nullptr && !encoding->empty() &&
      (EqualsIgnoringCase(encoding->front(), "b") ||
       EqualsIgnoringCase(encoding->front(), "BASE64"))) {
    auto bytes = DecodeBase64(value);
    if (!bytes) return {std::nullopt, "its Base64 data is damaged"};
    return {std::move(bytes), {}};
  }
  return {std::nullopt, "it is a link to elsewhere, which is not followed"};
}

// ---------------------------------------------------------------------------
// One vCard

bool IsCardLetterOrDigit(uint8_t byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= 'a' && byte <= 'z') || (byte >= 0x80 && byte <= 0xA5);
}

// Code page 437's small letters that have a capital there.
uint8_t CardCapital(uint8_t byte) {
  if (byte >= 'a' && byte <= 'z') return static_cast<uint8_t>(byte - 'a' + 'A');
  constexpr std::pair<uint8_t, uint8_t> kPairs[] = {{0x87, 0x80}, {0x81, 0x9A}, {0x82, 0x90},
                                                    {0x84, 0x8E}, {0x86, 0x8F}, {0x91, 0x92},
                                                    {0x94, 0x99}, {0xA4, 0xA5}};
  for (const auto& [small, capital] : kPairs) {
    if (byte == small) return capital;
  }
  // Letters such as 0x85 (à) have no capital in code page 437 and stay small, while 0x82 (é)
  // becomes 0x90 (É).
  return byte;
}

// An id from a name: its letters and digits, in capitals, at most 6.
std::string IdFromName(std::string_view name) {
  // Other characters are skipped, not replaced: "O'Brien-Smith" gives "OBRIEN". A name without a
  // letter or digit gives an empty id, which tells Read to try its next source.
  std::string id;
  for (char c : name) {
    const auto byte = static_cast<uint8_t>(c);
    if (IsCardLetterOrDigit(byte) && id.size() < app::kCardIdLength) {
      id += static_cast<char>(CardCapital(byte));
    }
  }
  return id;
}

// Reads one vCard into one card. Helpers that fail put the message in `error_` and return an empty
// result or false, and Read then returns that message.
class VcardReader {
 public:
  // The vCard and the directory are kept by reference and must outlive the reader. The number
  // counts from 1 and is used in warnings.
  VcardReader(const Vcard& vcard, std::size_t number, const std::string& directory)
      : vcard_(vcard), number_(number), directory_(directory) {}

  // Returns the error message, or nullopt on success. Warnings are appended, and after an error
  // `card` may be partly filled.
  std::optional<std::string> Read(VcardCard& card, std::vector<std::string>& warnings);

 private:
  // The value of a text property, unescaped, in UTF-8; nullopt with
  // `error_` set when it cannot be read.
  std::optional<std::string> Text(const VcardProperty& property) {
    // A fault recorded on the property becomes an error when its value is asked for here, not
    // before.
    if (!property.fault.empty()) {
      error_ = "line " + std::to_string(property.line) + ": " + property.fault;
      return std::nullopt;
    }
    std::string text = UnescapeVcardText(property.value);
    std::string ignored;
    // The conversion serves only to check the UTF-8. It uses a throwaway object, so nothing is
    // noted for the warning about replaced characters. Later conversions of values checked here
    // can leave their result unlooked at.
    if (!CardCharacters().Convert(text, ignored)) {
      error_ = "line " + std::to_string(property.line) + ": the value of " + property.name +
               " is not valid UTF-8";
      return std::nullopt;
    }
    return text;
  }
  std::optional<std::vector<std::string>> Parts(const VcardProperty& property, char separator) {
    if (!Text(property)) return std::nullopt;
    return SplitVcardValue(property.value, separator);
  }
  // The lines of every property of that name.
  bool AddLines(std::string_view name, std::vector<std::string>& lines);
  std::string Name() const;
  void Warn(std::vector<std::string>& warnings, const std::string& what) const {
    const std::string name = Name();
    warnings.push_back("vCard " + std::to_string(number_) +
                       (name.empty() ? "" : " \"" + name + "\"") + " (line " +
                       std::to_string(vcard_.line) + "): " + what);
  }

  const Vcard& vcard_;
  std::size_t number_;
  const std::string& directory_;
  std::string error_;
};

// The name for the card, for its id and for warnings: FN unless it is blank, else the parts of N.
// It checks neither faults nor UTF-8, so Read passes FN and N through Text before using the result
// on the card.
std::string VcardReader::Name() const {
  if (const VcardProperty* fn = vcard_.First("FN")) {
    std::string name = UnescapeVcardText(fn->value);
    if (name.find_first_not_of(' ') != std::string::npos) return name;
  }
  if (const VcardProperty* n = vcard_.First("N")) {
    const std::vector<std::string> parts = SplitVcardValue(n->value, ';');
    std::vector<std::string> ordered;
    // N holds family, given, additional, prefix and suffix; this puts them in spoken order.
    // "Family;Given;;Dr.;" becomes "Dr. Given Family", as empty parts are left out. A short N is
    // allowed for by the size check.
    for (std::size_t part : {3, 1, 2, 0, 4}) {
      if (part < parts.size()) ordered.push_back(parts[part]);
    }
    return JoinNonEmpty(ordered, " ");
  }
  return {};
}

bool VcardReader::AddLines(std::string_view name, std::vector<std::string>& lines) {
  for (const VcardProperty& property : vcard_.properties) {
    if (property.name != name) continue;
    // Needed for ORG and ADR too, although they use the raw value below: it is their check for
    // faults and valid UTF-8.
    auto text = Text(property);
    if (!text) return false;
    if (name == "ORG") {
      // Split from the raw value, because after unescaping a semicolon within a part looks like a
      // separator.
      lines.push_back(JoinNonEmpty(SplitVcardValue(property.value, ';'), ", "));
    } else if (name == "ADR") {
      for (std::string& line : AddressLines(property.value))
        lines.push_back(std::move(line));
    } else if (name == "TEL") {
      lines.push_back(PhoneLabel(property) + WithoutScheme(*text, "tel:"));
    } else if (name == "EMAIL") {
      lines.push_back("Email: " + WithoutScheme(*text, "mailto:"));
    } else if (name == "URL") {
      lines.push_back("Web: " + *text);
    } else if (name == "BDAY") {
      lines.push_back("Born: " + Birthday(*text));
    } else {
      for (std::string& line : SplitAtLineFeeds(*text))
        lines.push_back(std::move(line));
    }
  }
  return true;
}

std::optional<std::string> VcardReader::Read(VcardCard& card, std::vector<std::string>& warnings) {
  const VcardProperty* own_id = vcard_.First(kVcardIdProperty);
  // The card's lines in UTF-8, before they are laid out.
  std::vector<std::string> text;
  // A vCard without the id property is foreign: its name goes first and its NOTE last, so notes
  // are the first to be cut when the card is full. With the property, NOTE already holds the
  // card's own lines, name included, so it goes first and FN is not added a second time.
  if (own_id == nullptr) {
    const std::string name = Name();
    if (auto fn = vcard_.First("FN"); fn != nullptr && !Text(*fn)) return error_;
    if (auto n = vcard_.First("N"); n != nullptr && !Text(*n)) return error_;
    if (!name.empty()) text.push_back(name);
  } else if (!AddLines("NOTE", text)) {
    return error_;
  }
  // Done for both kinds, so that a phone number added to an exported vCard by another program
  // reaches the card.
  for (std::string_view name : {"ORG", "ADR", "TEL", "EMAIL", "URL", "BDAY"}) {
    if (!AddLines(name, text)) return error_;
  }
  if (own_id == nullptr && !AddLines("NOTE", text)) return error_;

  CardCharacters characters;
  std::vector<std::string> lines;
  for (const std::string& line : text) {
    std::string bytes;
    characters.Convert(line, bytes);
    // Wrapping must follow the conversion: "é" is two bytes in UTF-8 but one on the card, and "…"
    // becomes three dots.
    AddWrapped(lines, bytes);
  }
  // Empty lines at the end carry nothing.
  while (!lines.empty() && lines.back().empty())
    lines.pop_back();
  // Too many lines cost a warning, not the import; the lines at the end are the ones dropped.
  if (lines.size() > kLineCount) {
    const std::size_t left_out = lines.size() - kLineCount;
    lines.resize(kLineCount);
    Warn(warnings, std::to_string(left_out) + (left_out == 1 ? " line does" : " lines do") +
                       " not fit on the card and " + (left_out == 1 ? "is" : "are") + " left out");
  }

  std::string id;
  if (own_id != nullptr) {
    auto value = Text(*own_id);
    if (!value) return error_;
    characters.Convert(*value, id);
  } else {
    std::string family;
    if (const VcardProperty* n = vcard_.First("N")) {
      characters.Convert(SplitVcardValue(n->value, ';').front(), family);
    }
    std::string name;
    characters.Convert(Name(), name);
    std::string org;
    if (const VcardProperty* o = vcard_.First("ORG"))
      characters.Convert(UnescapeVcardText(o->value), org);
    std::string email;
    if (const VcardProperty* e = vcard_.First("EMAIL")) {
      characters.Convert(WithoutScheme(UnescapeVcardText(e->value), "mailto:"), email);
      email = email.substr(0, email.find('@'));
    }
    // The first source that yields a letter or digit wins: family name, whole name, organisation,
    // then the part of the email address before the @. "Family;Given" in N gives the id "FAMILY".
    for (const std::string* source : {&family, &name, &org, &email}) {
      id = IdFromName(*source);
      if (!id.empty()) break;
    }
    if (id.empty()) Warn(warnings, "it has no name to make an id from; its id is blank");
  }

  std::string picture;
  const VcardProperty* photo = vcard_.First("PHOTO");
  if (const VcardProperty* own_picture = vcard_.First(kVcardPictureProperty)) {
    auto value = Text(*own_picture);
    if (!value) return error_;
    characters.Convert(*value, picture);
  }
  if (photo != nullptr) {
    // A photo that cannot be used only causes a warning, and a picture name read above then stays
    // on the card.
    PhotoBytes data = PhotoData(*photo);
    // The photo of a picture file that is there already leaves the card as it was.
    const std::string existing =
        picture.empty() ? std::string() : CardPicturePath(directory_, Utf8FromCard(picture));
    if (!data.bytes) {
      Warn(warnings, "its photo is left out: " + data.problem);
    } else if (existing.empty() || PictureFileAsPng(existing) != *data.bytes) {
      // Reached when no picture file is named or the photo differs from it. The new GIF travels in
      // `card.picture`, and the old name is cleared so that the record does not go on pointing to
      // the former picture. An empty GIF means the conversion failed.
      CardPhoto made = CardPhotoFromBytes(*data.bytes);
      if (made.gif.empty()) {
        Warn(warnings, "its photo is left out: " + made.problem);
      } else {
        card.picture = std::move(made.gif);
        picture.clear();
      }
    }
  }

  // Must come after the lines, the id and the picture name have been converted, or their replaced
  // characters would be missing from the warning.
  if (std::string report = characters.Report(); !report.empty()) Warn(warnings, report);
  // Going back to UTF-8 from the converted bytes, rather than from the vCard's text, hands on the
  // replacements and line breaks already settled above.
  CardText exchanged{Utf8FromCard(id), Utf8FromCard(picture), {}};
  for (const std::string& line : lines)
    exchanged.lines.push_back(Utf8FromCard(line));
  if (auto error = CardRecordFromText(exchanged, card.record)) {
    return "line " + std::to_string(vcard_.line) + ": " + error->message;
  }
  return std::nullopt;
}

}  // namespace

VcardWriter::VcardWriter(std::string database_directory)
    : directory_(std::move(database_directory)) {}

// Appends one card as a vCard. The UID is made from the id and the lines alone, so an unchanged
// card keeps its UID from one export to the next, while a new picture does not alter it. Changing
// what goes into `uid_name` would give cards exported before a new identity.
void VcardWriter::Append(std::string& out, const app::CardRecord& card) {
  const CardText text = CardTextFromRecord(card);
  const std::string note = JoinCardLines(text.lines);
  std::string name;
  // FN is the first line that is not blank, without its indent; a card with blank lines only falls
  // back on its id.
  for (const std::string& line : text.lines) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos) {
      name = line.substr(start);
      break;
    }
  }
  // For a blank id the search gives npos, which min turns into the length, so substr returns an
  // empty name instead of throwing.
  if (name.empty()) name = text.id.substr(std::min(text.id.find_first_not_of(' '), text.id.size()));
  std::string uid_name = text.id + "\n" + note;
  // Cards with the same id and lines would share a UID. The first keeps the plain name, the second
  // gets "\n1" added and the third "\n2", so among alike cards the order of writing decides.
  const int alike = written_[uid_name]++;
  if (alike > 0) uid_name += "\n" + std::to_string(alike);

  AppendVcardLine(out, "BEGIN:VCARD");
  AppendVcardLine(out, "VERSION:4.0");
  AppendVcardLine(out, "UID:urn:uuid:" + NameBasedUuid(uid_name));
  AppendVcardLine(out, "FN:" + EscapeVcardText(name));
  if (!note.empty()) AppendVcardLine(out, "NOTE:" + EscapeVcardText(note));
  // Written even when the id is blank, because the presence of this property is what makes Read
  // take NOTE as the card's own lines.
  AppendVcardLine(out, std::string(kVcardIdProperty) + ":" + EscapeVcardText(text.id));
  if (!text.picture.empty()) {
    AppendVcardLine(out, std::string(kVcardPictureProperty) + ":" + EscapeVcardText(text.picture));
    const std::string path = CardPicturePath(directory_, text.picture);
    // Read compares an incoming photo with the result of this same function, which lets an
    // unchanged picture keep its file name on the way back. Without a readable file only the name
    // is written.
    if (auto png = path.empty() ? std::nullopt : PictureFileAsPng(path)) {
      AppendVcardLine(out, "PHOTO:data:image/png;base64," + EncodeBase64(*png));
    }
  }
  AppendVcardLine(out, "END:VCARD");
}

// All or nothing: the first error empties `cards` and ends the reading, even if earlier vCards
// were good. Their warnings stay in `warnings`, which is not cleared at the start either.
std::optional<std::string> ReadVcardCards(std::string_view input,
                                          const std::string& database_directory,
                                          std::vector<VcardCard>& cards,
                                          std::vector<std::string>& warnings) {
  cards.clear();
  std::vector<Vcard> vcards;
  if (auto error = ReadVcards(input, vcards)) return error;
  for (std::size_t n = 0; n < vcards.size(); ++n) {
    VcardCard card;
    if (auto error = VcardReader(vcards[n], n + 1, database_directory).Read(card, warnings)) {
      cards.clear();
      return error;
    }
    cards.push_back(std::move(card));
  }
  return std::nullopt;
}

}  // namespace cardora::tools
