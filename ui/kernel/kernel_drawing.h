// Small drawing and text helpers the kernel's windows and controls share:
// the pointer hidden while they draw, a filled or outlined rectangle and a
// solid line through the screen layer's primitives (which hide the pointer
// too), the toolkit's rounding, and the trimming of the fixed-length text
// fields of the parameter blocks.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/display.h"
#include "platform/host/ascii_text.h"
#include "ui/screen/drawing.h"

namespace cardora::ui::kernel {

// The pointer hidden for the lifetime of the object and shown at its end
// (show and hide do not nest: this is what every toolkit drawing does).
class PointerHidden {
 public:
  PointerHidden() { platform::CurrentDisplay().Mouse().Hide(); }
  ~PointerHidden() { platform::CurrentDisplay().Mouse().Show(); }
  PointerHidden(const PointerHidden&) = delete;
  PointerHidden& operator=(const PointerHidden&) = delete;
};

inline void FillRect(int x1, int y1, int x2, int y2, int32_t colour) {
  screen::DrawBox(x1, y1, x2, y2, colour, int16_t{-1});
}
inline void OutlineRect(int x1, int y1, int x2, int y2, int32_t colour) {
  screen::DrawBox(x1, y1, x2, y2, colour, int16_t{0});
}
inline void SolidLine(int x1, int y1, int x2, int y2, int32_t colour) {
  screen::DrawLine(x1, y1, x2, y2, colour);
}

// Rounded as the toolkit rounds a division: to the nearest, halves to even.
inline int Nearest(double value) {
  return static_cast<int>(std::nearbyint(value));
}

// A fixed-length field's text: its first `length` characters with blanks
// and NULs removed at both ends.
inline std::string TrimmedField(std::string_view text, std::size_t length) {
  return std::string(platform::host::TrimBlanksAndNuls(text.substr(0, length)));
}

}  // namespace cardora::ui::kernel
