// Makes the system's own icons and pictures from their pixel art: every
// picture of the art files named on the command line is written into the
// output directory, as an icon of the toolkit's own format (".icn"), as a
// 16-colour GIF in the order of the standard palette (".gif"), or as the
// program's desktop icon in the sizes of the icon theme (".png").
//
//   cardora_icon_generator OUTPUT_DIRECTORY ART_FILE...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "ui/screen/gif_writer.h"
#include "ui/screen/palette_dithering.h"
#include "ui/screen/png_codec.h"
#include "ui/screen/rgba_image.h"

namespace {

namespace platform = cardora::platform;
namespace screen = cardora::ui::screen;

// Art characters by colour number (see the art files' legend).
constexpr std::string_view kColourCharacters = "krgybmc.xRGYBMCW";
// A transparent pixel, which only desktop icons have.
constexpr char kTransparentCharacter = '-';
constexpr uint8_t kTransparent = 0xFF;

struct Art {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> colours;  // row by row, top first
};

bool Fail(const std::string& message) {
  std::fprintf(stderr, "cardora_icon_generator: %s\n", message.c_str());
  return false;
}

bool ReadArt(const std::string& path, std::vector<Art>& pictures) {
  std::ifstream in(path);
  if (!in) return Fail("cannot read " + path);
  std::string line;
  int number = 0;
  Art* current = nullptr;
  while (std::getline(in, line)) {
    ++number;
    std::string where = path + ":" + std::to_string(number) + ": ";
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (current == nullptr) {
      if (line.empty() || line[0] == '#') continue;
      if (line.rfind("picture ", 0) != 0) return Fail(where + "expected \"picture NAME\"");
      pictures.emplace_back();
      current = &pictures.back();
      current->name = line.substr(8);
      continue;
    }
    if (line == "end") {
      if (current->height == 0) return Fail(where + "a picture without rows");
      current = nullptr;
      continue;
    }
    if (current->width == 0) current->width = static_cast<int>(line.size());
    if (static_cast<int>(line.size()) != current->width || line.empty()) {
      return Fail(where + "rows of " + current->name + " differ in length");
    }
    for (char c : line) {
      if (c == kTransparentCharacter) {
        current->colours.push_back(kTransparent);
        continue;
      }
      size_t colour = kColourCharacters.find(c);
      if (colour == std::string_view::npos) {
        return Fail(where + "'" + std::string(1, c) + "' is not a colour");
      }
      current->colours.push_back(static_cast<uint8_t>(colour));
    }
    ++current->height;
  }
  if (current != nullptr) return Fail(path + ": " + current->name + " has no \"end\"");
  return true;
}

bool WriteBytes(const std::vector<uint8_t>& bytes, const std::string& path) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return !bytes.empty() && file.good() ? true : Fail("cannot write " + path);
}

void PutWord(std::vector<uint8_t>& out, size_t at, int value) {
  out[at] = static_cast<uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// Own icon format: a 32-byte header ("qxIH", version 100, kind, width,
// height, length in words), then the block image: width, height, and per row
// the bytes of colour planes 0 to 3.
bool WriteOwnIcon(const Art& art, const std::string& path) {
  size_t planeRow = (static_cast<size_t>(art.width) + 7) / 8;
  size_t imageBytes = 4 + static_cast<size_t>(art.height) * 4 * planeRow;
  size_t words = (imageBytes + 1) / 2;
  if (art.width > 0xFFFF || art.height > 0xFFFF || words > 0xFFFF) {
    return Fail(art.name + " is too large for an icon");
  }
  std::vector<uint8_t> out(32 + 2 * words, 0);
  out[0] = 'q';
  out[1] = 'x';
  out[2] = 'I';
  out[3] = 'H';
  PutWord(out, 4, 100);
  PutWord(out, 6, 0);  // kind
  PutWord(out, 10, art.width);
  PutWord(out, 12, art.height);
  PutWord(out, 14, static_cast<int>(words));
  PutWord(out, 32, art.width);
  PutWord(out, 34, art.height);
  for (int y = 0; y < art.height; ++y) {
    size_t row = 36 + static_cast<size_t>(y) * 4 * planeRow;
    for (int x = 0; x < art.width; ++x) {
      uint8_t colour = art.colours[static_cast<size_t>(y) * art.width + x];
      for (size_t plane = 0; plane < 4; ++plane) {
        if ((colour >> plane) & 1) {
          out[row + plane * planeRow + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
      }
    }
  }
  return WriteBytes(out, path);
}

bool WriteGif(const Art& art, const std::string& path) {
  return WriteBytes(screen::EncodePaletteGif(art.colours, art.width, art.height,
                                             screen::StandardPaletteEntries()),
                    path);
}

// The sizes of the desktop's icon theme the program's icon is made in.
constexpr int kThemeSizes[] = {16, 24, 32, 48, 64, 128, 256};

// A desktop icon: PNG files NAME in icons/hicolor/SIZExSIZE/apps/ below the
// output directory, the art resized to each of the theme's sizes.
bool WriteThemeIcons(const Art& art, const std::string& directory) {
  const platform::Palette palette = screen::StandardPaletteEntries();
  screen::RgbaImage image{art.width, art.height, {}};
  for (uint8_t colour : art.colours) {
    if (colour == kTransparent) {
      image.rgba.insert(image.rgba.end(), {0, 0, 0, 0});
      continue;
    }
    const screen::PictureRgb shown = screen::ShownColour(palette[colour]);
    image.rgba.insert(image.rgba.end(), {shown.red, shown.green, shown.blue, 255});
  }
  for (int size : kThemeSizes) {
    const std::string theme =
        directory + "icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/";
    std::error_code error;
    std::filesystem::create_directories(theme, error);
    if (error) return Fail("cannot make " + theme);
    if (!WriteBytes(screen::EncodePng(screen::ResizeImage(image, size, size)), theme + art.name)) {
      return false;
    }
  }
  return true;
}

bool EndsWithNoCase(const std::string& name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  for (size_t n = 0; n < ending.size(); ++n) {
    char a = name[name.size() - ending.size() + n];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != ending[n]) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: cardora_icon_generator OUTPUT_DIRECTORY ART_FILE...\n");
    return 2;
  }
  std::string directory = argv[1];
  if (directory.back() != '/') directory += '/';
  std::vector<Art> pictures;
  for (int n = 2; n < argc; ++n) {
    if (!ReadArt(argv[n], pictures)) return 1;
  }
  for (const Art& art : pictures) {
    std::string path = directory + art.name;
    bool written = false;
    const bool transparent =
        std::find(art.colours.begin(), art.colours.end(), kTransparent) != art.colours.end();
    if (transparent && !EndsWithNoCase(art.name, ".png")) {
      written = Fail(art.name + ": only desktop icons have transparent pixels");
    } else if (EndsWithNoCase(art.name, ".icn")) {
      written = WriteOwnIcon(art, path);
    } else if (EndsWithNoCase(art.name, ".gif")) {
      written = WriteGif(art, path);
    } else if (EndsWithNoCase(art.name, ".png")) {
      written = WriteThemeIcons(art, directory);
    } else {
      written = Fail(art.name + ": no format for this name");
    }
    if (!written) return 1;
  }
  return 0;
}
