// GIF pictures of the system's own colours: colour numbers written with a
// 16-entry palette as the GIF's table, so that the screen, finding the table
// to be its palette, draws each value as that colour number.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/graphics.h"

namespace cardora::ui::screen {

// A GIF of width x height colour numbers 0-15 (row by row, top row first)
// whose table is the palette's 16 colours as shown (8-bit components). The
// same pixels always give the same bytes. Empty when the sizes do not match
// the pixels, a value is above 15 or giflib fails.
std::vector<uint8_t> EncodePaletteGif(std::span<const uint8_t> colours, int32_t width,
                                      int32_t height, const platform::Palette& palette);

}  // namespace cardora::ui::screen
