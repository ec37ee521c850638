#include "isam/services/crc32.h"

#include <array>

namespace cardora::services {
namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k)
      c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

void Crc32Update(const void* address, int32_t length, uint32_t& crc) {
  if (address == nullptr || length <= 0) return;
  const auto* bytes = static_cast<const uint8_t*>(address);
  uint32_t c = ~crc;
  for (int32_t i = 0; i < length; ++i)
    c = kTable[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  crc = ~c;
}

}  // namespace cardora::services
