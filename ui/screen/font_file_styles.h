// The project's own font file: four glyph tables made from the built-in sets
// in the layout FontFileLoad reads (fonts.h):
//   font 5: a bold 8x8        font 6: a slanted 8x8
//   font 2: a bold 8x14       font 3: a slanted 8x14
// Bold thickens every stroke by one pixel to the right; slanted shifts the
// upper rows of a glyph to the right. Box-drawing and block characters
// (176-223) keep their shapes in the slanted sets so that frames still join.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/builtin_fonts.h"

namespace cardora::ui::screen {

// One glyph table of 256 x height bytes in the given style.
std::vector<uint8_t> BoldGlyphs(const platform::FontTable& source);
std::vector<uint8_t> SlantedGlyphs(const platform::FontTable& source);

// The whole font file (kFontFileSize bytes).
std::vector<uint8_t> BuildFontFile();

}  // namespace cardora::ui::screen
