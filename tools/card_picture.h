// A card's picture as the contacts world exchanges it: the card's picture
// file, read by the system's own readers, as a PNG in its own colours; and a
// photo from an address book (JPEG, PNG or GIF) made into a picture for the
// card's picture box, stored beside the database under a name made from the
// card's id.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cardora::tools {

// The card screen's picture box, and the colour of the card window behind it
// (light grey), which a photo's transparent parts show.
inline constexpr int32_t kCardPictureWidth = 150;
inline constexpr int32_t kCardPictureHeight = 180;
inline constexpr uint8_t kCardPictureBackground = 7;

// The file a card's picture name leads to, as the card program, run in the
// database's directory, finds it: the name (taken from that directory unless
// it is absolute), else the one entry there that differs from it only in the
// case of letters. Empty when there is none.
std::string CardPicturePath(const std::string& database_directory, const std::string& name);

// The picture file (GIF, BMP, PCX or an icon, told by its first bytes as the
// card program tells them) as a PNG in its own colours, the same file always
// giving the same bytes; nullopt when it cannot be read or shows nothing.
std::optional<std::vector<uint8_t>> PictureFileAsPng(const std::string& path);

struct CardPhoto {
  std::vector<uint8_t> gif;  // the card's picture; empty when the photo cannot be used
  std::string problem;       // why not
};

// A photo (JPEG, PNG or GIF, told by its first bytes) made into the card's
// picture: made to fit the picture box with its proportions kept (never
// enlarged), laid over the card window's colour, dithered to the standard
// palette and written as a GIF whose table is that palette.
CardPhoto CardPhotoFromBytes(std::span<const uint8_t> photo);

// The name a card's picture file is stored under: the id's letters and
// digits (other characters as "_", "CARD" for an id without any) and
// ".gif", the n-th try adding "-n" before ".gif".
std::string PictureFileName(std::string_view id, int attempt);

// Stores a card's picture beside the database: under PictureFileName of the
// first attempt whose name no entry of the directory has in any case of
// letters, made new (never over an existing file). A file of that exact name
// that holds exactly these bytes already is taken as the picture and left as
// it is. Sets `name` and whether a file was made (`created`); returns the
// reason when none can be.
std::optional<std::string> StoreCardPicture(const std::string& database_directory,
                                            std::string_view id, std::span<const uint8_t> gif,
                                            std::string& name, bool& created);

}  // namespace cardora::tools
