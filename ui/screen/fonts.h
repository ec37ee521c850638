// The seven fonts of the toolkit and the font file "QXSYS.FNT".
//
//   FontNo  glyphs                                    CharHeight  UnderlineRow
//   0       640x480: built-in 8x16; 640x350: as 1     16 (14)     13 (12)
//   1       built-in 8x14                             14          12
//   2       font file, 8x14 set at byte 4096          14          12
//   3       font file, 8x14 set at byte 7680          14          12
//   4       built-in 8x8                              8           8
//   5       font file, 8x8 set at byte 0              8           8
//   6       font file, 8x8 set at byte 2048           8           8
//
// Any other number selects font 0. Without a loaded font file, fonts 2 and 3
// fall back to font 1 and fonts 5 and 6 to font 4, and ScreenInfo.FontNo
// reports the fall-back. CharWidth is always 8. What the fonts keep between
// calls is Screen().fonts (screen_state.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/builtin_fonts.h"

namespace cardora::ui::screen {

// Layout of the font file: four glyph tables one after the other, each glyph
// its rows top first, one byte per row, the high bit the leftmost pixel.
inline constexpr char kFontFileName[] = "QXSYS.FNT";
inline constexpr std::size_t kFontFileSize = 11264;
inline constexpr std::size_t kFontFileFirst8x8 = 0;       // font 5
inline constexpr std::size_t kFontFileSecond8x8 = 2048;   // font 6
inline constexpr std::size_t kFontFileFirst8x14 = 4096;   // font 2
inline constexpr std::size_t kFontFileSecond8x14 = 7680;  // font 3

// What FontFileLoad returns.
inline constexpr int16_t kFontFileLoaded = 13;
inline constexpr int16_t kFontFileNotLoaded = 0;

// The font file as loaded and the glyphs the text calls use.
struct FontMemory {
  std::array<uint8_t, kFontFileSize> file{};
  bool file_loaded = false;
  int16_t requested = 0;  // the number last asked of FontSelect
  // The glyphs of the text calls: the file's table at file_offset when
  // from_file, else the built-in set of `height` rows.
  bool from_file = false;
  std::size_t file_offset = 0;
  int height = 16;

  friend bool operator==(const FontMemory&, const FontMemory&) = default;
};

// Selects font n (table above): sets FontNo, CharHeight, UnderlineRow and
// CharWidth of the ScreenInfo and makes the font's glyphs those of the text
// calls. The 640x350 choice for font 0 follows ScreenInfo.ScreenMode.
int16_t FontSelect(int16_t n);

// Loads "QXSYS.FNT" from `directory` ("/" is put between them when the
// directory does not end in one; an empty directory is the current one). The
// name is matched without regard to letter case when the exact name is
// missing; when the directory has no such file, the program's data directory
// is looked in. Returns 13 when a file was loaded. A file that cannot be read
// or is not exactly 11264 bytes long is not used: 0, and the fonts stay as
// they were. The current font is selected again, so that a font 2, 3, 5 or 6
// chosen before the load takes its glyphs from the file.
int16_t FontFileLoad(const std::string& directory);

// A font file is loaded.
bool FontFileIsLoaded();

// The glyphs of the selected font.
platform::FontTable CurrentFont();

}  // namespace cardora::ui::screen
