/*
 * Derives a UUID from a name by hashing. NameBasedUuid puts the fixed namespace before the name,
 * runs Sha1 over both and formats the first 16 of the 20 digest bytes after setting the version
 * and variant bits. Nothing is kept between calls, so the result rests on the name and
 * kCardNamespace alone; another namespace would give the cards new identities.
 */
#include "tools/name_uuid.h"

#include <bit>

namespace cardora::tools {
namespace {

// The namespace of the cards' UUIDs: a random UUID chosen once for this program.
constexpr std::array<uint8_t, 16> kCardNamespace = {0x6f, 0x3b, 0x2a, 0x91, 0xc4, 0x5e, 0x4d, 0x7a,
                                                    0x9b, 0x10, 0x58, 0xe2, 0x37, 0xa6, 0xd4, 0x0c};

}  // namespace

std::array<uint8_t, 20> Sha1(std::string_view bytes) {
  uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::string message(bytes);
  const uint64_t bits = static_cast<uint64_t>(bytes.size()) * 8;
  // Padding fills the last block up to 56 bytes and leaves 8 for the bit count, highest byte
  // first: "abc" gets 0x80, 52 zeros and the count 24. A message of 56 bytes no longer fits and
  // runs into a second block.
  message += static_cast<char>(0x80);
  while (message.size() % 64 != 56)
    message += '\0';
  for (int shift = 56; shift >= 0; shift -= 8)
    message += static_cast<char>(bits >> shift);
  for (std::size_t block = 0; block < message.size(); block += 64) {
    uint32_t w[80];
    for (int t = 0; t < 16; ++t) {
      // Read as unsigned bytes, since a negative char would spread its sign over the higher bytes
      // of the word.
      const auto* p = reinterpret_cast<const uint8_t*>(message.data() + block + 4 * t);
      w[t] = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    }
    for (int t = 16; t < 80; ++t)
      w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int t = 0; t < 80; ++t) {
      uint32_t f = 0;
      uint32_t k = 0;
      if (t < 20) {
        f = (b & c) | (~b & d);
        k = 0x5A827999;
      } else if (t < 40) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1;
      } else if (t < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8F1BBCDC;
      } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6;
      }
      const uint32_t next = std::rotl(a, 5) + f + e + k + w[t];
      e = d;
      d = c;
      c = std::rotl(b, 30);
      b = a;
      a = next;
    }
    // The block's result is added to the state, not put in its place, so each block builds on
    // those before it.
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
  }
  std::array<uint8_t, 20> digest{};
  // Words go out highest byte first: byte 5 is h[1] >> 16.
  for (int i = 0; i < 20; ++i)
    digest[i] = static_cast<uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
  return digest;
}

std::string NameBasedUuid(std::string_view name) {
  std::string input(kCardNamespace.begin(), kCardNamespace.end());
  input += name;
  std::array<uint8_t, 20> digest = Sha1(input);
  digest[6] = static_cast<uint8_t>((digest[6] & 0x0F) | 0x50);  // version 5
  digest[8] = static_cast<uint8_t>((digest[8] & 0x3F) | 0x80);  // the RFC 4122 variant
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) {
    // The dashes divide the 32 digits into groups of 8, 4, 4, 4 and 12.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kDigits[digest[i] >> 4];
    out += kDigits[digest[i] & 15];
  }
  return out;
}

}  // namespace cardora::tools
