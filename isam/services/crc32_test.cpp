#include "isam/services/crc32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace cardora::services {
namespace {

// The CRC one bit at a time, straight from the polynomial.
uint32_t BitwiseCrc(const uint8_t* data, int32_t length, uint32_t crc) {
  uint32_t c = ~crc;
  for (int32_t i = 0; i < length; ++i) {
    c ^= data[i];
    for (int bit = 0; bit < 8; ++bit)
      c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

uint32_t Crc(const std::string& text, uint32_t crc = 0) {
  Crc32Update(text.data(), static_cast<int32_t>(text.size()), crc);
  return crc;
}

TEST(Crc32Test, StandardCheckValues) {
  EXPECT_EQ(Crc("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc(""), 0u);
  EXPECT_EQ(Crc("a"), 0xE8B7BE43u);
  EXPECT_EQ(Crc("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

TEST(Crc32Test, FeedingTheResultBackContinuesOverTheNextPiece) {
  EXPECT_EQ(Crc("c", Crc("ab")), Crc("abc"));
  EXPECT_EQ(Crc("6789", Crc("12345")), 0xCBF43926u);
  // Nothing to add: the value stays.
  uint32_t crc = Crc("ab");
  Crc32Update("x", 0, crc);
  Crc32Update(nullptr, 5, crc);
  Crc32Update("x", -1, crc);
  EXPECT_EQ(crc, Crc("ab"));
}

TEST(Crc32Test, LongRunsEqualTheirPieces) {
  std::vector<uint8_t> data(200000);
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  uint32_t whole = 0;
  Crc32Update(data.data(), static_cast<int32_t>(data.size()), whole);
  uint32_t pieces = 0;
  for (std::size_t at = 0; at < data.size(); at += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, data.size() - at);
    Crc32Update(data.data() + at, static_cast<int32_t>(n), pieces);
  }
  EXPECT_EQ(whole, pieces);
  EXPECT_NE(whole, 0u);
}

// Sixteen bytes at a time, and the processor's folding of longer runs, give
// what one bit at a time gives, whatever the length, the start within a word
// and the value fed in.
TEST(Crc32Test, EqualsTheBitAtATimeCrcForEveryLengthAndStart) {
  std::vector<uint8_t> data(1200);
  uint32_t seed = 12345;
  for (uint8_t& byte : data) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(seed >> 16);
  }
  for (int32_t start = 0; start < 16; ++start) {
    for (int32_t length = 0; length <= 600; ++length) {
      for (const uint32_t fed : {0u, 0xCBF43926u, 0xFFFFFFFFu}) {
        const uint32_t expected = BitwiseCrc(data.data() + start, length, fed);
        uint32_t crc = fed;
        Crc32Update(data.data() + start, length, crc);
        ASSERT_EQ(crc, expected) << "start " << start << " length " << length << " fed " << fed;
        // In pieces too short for the processor's folding: the tables alone.
        crc = fed;
        for (int32_t at = 0; at < length; at += 63)
          Crc32Update(data.data() + start + at, std::min(63, length - at), crc);
        ASSERT_EQ(crc, expected) << "in pieces: start " << start << " length " << length;
      }
    }
  }
}

}  // namespace
}  // namespace cardora::services
