// The tests' own little-endian view of file bytes, written out by hand so
// that the engine's layout accessors are checked, not used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cardora::isam::core::testing {

inline void Put16(std::vector<uint8_t>& b, std::size_t at, int32_t v) {
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}
inline void Put32(std::vector<uint8_t>& b, std::size_t at, int64_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}
inline int32_t Get16(const uint8_t* b, std::size_t at) {
  return static_cast<int16_t>(b[at] | (b[at + 1] << 8));
}
inline int32_t Get32(const uint8_t* b, std::size_t at) {
  return static_cast<int32_t>(
      static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
      (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24));
}
inline int32_t Get16(const std::vector<uint8_t>& b, std::size_t at) {
  return Get16(b.data(), at);
}
inline int32_t Get32(const std::vector<uint8_t>& b, std::size_t at) {
  return Get32(b.data(), at);
}

}  // namespace cardora::isam::core::testing
