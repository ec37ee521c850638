// Filled and outlined rectangles for the controls, through the screen
// layer's boxes (so the pointer is hidden while they draw).
#pragma once

#include <cstdint>

#include "ui/screen/drawing.h"

namespace cardora::ui::controls {

inline void FillRect(int x1, int y1, int x2, int y2, int32_t colour) {
  screen::DrawBox(x1, y1, x2, y2, colour, int16_t{-1});
}
inline void OutlineRect(int x1, int y1, int x2, int y2, int32_t colour) {
  screen::DrawBox(x1, y1, x2, y2, colour, int16_t{0});
}

}  // namespace cardora::ui::controls
