/*
 * Keeps the text as two parallel arrays, characters and attributes, and gives it out as colour
 * numbers for a frame, as glyphs on the graphics screen or as UTF-8. Print stores each character
 * in its cell before drawing it, because DrawCellOnGraphics reads the cell. Locate and SetColour
 * only prepare later output, while Clear and Print also report the change through changes_.
 */
#include "platform/text_screen.h"

#include <algorithm>
#include <cstdio>

#include "platform/host/code_page_437.h"

namespace cardora::platform {

TextScreen::TextScreen(GraphicsScreen& graphics, FrameChanges& changes)
    : graphics_(graphics), changes_(changes) {
  Reset();
}

void TextScreen::Reset() {
  chars_.fill(' ');
  attributes_.fill(7);
  attribute_ = 7;
  row_ = column_ = 1;
}

void TextScreen::Locate(int row, int column) {
  row_ = std::clamp(row, 1, kTextRows);
  column_ = std::clamp(column, 1, kTextColumns);
}

void TextScreen::SetColour(int foreground, int background) {
  // The foreground takes bits 0-3 and the background bits 4-6, so SetColour(14, 1) gives 14 + 16 =
  // 30. Larger numbers wrap: background 9 is stored as 1.
  attribute_ = static_cast<uint8_t>((foreground & 15) | ((background & 7) << 4));
}

void TextScreen::Clear() {
  chars_.fill(' ');
  attributes_.fill(attribute_);
  if (!graphics_.IsTextMode()) graphics_.Clear(attribute_ >> 4);
  row_ = column_ = 1;
  changes_.Drawn();
}

void TextScreen::ScrollUp() {
  // The ranges overlap, but a forward copy to a lower place reads each row before overwriting it.
  // The freed bottom row takes the current attribute, not 7.
  std::copy(chars_.begin() + kTextColumns, chars_.end(), chars_.begin());
  std::copy(attributes_.begin() + kTextColumns, attributes_.end(), attributes_.begin());
  std::fill(chars_.end() - kTextColumns, chars_.end(), ' ');
  std::fill(attributes_.end() - kTextColumns, attributes_.end(), attribute_);
}

void TextScreen::DrawCellOnGraphics(int row, int column) {
  const std::size_t cell = Cell(row, column);
  graphics_.DrawGlyph((column - 1) * 8, (row - 1) * 16, chars_[cell], BuiltinFont8x16(),
                      attributes_[cell] & 15, attributes_[cell] >> 4);
}

void TextScreen::EchoToStandardOutput(std::string_view text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\n') {
      out += '\n';
    } else if (ch != '\r') {
      host::AppendUtf8(out, host::UnicodeFromCp437(static_cast<uint8_t>(ch)));
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  // Without the flush the text could stay in stdout's buffer and be lost if the program ended
  // abnormally.
  std::fflush(stdout);
}

void TextScreen::Print(std::string_view text) {
  auto next_row = [&] {
    column_ = 1;
    if (++row_ > kTextRows) {
      ScrollUp();
      row_ = kTextRows;
    }
  };
  if (!graphics_.IsTextMode()) EchoToStandardOutput(text);
  for (char ch : text) {
    if (ch == '\r') {
      column_ = 1;
      continue;
    }
    if (ch == '\n') {
      next_row();
      continue;
    }
    const std::size_t cell = Cell(row_, column_);
    chars_[cell] = static_cast<uint8_t>(ch);
    attributes_[cell] = attribute_;
    if (!graphics_.IsTextMode()) DrawCellOnGraphics(row_, column_);
    // The wrap comes as soon as column 80 is filled, so a line feed after a full row moves down a
    // second time.
    if (++column_ > kTextColumns) next_row();
  }
  changes_.Drawn();
}

uint8_t TextScreen::CharAt(int row, int column) const {
  if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) return 0;
  return chars_[Cell(row, column)];
}

uint8_t TextScreen::AttributeAt(int row, int column) const {
  if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) return 0;
  return attributes_[Cell(row, column)];
}

std::string TextScreen::Transcript() const {
  std::string out;
  for (int row = 0; row < kTextRows; ++row) {
    std::string line(reinterpret_cast<const char*>(&chars_[row * kTextColumns]), kTextColumns);
    for (char& ch : line) {
      // Zero bytes count as blanks, so the trimming below removes them at a row's end too.
      if (ch == 0) ch = ' ';
    }
    std::size_t end = line.find_last_not_of(' ');
    if (end == std::string::npos) continue;
    line.resize(end + 1);
    // Control bytes show as their symbols on the screen; in the terminal they
    // would act, so they are written as the symbols.
    for (char ch : line) {
      host::AppendUtf8(out, host::UnicodeFromCp437(static_cast<uint8_t>(ch)));
    }
    out += '\n';
  }
  return out;
}

void TextScreen::ComposeInto(std::span<uint8_t> indices) const {
  const FontTable font = BuiltinFont8x16();
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const std::size_t cell = static_cast<std::size_t>(row) * kTextColumns + column;
      const uint8_t* glyph = font.Glyph(chars_[cell]);
      const uint8_t fg = attributes_[cell] & 15;
      const uint8_t bg = (attributes_[cell] >> 4) & 7;
      for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 8; ++c) {
          const std::size_t at =
              static_cast<std::size_t>(row * 16 + r) * kScreenWidth + column * 8 + c;
          // The top bit of a glyph byte is the leftmost pixel. The size test drops whatever does
          // not fit in a shorter span.
          if (at < indices.size()) indices[at] = (glyph[r] & (0x80 >> c)) ? fg : bg;
        }
      }
    }
  }
}

}  // namespace cardora::platform
