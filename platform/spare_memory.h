// The spare display memory: four planes of kPlaneBytes bytes beside the
// visible screen, for fast copies of byte-aligned rectangles out of the screen
// and back.
//
// A rectangle of `width_bytes` bytes (8 pixels each) and `rows` rows starting
// at byte column left_byte (x = 8 left_byte) and row top is stored packed at
// byte offset `store` of every plane: row r, byte b at store + r x
// width_bytes + b, in the plane-byte order of platform/graphics.h. Parts of
// the rectangle off the screen are skipped; the copy stops at the end of a
// plane. Nothing is copied in text mode.
//
// Reached through the display: CurrentDisplay().Spare().
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/graphics.h"

namespace cardora::platform {

class SpareMemory {
 public:
  static constexpr std::size_t kPlaneBytes = 65536;

  // All planes 0; copies go between them and `screen`.
  explicit SpareMemory(GraphicsScreen& screen);
  SpareMemory(const SpareMemory&) = delete;
  SpareMemory& operator=(const SpareMemory&) = delete;

  // The rectangle of the screen into the planes at `store`.
  void FromScreen(int left_byte, int top, int width_bytes, int rows, std::size_t store);
  // The planes at `store` back onto the screen as that rectangle.
  void ToScreen(int left_byte, int top, int width_bytes, int rows, std::size_t store);
  // Direct access to one plane (0-3), to move a copy in and out; empty for
  // another number.
  std::span<uint8_t> Plane(int plane);

 private:
  GraphicsScreen& screen_;
  std::array<std::vector<uint8_t>, 4> planes_;
};

}  // namespace cardora::platform
