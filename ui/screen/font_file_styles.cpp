/*
 * Derives the bold and slanted glyph tables from the built-in fonts by shifting row bytes, then
 * lays them out as one font file image. A glyph row is one byte with the high bit leftmost, so a
 * right shift moves ink to the right, and bits pushed past the low end are lost.
 */
#include "ui/screen/font_file_styles.h"

#include "ui/screen/fonts.h"

namespace cardora::ui::screen {
namespace {

bool IsBoxOrBlock(int code) {
  return code >= 176 && code <= 223;
}

}  // namespace

std::vector<uint8_t> BoldGlyphs(const platform::FontTable& source) {
  std::vector<uint8_t> glyphs(static_cast<std::size_t>(platform::kGlyphCount) * source.height);
  for (int code = 0; code < platform::kGlyphCount; ++code) {
    const uint8_t* rows = source.Glyph(static_cast<uint8_t>(code));
    for (int row = 0; row < source.height; ++row) {
      // Ink that already reaches the right edge stays as it is there.
      glyphs[static_cast<std::size_t>(code) * source.height + row] =
          static_cast<uint8_t>(rows[row] | (rows[row] >> 1));
    }
  }
  return glyphs;
}

std::vector<uint8_t> SlantedGlyphs(const platform::FontTable& source) {
  std::vector<uint8_t> glyphs(static_cast<std::size_t>(platform::kGlyphCount) * source.height);
  // Rows above the lower half lean right: one pixel per quarter of the cell
  // above the middle (one step for 8 rows, two for 14).
  const int steps = source.height >= 14 ? 2 : 1;
  const int middle = source.height / 2;
  for (int code = 0; code < platform::kGlyphCount; ++code) {
    const uint8_t* rows = source.Glyph(static_cast<uint8_t>(code));
    for (int row = 0; row < source.height; ++row) {
      int shift = 0;
      // For 14 rows the middle is 7 and steps is 2: rows 0 to 3 shift by 2, rows 4 to 6 by 1, the
      // rest by 0. For 8 rows, rows 0 to 3 shift by 1.
      if (!IsBoxOrBlock(code) && row < middle) {
        shift = steps - (row * steps) / middle;
      }
      glyphs[static_cast<std::size_t>(code) * source.height + row] =
          static_cast<uint8_t>(rows[row] >> shift);
    }
  }
  return glyphs;
}

std::vector<uint8_t> BuildFontFile() {
  std::vector<uint8_t> file(kFontFileSize, 0);
  const auto put = [&file](std::size_t offset, const std::vector<uint8_t>& table) {
    for (std::size_t i = 0; i < table.size() && offset + i < file.size(); ++i) {
      file[offset + i] = table[i];
    }
  };
  // The tables take 256 x 8 = 2048 or 256 x 14 = 3584 bytes, so they adjoin without overlap and
  // the last ends at 7680 + 3584 = 11264, the file size.
  put(kFontFileFirst8x8, BoldGlyphs(platform::BuiltinFont8x8()));
  put(kFontFileSecond8x8, SlantedGlyphs(platform::BuiltinFont8x8()));
  put(kFontFileFirst8x14, BoldGlyphs(platform::BuiltinFont8x14()));
  put(kFontFileSecond8x14, SlantedGlyphs(platform::BuiltinFont8x14()));
  return file;
}

}  // namespace cardora::ui::screen
