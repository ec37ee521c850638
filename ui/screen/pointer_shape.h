// Mouse pointer shapes built from text: 32 rows of 16 characters "0" and "1",
// the first 16 the screen mask, the last 16 the cursor mask (per pixel the
// screen is ANDed with the screen-mask bit, then XORed with the cursor-mask
// bit). Three shapes are built in.
#pragma once

#include <cstdint>
#include <string>

#include "platform/display.h"

namespace cardora::ui::screen {

inline constexpr size_t kPointerShapeTextLength = 512;

// The 32 words and hot spot of a shape text: a shorter text is filled up with
// "0", a longer one cut to 512 characters; "1" sets a bit, any other character
// clears it, the first character of a row being its leftmost pixel (bit 15).
// A hot spot coordinate outside 1..16 becomes 1.
platform::PointerShape BuildPointerShape(const std::string& text, int hotX, int hotY);

// Hands the shape to the mouse driver; without a mouse nothing happens. The
// hot spot is written back as used.
void PointerSetShape(const std::string& text, int16_t& hotX, int16_t& hotY);
inline void PointerSetShape(const std::string& text, int16_t&& hotX, int16_t&& hotY) {
  PointerSetShape(text, hotX, hotY);
}

// The built-in shapes; each hides the pointer, sets the shape and shows the
// pointer again.
void PointerArrow();
void PointerHand();
void PointerWait();

// The text of a built-in shape (screen mask rows, then cursor mask rows).
const std::string& PointerArrowText();
const std::string& PointerHandText();
const std::string& PointerWaitText();

}  // namespace cardora::ui::screen
