// Cards as vCards and vCards as cards.
//
// A card is written as one vCard 4.0: FN from its first line that is not
// blank (the id when there is none), NOTE with all its lines, its id and
// picture name in properties of this program (X-CARDORA-ID,
// X-CARDORA-PICTURE), its picture file as PHOTO (PNG data, left out when the
// file cannot be read) and a UID made from its id and text.
//
// A vCard is read into a card's 21 lines of 25 characters: the name (FN, or
// N), ORG, ADR, TEL, EMAIL, URL, BDAY and NOTE, each wrapped at word
// boundaries; what does not fit is cut with a warning. The id is the card's
// own (X-CARDORA-ID) or made from the name: its letters and digits in upper
// case, 6 at most. A vCard this program wrote gives back its card: its NOTE
// holds the lines as they were. Characters that code page 437 lacks are
// stored as the nearest it has (a letter without its accent) or "?", with a
// warning for the card naming each of them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/card_definition.h"

namespace cardora::tools {

inline constexpr std::string_view kVcardIdProperty = "X-CARDORA-ID";
inline constexpr std::string_view kVcardPictureProperty = "X-CARDORA-PICTURE";

class VcardWriter {
 public:
  // Pictures are looked for as the card program, run in the database's
  // directory, finds them.
  explicit VcardWriter(std::string database_directory);

  // Appends the card as one vCard. Cards that are alike in id and text get
  // different UIDs in the order they are written.
  void Append(std::string& out, const app::CardRecord& card);

 private:
  std::string directory_;
  std::map<std::string, int> written_;  // cards written so far by UID name
};

struct VcardCard {
  app::CardRecord record{};
  // A picture to store beside the database for the card (a GIF), whose name
  // the card gets when it is stored; empty when the card names its picture
  // already or has none.
  std::vector<uint8_t> picture;
};

// Reads every vCard of the input as a card. A fault of the input is returned
// as "line N: reason" and leaves `cards` empty; warnings, one line for each
// vCard and matter ("vCard 3 "Jo Smith" (line 17): ..."), are added to
// `warnings`. A vCard's picture name is kept (without a picture to store)
// when it names a file beside the database that holds the vCard's photo.
std::optional<std::string> ReadVcardCards(std::string_view input,
                                          const std::string& database_directory,
                                          std::vector<VcardCard>& cards,
                                          std::vector<std::string>& warnings);

}  // namespace cardora::tools
