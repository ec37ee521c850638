#include "isam/services/crc32.h"

#include <array>
#include <cstddef>

namespace cardora::services {
namespace {

// Slicing by 16: table k gives the CRC of a byte followed by k zero bytes,
// so sixteen bytes are folded in with sixteen look-ups and no loop over
// bits. Table 0 is the classic byte table.
constexpr int kSlices = 16;
using Tables = std::array<std::array<uint32_t, 256>, kSlices>;

constexpr Tables MakeTables() {
  Tables tables{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k)
      c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  for (int slice = 1; slice < kSlices; ++slice) {
    for (uint32_t n = 0; n < 256; ++n) {
      const uint32_t previous = tables[slice - 1][n];
      tables[slice][n] = (previous >> 8) ^ tables[0][previous & 0xFF];
    }
  }
  return tables;
}

constexpr Tables kTables = MakeTables();

uint32_t Little32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint32_t Fold(uint32_t word, int first_table) {
  const auto& t = kTables;
  return t[first_table][word & 0xFF] ^ t[first_table - 1][(word >> 8) & 0xFF] ^
         t[first_table - 2][(word >> 16) & 0xFF] ^ t[first_table - 3][word >> 24];
}

}  // namespace

void Crc32Update(const void* address, int32_t length, uint32_t& crc) {
  if (address == nullptr || length <= 0) return;
  const auto* p = static_cast<const uint8_t*>(address);
  auto left = static_cast<std::size_t>(length);
  uint32_t c = ~crc;
  for (; left >= kSlices; left -= kSlices, p += kSlices) {
    c = Fold(Little32(p) ^ c, 15) ^ Fold(Little32(p + 4), 11) ^ Fold(Little32(p + 8), 7) ^
        Fold(Little32(p + 12), 3);
  }
  for (; left > 0; --left, ++p)
    c = kTables[0][(c ^ *p) & 0xFF] ^ (c >> 8);
  crc = ~c;
}

}  // namespace cardora::services
