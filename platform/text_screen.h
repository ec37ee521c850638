// The 80x25 text screen of a display: cells of a character byte (code page
// 437) and an attribute (foreground + 16 x background), a cursor and a current
// attribute. In text mode the frame shows these cells drawn with the 8x16
// font; in a graphics mode every printed character is drawn at once on the
// graphics screen, in rows of 16 pixels and columns of 8, and the text is
// also written to standard output at once (as UTF-8), so that a message
// that ends the program in a graphics mode is still read in the terminal.
//
// Reached through the display: CurrentDisplay().Text(). Rows and columns are
// 1-based. A mode set (Display::SetMode) clears the cells to blanks of
// attribute 7 and puts the cursor at row 1, column 1.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/device_link.h"
#include "platform/graphics.h"

namespace cardora::platform {

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;

class TextScreen {
 public:
  TextScreen(GraphicsScreen& graphics, FrameChanges& changes);
  TextScreen(const TextScreen&) = delete;
  TextScreen& operator=(const TextScreen&) = delete;

  void Locate(int row, int column);  // clamped to the screen
  int Row() const { return row_; }
  int Column() const { return column_; }
  // The attribute of what is printed next (background 0-7).
  void SetColour(int foreground, int background);
  // Every cell blank in the current attribute, the cursor at 1, 1; in a
  // graphics mode the graphics screen is cleared to the background colour.
  void Clear();
  // Writes bytes at the cursor; CR goes to column 1, LF to the next row, the
  // screen scrolls up past row 25.
  void Print(std::string_view text);
  // Character and attribute of a cell; 0 outside the screen.
  uint8_t CharAt(int row, int column) const;
  uint8_t AttributeAt(int row, int column) const;
  // The rows that hold text, trailing blanks removed, each ended by "\n",
  // converted to UTF-8 (what the program leaves in the terminal when it ends
  // in text mode; Display::Shutdown writes it to standard output).
  std::string Transcript() const;

  // The cells as the text mode's frame: 640 x 400 colour numbers (the
  // background taken to 0-7).
  void ComposeInto(std::span<uint8_t> indices) const;

 private:
  friend class Display;
  // Blank cells of attribute 7, cursor at 1, 1 (a mode set).
  void Reset();
  void ScrollUp();
  static void EchoToStandardOutput(std::string_view text);
  void DrawCellOnGraphics(int row, int column);
  static std::size_t Cell(int row, int column) {
    return static_cast<std::size_t>(row - 1) * kTextColumns + (column - 1);
  }

  GraphicsScreen& graphics_;
  FrameChanges& changes_;
  std::array<uint8_t, kTextRows * kTextColumns> chars_{};
  std::array<uint8_t, kTextRows * kTextColumns> attributes_{};
  int row_ = 1;
  int column_ = 1;
  uint8_t attribute_ = 7;
};

}  // namespace cardora::platform
