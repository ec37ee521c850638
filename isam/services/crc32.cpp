#include "isam/services/crc32.h"

#include <array>
#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace cardora::services {
namespace {

// Slicing by 16: table k gives the CRC of a byte followed by k zero bytes,
// so sixteen bytes are folded in with sixteen look-ups and no loop over
// bits. Table 0 is the classic byte table. Where the processor has carry-
// less multiplication, runs of 64 bytes and more are folded with it.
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

#if defined(__x86_64__)

// Where the processor multiplies without carries (PCLMULQDQ): sixty-four
// bytes folded at a time into four 128-bit remainders, these folded into
// one, reduced to 64 and then, by Barrett's reduction, to 32 bits. The
// constants are powers of x modulo the polynomial, bit-reflected (as the
// CRC is). length: a multiple of 16, at least 64; c the inner value (the
// complement of the CRC so far).
#define CARDORA_CARRYLESS __attribute__((target("pclmul,sse4.1")))

CARDORA_CARRYLESS inline __m128i Load(const uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// A remainder folded on over 128 bits, the next 16 bytes added.
CARDORA_CARRYLESS inline __m128i FoldOn(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), next),
                       _mm_clmulepi64_si128(x, k, 0x00));
}

CARDORA_CARRYLESS uint32_t FoldCarryless(const uint8_t* p, std::size_t length, uint32_t c) {
  const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
  const __m128i polynomial = _mm_set_epi64x(0x1f7011641, 0x1db710640);
  __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(c)));
  __m128i x2 = Load(p + 16);
  __m128i x3 = Load(p + 32);
  __m128i x4 = Load(p + 48);
  p += 64;
  length -= 64;
  for (; length >= 64; p += 64, length -= 64) {
    x1 = FoldOn(x1, k1k2, Load(p));
    x2 = FoldOn(x2, k1k2, Load(p + 16));
    x3 = FoldOn(x3, k1k2, Load(p + 32));
    x4 = FoldOn(x4, k1k2, Load(p + 48));
  }
  x1 = FoldOn(x1, k3k4, x2);
  x1 = FoldOn(x1, k3k4, x3);
  x1 = FoldOn(x1, k3k4, x4);
  for (; length >= 16; p += 16, length -= 16)
    x1 = FoldOn(x1, k3k4, Load(p));
  // 128 bits to 64.
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x2 = _mm_clmulepi64_si128(x1, k3k4, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), x2);
  // Barrett's reduction to 32 bits.
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), polynomial, 0x10);
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, low32), polynomial, 0x00);
  x1 = _mm_xor_si128(x1, x2);
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

#undef CARDORA_CARRYLESS

bool CarrylessMultiply() {
  static const bool present = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return present;
}

#endif

}  // namespace

void Crc32Update(const void* address, int32_t length, uint32_t& crc) {
  if (address == nullptr || length <= 0) return;
  const auto* p = static_cast<const uint8_t*>(address);
  auto left = static_cast<std::size_t>(length);
  uint32_t c = ~crc;
#if defined(__x86_64__)
  if (left >= 64 && CarrylessMultiply()) {
    const std::size_t folded = left & ~std::size_t{15};
    c = FoldCarryless(p, folded, c);
    p += folded;
    left -= folded;
  }
#endif
  for (; left >= kSlices; left -= kSlices, p += kSlices) {
    c = Fold(Little32(p) ^ c, 15) ^ Fold(Little32(p + 4), 11) ^ Fold(Little32(p + 8), 7) ^
        Fold(Little32(p + 12), 3);
  }
  for (; left > 0; --left, ++p)
    c = kTables[0][(c ^ *p) & 0xFF] ^ (c >> 8);
  crc = ~c;
}

}  // namespace cardora::services
