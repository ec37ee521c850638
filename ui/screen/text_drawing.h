// Text in the selected font (fonts.h).
//
// Colours: -1 is Screen().colour_scheme.TextFore on Screen().colour_scheme.TextBack; otherwise
// colour mod 256 is the foreground and colour / 256 the background. With
// Screen().draw_state.TextTransparent -1 only the glyph pixels are drawn. hotKey > 0
// underlines that character (1-based) with a line of 8 pixels at
// y + UnderlineRow in the foreground colour. After every text call hotKey is 0
// in the caller's variable and TextTransparent is 0. Text is code page 437
// bytes. The pointer is hidden while the text is drawn (drawing.h).
#pragma once

#include <cstdint>
#include <string_view>

namespace cardora::ui::screen {

// What DrawTextAt returns for a text that does not fit in columns 1..79.
inline constexpr int16_t kTextOutsideColumns = 50;

// Text with its top-left corner at pixel (x, y). Returns 0.
int16_t DrawTextXY(int x, int y, std::string_view text, int16_t& hotKey, int32_t colour);

// Text from text column `column` (1..80, x = (column - 1) x 8) at pixel row y.
// Returns 50 and draws nothing when column < 1 or column + length > 80.
int16_t DrawTextAt(int column, int y, std::string_view text, int16_t& hotKey, int32_t colour);

// Raised text: each character drawn transparent in the second colour at (x, y)
// and then in the first colour at (x + 1, y + 1). colours -1: first Black,
// second White (named colours); else first = colours mod 256, second =
// colours / 256. A hot key gets a line at y + UnderlineRow + 1 in the first
// colour and one at x + 1, y + UnderlineRow + 2 in the second. Returns 0.
int16_t DrawTextRaised(int x, int y, std::string_view text, int16_t& hotKey, int32_t colours);

// The same for a constant hot key.
inline int16_t DrawTextXY(int x, int y, std::string_view text, int16_t&& hotKey, int32_t colour) {
  return DrawTextXY(x, y, text, hotKey, colour);
}
inline int16_t DrawTextAt(int column, int y, std::string_view text, int16_t&& hotKey,
                          int32_t colour) {
  return DrawTextAt(column, y, text, hotKey, colour);
}
inline int16_t DrawTextRaised(int x, int y, std::string_view text, int16_t&& hotKey,
                              int32_t colours) {
  return DrawTextRaised(x, y, text, hotKey, colours);
}

}  // namespace cardora::ui::screen
