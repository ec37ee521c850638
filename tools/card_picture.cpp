/*
 * Moves pictures between card files and the outside in both directions. Outward, a name from a
 * card is resolved to a file, whose bytes go to the decoder their first bytes call for and come
 * back as a PNG. Inward, the bytes of a photo are decoded, shrunk, laid over a background and
 * dithered into a palette GIF, which is then stored under the first usable name derived from the
 * card's id. The functions share no state: each hands its result on by return value or output
 * parameter, and the caller chains them.
 */
#include "tools/card_picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/host/ascii_text.h"
#include "platform/host/host_files.h"
#include "ui/screen/bmp_reader.h"
#include "ui/screen/gif_reader.h"
#include "ui/screen/gif_writer.h"
#include "ui/screen/icon_reader.h"
#include "ui/screen/jpeg_reader.h"
#include "ui/screen/palette_dithering.h"
#include "ui/screen/pcx_reader.h"
#include "ui/screen/png_codec.h"
#include "ui/screen/rgba_image.h"

namespace cardora::tools {
namespace {

namespace screen = ui::screen;

// Picture files beyond this are not read (the card program does not show them).
constexpr std::uintmax_t kPictureFileLimit = 64 * 1024 * 1024;
// A picture handed on in its own colours is kept up to this size; a larger
// one is cut at the right and the bottom, as the card's box cuts it.
constexpr screen::PictureLimits kExportLimits{2048, 2048};
// Names tried before giving up.
constexpr int kNameAttempts = 1000;

std::optional<std::vector<uint8_t>> ReadFile(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  // The size is checked before anything is read, so an oversized file costs no memory. The
  // error_code form turns a missing file into nullopt instead of an exception.
  if (error || size > kPictureFileLimit) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  // The extra parentheses around the first iterator keep this from being parsed as the declaration
  // of a function.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
  if (file.bad()) return std::nullopt;
  return bytes;
}

// An icon that fails to decode becomes a picture whose status PictureFileAsPng refuses, so icons
// need no error path of their own.
screen::DecodedPicture Unusable() {
  screen::DecodedPicture picture;
  picture.status = screen::kPictureUnsupported;
  return picture;
}

// The picture decoded by the reader the card program would use for it.
screen::DecodedPicture DecodeCardPicture(std::span<const uint8_t> bytes) {
  if (screen::IsOwnIcon(bytes)) {
    screen::OwnIcon icon = screen::DecodeOwnIcon(bytes);
    if (icon.status != screen::kIconOk) return Unusable();
    return screen::BlockImageToPicture(icon.image);
  }
  if (screen::IsWindowsIcon(bytes)) {
    screen::WindowsIcon icon = screen::DecodeWindowsIcon(bytes);
    if (icon.status != screen::kIconOk) return Unusable();
    // The move is needed because returning a member of a local object would otherwise copy its
    // pixels.
    return std::move(icon.picture);
  }
  // The size test must come first, as memcmp would read past the end of a shorter file.
  if (bytes.size() >= 3 && std::memcmp(bytes.data(), "GIF", 3) == 0) {
    return screen::DecodeGif(bytes, kExportLimits);
  }
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
    return screen::DecodeBmp(bytes, kExportLimits);
  }
  // PCX is the fallback and not a recognised kind: bytes that match no test above end here, and
  // the status from this reader decides whether they are a picture.
  return screen::DecodePcx(bytes, kExportLimits);
}

// Plain ASCII ranges do not depend on the locale and are false for bytes from 0x80 up. Neither "/"
// nor "." passes, so an id cannot name another directory.
bool IsIdCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// Whether an entry of the directory has the name in any case of letters;
// `exact` is set when one has it as it is.
bool NameTaken(const std::string& directory, const std::string& name, bool& exact) {
  exact = false;
  bool taken = false;
  std::error_code error;
  // The scan goes on after a match, since "smith.GIF" may be listed before an exact "SMITH.gif"
  // and both answers are wanted. A directory that cannot be opened yields no entries, so the name
  // counts as free and the open in StoreCardPicture settles it.
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    const std::string entry_name = entry.path().filename().string();
    if (entry_name == name) exact = true;
    if (platform::host::EqualsIgnoringCase(entry_name, name)) taken = true;
  }
  return taken;
}

// A single write may take only part of the bytes, so the rest is offered again until none is left.
// An interrupted call is repeated; on other failures errno is left for the caller's message.
bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes = bytes.subspan(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

std::string CardPicturePath(const std::string& database_directory, const std::string& name) {
  // Without this an empty name would lead to the database directory itself.
  if (name.empty()) return {};
  const std::string path = name.front() == '/' ? name : database_directory + "/" + name;
  std::string found = platform::host::HostFindCaseBlind(path);
  if (found.empty() ||
      platform::host::HostEntryKindOf(found) != platform::host::HostEntryKind::kFile) {
    return {};
  }
  return found;
}

std::optional<std::vector<uint8_t>> PictureFileAsPng(const std::string& path) {
  auto bytes = ReadFile(path);
  if (!bytes) return std::nullopt;
  const screen::DecodedPicture picture = DecodeCardPicture(*bytes);
  // Damaged data is accepted as long as some pixels were decoded, so a truncated picture still
  // goes out with what it shows.
  if ((picture.status != screen::kPictureOk && picture.status != screen::kPictureDamagedData) ||
      !picture.HasPixels()) {
    return std::nullopt;
  }
  std::vector<uint8_t> png =
      screen::EncodePng(screen::RgbaFromPicture(picture, screen::StandardPaletteEntries()));
  if (png.empty()) return std::nullopt;
  return png;
}

CardPhoto CardPhotoFromBytes(std::span<const uint8_t> photo) {
  screen::RgbaImage image;
  int16_t status = screen::kPictureNotThisKind;
  const platform::Palette palette = screen::StandardPaletteEntries();
  if (screen::IsJpeg(photo)) {
    status = screen::DecodeJpeg(photo, kCardPictureWidth, kCardPictureHeight, image);
  } else if (screen::IsPng(photo)) {
    status = screen::DecodePng(photo, image);
  } else if (photo.size() >= 3 && std::memcmp(photo.data(), "GIF", 3) == 0) {
    // The whole first image is needed to shrink it.
    const screen::DecodedPicture gif =
        screen::DecodeGif(photo, {screen::kPictureMaxDimension, screen::kPictureMaxDimension});
    status = gif.status == screen::kPictureDamagedData && gif.HasPixels()
                 ? static_cast<int16_t>(screen::kPictureOk)
                 : gif.status;
    // The product is taken in 64 bits: 65535 by 65535 is 4294836225, more than an int32_t holds.
    if (status == screen::kPictureOk &&
        static_cast<int64_t>(gif.keptWidth) * gif.keptHeight > screen::kPhotoMaxPixels) {
      status = screen::kPictureBadSize;
    }
    if (status == screen::kPictureOk) image = screen::RgbaFromPicture(gif, palette);
  } else {
    return {{}, "it is not a JPEG, PNG or GIF picture"};
  }
  if (status == screen::kPictureBadSize) return {{}, "it has too many pixels"};
  if (status != screen::kPictureOk || !image.HasPixels()) return {{}, "it cannot be decoded"};
  // A photo of 600 by 100 is limited by its width, 150 / 600, and becomes 150 by 25; one of 40 by
  // 30 already fits and keeps its size.
  const screen::ImageSize size =
      screen::FitWithin(image.width, image.height, kCardPictureWidth, kCardPictureHeight);
  const screen::RgbaImage fitted = screen::ResizeImage(image, size.width, size.height);
  // Transparency has to be resolved before dithering, which works on plain colours. The background
  // is itself a palette entry, so fully transparent areas can be matched exactly.
  const std::vector<screen::PictureRgb> pixels =
      screen::LayOver(fitted, screen::ShownColour(palette[kCardPictureBackground]));
  const std::vector<uint8_t> colours =
      screen::DitherToPalette({fitted.width, fitted.height, pixels, {}}, palette);
  CardPhoto result{screen::EncodePaletteGif(colours, fitted.width, fitted.height, palette), {}};
  if (result.gif.empty()) result.problem = "it cannot be written as a GIF";
  return result;
}

std::string PictureFileName(std::string_view id, int attempt) {
  std::string base;
  for (char c : id) {
    if (c == ' ') continue;
    base += IsIdCharacter(c) ? c : '_';
  }
  // This also catches an empty base. The id "//" first becomes "__", then "CARD", and with attempt
  // 2 "CARD-2.gif".
  if (base.find_first_not_of('_') == std::string::npos) base = "CARD";
  if (attempt > 1) base += "-" + std::to_string(attempt);
  return base + ".gif";
}

// Different ids can give one name ("A B" and "AB" both give "AB.gif"), so the attempts are
// numbered until a name is free or already holds this picture.
std::optional<std::string> StoreCardPicture(const std::string& database_directory,
                                            std::string_view id, std::span<const uint8_t> gif,
                                            std::string& name, bool& created) {
  created = false;
  for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
    name = PictureFileName(id, attempt);
    const std::string path = database_directory + "/" + name;
    bool exact = false;
    if (NameTaken(database_directory, name, exact)) {
      if (exact) {
        auto existing = ReadFile(path);
        // The form with four iterators compares the lengths too, so a file that merely begins with
        // these bytes is not taken for the picture.
        if (existing && std::equal(existing->begin(), existing->end(), gif.begin(), gif.end())) {
          return std::nullopt;
        }
      }
      continue;
    }
    // O_EXCL closes the gap between the scan and the creation: if the name has appeared meanwhile,
    // the open fails with EEXIST and the next number is tried.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return path + ": cannot be made: " + std::strerror(errno);
    }
    const bool written = WriteAll(fd, gif);
    // Kept because close may change errno before the message for a failed write is built.
    const int saved_errno = errno;
    // The close stands first in the condition so that the descriptor is released even after a
    // failed write. Its own failure counts as well, since some file systems report write errors
    // only then.
    if (::close(fd) != 0 || !written) {
      ::unlink(path.c_str());
      return path + ": cannot be written: " + std::strerror(written ? errno : saved_errno);
    }
    created = true;
    return std::nullopt;
  }
  return "no free name for the picture of card \"" + std::string(id) + "\" in " +
         database_directory;
}

}  // namespace cardora::tools
