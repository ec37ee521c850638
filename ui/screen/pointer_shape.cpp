/*
 * Turns shape texts of "0" and "1" into the mask words and hot spot that the current display's
 * mouse driver takes. The built-in shapes are kept as tables of rows, joined into one string at
 * first use and sent down the same path as a caller's own text: SelectBuiltIn, PointerSetShape,
 * BuildPointerShape. The hot spot passes through HotSpot at both public entry points, so either
 * can be called directly.
 */
#include "ui/screen/pointer_shape.h"

#include <array>
#include <string_view>

namespace cardora::ui::screen {

namespace {

using ShapeRows = std::array<std::string_view, 32>;

// Joins the rows with no separator, since BuildPointerShape finds a pixel at row * 16 + column; a
// row of another length would shift all the rows after it.
std::string Joined(const ShapeRows& rows) {
  std::string text;
  for (std::string_view row : rows)
    text += row;
  return text;
}

constexpr ShapeRows kArrow = {
    // screen mask
    "1111111111111111",
    "1001111111111111",
    "1000111111111111",
    "1000011111111111",
    "1000001111111111",
    "1000000111111111",
    "1000000011111111",
    "1000000001111111",
    "1000000000111111",
    "1000000000011111",
    "1000000000011111",
    "1000000011111111",
    "1001100001111111",
    "1111100001111111",
    "1111110000111111",
    "1111110000111111",
    // cursor mask
    "0000000000000000",
    "0000000000000000",
    "0010000000000000",
    "0011000000000000",
    "0011100000000000",
    "0011110000000000",
    "0011111000000000",
    "0011111100000000",
    "0011111110000000",
    "0011111111000000",
    "0011111000000000",
    "0010011000000000",
    "0000001100000000",
    "0000001100000000",
    "0000000110000000",
    "0000000000000000",
};

constexpr ShapeRows kHand = {
    "1111001111111111", "1110000111111111", "1110000111111111", "1110000111111111",
    "1110000000001111", "1100000000000111", "1000000000000011", "1000000000000001",
    "1000000000000001", "1000000000000001", "1000000000000001", "1000000000000001",
    "1000000000000001", "1100000000000011", "1110000000000111", "1110000000000111",
    "0000000000000000", "0000110000000000", "0000110000000000", "0000110000000000",
    "0000110000000000", "0000110110110000", "0010110110110000", "0010110110110100",
    "0010110110110100", "0010110110110100", "0011111111111100", "0011111111111100",
    "0011111111111100", "0001111111111000", "0000111111110000", "0000000000000000",
};

constexpr ShapeRows kWait = {
    "1000000000000001", "0000000000000000", "1000000000000001", "1100000000000011",
    "1100000000000011", "1110000000000111", "1111000000001111", "1111110000111111",
    "1111110000111111", "1111000000001111", "1110000000000111", "1100000000000011",
    "1100000000000011", "1000000000000001", "0000000000000000", "0000000000000000",
    "0000000000000000", "0111111111111110", "0000000000000000", "0001111111111000",
    "0001110101111000", "0000111011110000", "0000001101000000", "0000000110000000",
    "0000000110000000", "0000001101000000", "0000110101110000", "0001100010011000",
    "0001000000101000", "0000000000000000", "0111111111111110", "0000000000000000",
};

// An outside value is not moved to the nearer end: 16 stays 16, but 17 becomes 1, as does -3.
int HotSpot(int value) {
  return value >= 1 && value <= 16 ? value : 1;
}

// The hot spot comes by value, so the write-back of PointerSetShape ends in these local copies.
void SelectBuiltIn(const std::string& text, int16_t hotX, int16_t hotY) {
  platform::MouseDriver& mouse = platform::CurrentDisplay().Mouse();
  mouse.Hide();
  PointerSetShape(text, hotX, hotY);
  mouse.Show();
}

}  // namespace

platform::PointerShape BuildPointerShape(const std::string& text, int hotX, int hotY) {
  std::string filled = text.substr(0, kPointerShapeTextLength);
  // Missing characters clear both masks, which paints their pixels black rather than leaving the
  // screen visible.
  filled.resize(kPointerShapeTextLength, '0');
  platform::PointerShape shape;
  for (size_t word = 0; word < shape.masks.size(); ++word) {
    uint16_t bits = 0;
    for (size_t n = 0; n < 16; ++n) {
      // The row "1001111111111111" leaves out 0x4000 and 0x2000 and so gives 0x9FFF.
      if (filled[word * 16 + n] == '1') bits |= static_cast<uint16_t>(0x8000 >> n);
    }
    shape.masks[word] = bits;
  }
  shape.hot_x = HotSpot(hotX);
  shape.hot_y = HotSpot(hotY);
  return shape;
}

void PointerSetShape(const std::string& text, int16_t& hotX, int16_t& hotY) {
  // Written back before the check for a mouse, so the caller gets the corrected hot spot even when
  // no shape is set.
  hotX = static_cast<int16_t>(HotSpot(hotX));
  hotY = static_cast<int16_t>(HotSpot(hotY));
  platform::MouseDriver& mouse = platform::CurrentDisplay().Mouse();
  if (mouse.ButtonCount() == 0) return;
  mouse.SetShape(BuildPointerShape(text, hotX, hotY));
}

const std::string& PointerArrowText() {
  // Built at the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::string text = Joined(kArrow);
  return text;
}
const std::string& PointerHandText() {
  static const std::string text = Joined(kHand);
  return text;
}
const std::string& PointerWaitText() {
  static const std::string text = Joined(kWait);
  return text;
}

void PointerArrow() {
  SelectBuiltIn(PointerArrowText(), 1, 1);
}
void PointerHand() {
  SelectBuiltIn(PointerHandText(), 5, 1);
}
void PointerWait() {
  SelectBuiltIn(PointerWaitText(), 7, 7);
}

}  // namespace cardora::ui::screen
