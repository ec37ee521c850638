/*
 * Draws text at pixel or column positions, flat or raised, with an optional hot-key underline.
 * DrawTextAt turns a column into a pixel x and passes on to DrawTextXY, while DrawTextRaised
 * places each glyph itself. Every path, drawn or refused, goes through EndText, which clears the
 * hot key and the transparent flag so that they serve one call only.
 */
#include "ui/screen/text_drawing.h"

#include "platform/display.h"
#include "ui/screen/drawing.h"
#include "ui/screen/fonts.h"
#include "ui/screen/screen_state.h"

namespace cardora::ui::screen {
namespace {

using platform::CurrentDisplay;

constexpr int kTransparent = -1;
constexpr int kUnderlineLength = 8;

// Text positions beyond the 16-bit range are no place on the screen.
bool InRange(int value) {
  return value >= -32767 && value <= 32767;
}

struct TextColours {
  int foreground;
  int background;
};

// For example, 0x0E01 gives foreground 1 and background 14.
TextColours SplitColour(int32_t colour) {
  if (colour == -1) {
    return {static_cast<int>(Screen().colour_scheme.TextFore),
            static_cast<int>(Screen().colour_scheme.TextBack)};
  }
  return {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF)};
}

// x of the hot-key character, or false when the text has no such character.
bool HotKeyLeft(int x, std::size_t length, int16_t hot_key, int& left) {
  // Hot key 3 at x 40 with cells 8 wide gives 40 + 2 * 8 = 56.
  if (hot_key <= 0 || static_cast<std::size_t>(hot_key) > length) return false;
  left = x + (hot_key - 1) * Screen().screen_info.CharWidth;
  return true;
}

void HorizontalLine(int left, int y, int colour) {
  // Both ends are drawn, hence the - 1.
  CurrentDisplay().Graphics().Line(left, y, left + kUnderlineLength - 1, y, colour);
}

// The one-shot parts of every text call.
void EndText(int16_t& hot_key) {
  // Called last, because DrawTextXY still needs both values while it draws.
  hot_key = 0;
  Screen().draw_state.TextTransparent = 0;
}

}  // namespace

int16_t DrawTextXY(int x, int y, std::string_view text, int16_t& hotKey, int32_t colour) {
  if (InRange(x) && InRange(y)) {
    PointerHiddenWhileDrawing pointer;
    platform::GraphicsScreen& graphics = CurrentDisplay().Graphics();
    const TextColours colours = SplitColour(colour);
    const int background =
        Screen().draw_state.TextTransparent != 0 ? kTransparent : colours.background;
    graphics.DrawText(x, y, text, CurrentFont(), colours.foreground, background);
    int left = 0;
    if (HotKeyLeft(x, text.size(), hotKey, left)) {
      // Drawn after the text, since the text's background would cover a line inside the cell.
      HorizontalLine(left, y + Screen().screen_info.UnderlineRow, colours.foreground);
    }
  }
  EndText(hotKey);
  return 0;
}

int16_t DrawTextAt(int column, int y, std::string_view text, int16_t& hotKey, int32_t colour) {
  // Column 75 takes five characters (75 + 5 = 80) but not six; the 64-bit sum cannot overflow for
  // a huge column.
  if (column < 1 || static_cast<int64_t>(column) + static_cast<int64_t>(text.size()) > 80) {
    EndText(hotKey);
    return kTextOutsideColumns;
  }
  return DrawTextXY((column - 1) * 8, y, text, hotKey, colour);
}

int16_t DrawTextRaised(int x, int y, std::string_view text, int16_t& hotKey, int32_t colours) {
  // The length limit keeps the cell position inside an int: even 32767 characters of 32767 pixels
  // each come to about half of its range.
  if (InRange(x) && InRange(y) && text.size() <= 32767) {
    int first = static_cast<int>(Screen().named_colours.Black);
    int second = static_cast<int>(Screen().named_colours.White);
    if (colours != -1) {
      first = static_cast<int>(colours & 0xFF);
      second = static_cast<int>((colours >> 8) & 0xFF);
    }
    PointerHiddenWhileDrawing pointer;
    platform::GraphicsScreen& graphics = CurrentDisplay().Graphics();
    const platform::FontTable& font = CurrentFont();
    int cell = x;
    for (const char character : text) {
      const auto code = static_cast<uint8_t>(character);
      graphics.DrawGlyph(cell, y, code, font, second, kTransparent);
      // The first colour goes on top of the second. Its last column falls in the next cell, where
      // the next character may paint over it.
      graphics.DrawGlyph(cell + 1, y + 1, code, font, first, kTransparent);
      cell += Screen().screen_info.CharWidth;
    }
    int left = 0;
    if (HotKeyLeft(x, text.size(), hotKey, left)) {
      HorizontalLine(left, y + Screen().screen_info.UnderlineRow + 1, first);
      HorizontalLine(left + 1, y + Screen().screen_info.UnderlineRow + 2, second);
    }
  }
  EndText(hotKey);
  return 0;
}

}  // namespace cardora::ui::screen
