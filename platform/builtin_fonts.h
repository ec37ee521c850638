// The built-in 8x8, 8x14 and 8x16 character sets of the display.
//
// Each is a table of 256 glyphs in code page 437 order, 8 pixels wide. A glyph
// is its rows, top first, one byte per row, the most significant bit the
// leftmost pixel; character c begins at byte c x height. The tables are made at
// build time from the console fonts of the machine (nothing is committed), so
// they are always present once the program links.
#pragma once

#include <cstdint>

namespace cardora::platform {

// A glyph table: 256 glyphs of `height` bytes each (height 8, 14 or 16; a table
// loaded from a font file uses the same shape).
struct FontTable {
  const uint8_t* glyphs = nullptr;  // 256 x height bytes
  int height = 0;

  bool valid() const { return glyphs != nullptr && height > 0; }
  // The rows of character code c (height bytes).
  const uint8_t* Glyph(uint8_t code) const { return glyphs + static_cast<int>(code) * height; }
};

inline constexpr int kGlyphCount = 256;

// The three built-in sets.
FontTable BuiltinFont8x8();
FontTable BuiltinFont8x14();
FontTable BuiltinFont8x16();

}  // namespace cardora::platform
