/*
 * Checks the order TypedCompare gives for each type from 0 to 15, mostly through one table of byte
 * pairs. Small builders turn numbers and text into the bytes a field would hold, each table row
 * adds a type, a length and the expected sign, and a single parameterized test runs every row in
 * both directions. Unknown types, oversized lengths and null addresses do not fit that mirrored
 * pattern or need no builder, so they have plain tests at the end.
 */
#include "isam/services/typed_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace cardora::services {
namespace {

using Bytes = std::vector<uint8_t>;

// T alone decides how many bytes come out, which is why the integer rows name it:
// LittleEndian<int16_t>(-2) gives FE FF, while a bare -2 would be an int and give four bytes.
template <typename T>
Bytes LittleEndian(T value) {
  Bytes bytes(sizeof(T));
  std::memcpy(bytes.data(), &value, sizeof(T));  // the test machine is little-endian
  return bytes;
}

Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// Microsoft binary format single: byte 3 exponent (0x81 for 1.0), sign in the
// top bit of byte 2, 23 mantissa bits below it.
Bytes BinarySingle(float value) {
  // Zero needs its own path, and -0.0f takes it too because it equals 0. The formula below would
  // give it exponent byte 2, which the comparison reads as a nonzero number.
  if (value == 0) return Bytes(4, 0);
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  // IEEE stores 127 for 1.0 and this format stores 129 (0x81), hence the 2. The sum must stay
  // within one byte, so stored IEEE exponents above 253 do not fit.
  const uint32_t exponent = ((bits >> 23) & 0xFF) + 2;
  // The 23 mantissa bits keep their places; only the sign moves, from bit 31 to the top of byte 2.
  // For -1.5f the bits are 0xBFC00000, so byte 2 is 0x40 | 0x80 = 0xC0 and the result is 00 00 C0
  // 81.
  return {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
          static_cast<uint8_t>(((bits >> 16) & 0x7F) | ((bits >> 24) & 0x80)),
          static_cast<uint8_t>(exponent)};
}

// Microsoft binary format double: byte 7 exponent, sign in the top bit of
// byte 6, 55 mantissa bits below it.
Bytes BinaryDouble(double value) {
  if (value == 0) return Bytes(8, 0);
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  // Takes off the IEEE bias 1023 and adds 129, so 1.0 again gets 0x81. Only one byte is kept
  // later, so the result must lie in 1..255; 1e-30 gives -100 + 129 = 29.
  const uint64_t exponent = ((bits >> 52) & 0x7FF) - 1023 + 129;
  // Widens the 52 fraction bits to 55 by adding three zero bits at the bottom. 1.0 + 1e-15 has
  // fraction 5, which becomes 40, so it differs from 1.0 in byte 0 alone.
  const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) << 3;
  Bytes bytes(8);
  for (int i = 0; i < 6; ++i)
    bytes[i] = static_cast<uint8_t>(mantissa >> (8 * i));
  // The low 48 mantissa bits went into bytes 0 to 5; the top seven share this byte with the sign,
  // brought down from bit 63.
  bytes[6] = static_cast<uint8_t>(((mantissa >> 48) & 0x7F) | ((bits >> 56) & 0x80));
  bytes[7] = static_cast<uint8_t>(exponent);
  return bytes;
}

// Adds bytes behind a value that the comparison must not look at.
Bytes WithTail(Bytes bytes, std::initializer_list<uint8_t> tail) {
  bytes.insert(bytes.end(), tail);
  return bytes;
}

// One row of the table; expected is the result for a against b. The length is handed over as it
// stands and need not match the vectors, but each vector must hold all the bytes its type reads,
// since TypedCompare cannot see their sizes.
struct CompareCase {
  const char* what;
  int16_t type;
  Bytes a;
  Bytes b;
  int32_t length;
  int expected;
};

// GoogleTest finds this through the argument's namespace and shows the row's name instead of a
// dump of its bytes.
void PrintTo(const CompareCase& c, std::ostream* os) {
  *os << c.what;
}

class TypedCompareTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(TypedCompareTest, OrdersThePairAndItsMirror) {
  const CompareCase& c = GetParam();
  EXPECT_EQ(TypedCompare(c.a.data(), c.b.data(), c.length, c.type), c.expected);
  // Swapping the operands must flip the sign. This holds only for types 0 to 15; an unknown type
  // returns its own number both ways and cannot be a row here.
  EXPECT_EQ(TypedCompare(c.b.data(), c.a.data(), c.length, c.type), -c.expected);
  EXPECT_EQ(TypedCompare(c.a.data(), c.a.data(), c.length, c.type), 0);
}

const float kNegativeZeroF = -0.0f;
const double kNegativeZero = -0.0;

INSTANTIATE_TEST_SUITE_P(
    Types, TypedCompareTest,
    ::testing::Values(
        CompareCase{"type 0 always equal", 0, Text("a"), Text("z"), 1, 0},
        // Unsigned, n bytes, most significant last.
        CompareCase{"unsigned 256 > 255", 1, {0x00, 0x01}, {0xFF, 0x00}, 2, 1},
        CompareCase{"unsigned 3 bytes", 1, {0x01, 0x00, 0x80}, {0xFF, 0xFF, 0x7F}, 3, 1},
        CompareCase{"unsigned length 0", 1, {0x01}, {0x02}, 0, 0},
        CompareCase{"unsigned only n bytes", 1, {0x01, 0x05}, {0x01, 0x09}, 1, 0},
        // Two's complement: plain numeric order, two negatives included.
        CompareCase{"signed -2 < -1", 2, LittleEndian<int16_t>(-2), LittleEndian<int16_t>(-1), 2,
                    -1},
        CompareCase{"signed -32768 < -1", 3, LittleEndian<int16_t>(-32768),
                    LittleEndian<int16_t>(-1), 2, -1},
        CompareCase{"signed -1 < 1", 2, LittleEndian<int16_t>(-1), LittleEndian<int16_t>(1), 2, -1},
        CompareCase{"signed 3 bytes -2 < -1", 2, {0xFE, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}, 3, -1},
        CompareCase{
            "signed 3 bytes -65536 < -255", 3, {0x00, 0x00, 0xFF}, {0x01, 0xFF, 0xFF}, 3, -1},
        CompareCase{"signed 300 > 2", 3, LittleEndian<int16_t>(300), LittleEndian<int16_t>(2), 2,
                    1},
        CompareCase{"int16 -300 < -3", 4, LittleEndian<int16_t>(-300), LittleEndian<int16_t>(-3), 0,
                    -1},
        CompareCase{"int16 reads 2 bytes only", 4, {0x05, 0x00, 0x01}, {0x05, 0x00, 0x09}, 3, 0},
        CompareCase{"int32 -2 < -1", 5, LittleEndian<int32_t>(-2), LittleEndian<int32_t>(-1), 4,
                    -1},
        CompareCase{"int32 min < max", 5, LittleEndian<int32_t>(INT32_MIN),
                    LittleEndian<int32_t>(INT32_MAX), 4, -1},
        CompareCase{"int32 -70000 < -65536", 5, LittleEndian<int32_t>(-70000),
                    LittleEndian<int32_t>(-65536), 4, -1},
        CompareCase{"int64 -2^40 < -1", 13, LittleEndian<int64_t>(-(int64_t{1} << 40)),
                    LittleEndian<int64_t>(-1), 8, -1},
        CompareCase{"int64 2^40 > 2^39", 13, LittleEndian<int64_t>(int64_t{1} << 40),
                    LittleEndian<int64_t>(int64_t{1} << 39), 8, 1},
        // IEEE.
        CompareCase{"single -0 < +0", 6, LittleEndian(kNegativeZeroF), LittleEndian(0.0f), 4, -1},
        CompareCase{"single -2 < -1", 6, LittleEndian(-2.0f), LittleEndian(-1.0f), 4, -1},
        CompareCase{"single -1.5 < -1.25", 6, LittleEndian(-1.5f), LittleEndian(-1.25f), 4, -1},
        CompareCase{"single 1 < 2", 6, LittleEndian(1.0f), LittleEndian(2.0f), 4, -1},
        CompareCase{"single -1 < 0.5", 6, LittleEndian(-1.0f), LittleEndian(0.5f), 4, -1},
        CompareCase{"single -inf < -1e30", 6, LittleEndian(-INFINITY), LittleEndian(-1e30f), 4, -1},
        CompareCase{"double -0 < +0", 7, LittleEndian(kNegativeZero), LittleEndian(0.0), 8, -1},
        CompareCase{"double -2 < -1", 7, LittleEndian(-2.0), LittleEndian(-1.0), 8, -1},
        CompareCase{"double 1e-300 < 1e300", 7, LittleEndian(1e-300), LittleEndian(1e300), 8, -1},
        CompareCase{"double 1 < 1 + eps", 7, LittleEndian(1.0), LittleEndian(1.0 + 1e-15), 8, -1},
        // Microsoft binary format: numeric order, the value 0 in its place.
        CompareCase{"binary 1.0 encoding", 11, {0x00, 0x00, 0x00, 0x81}, BinarySingle(1.0f), 4, 0},
        CompareCase{"binary 0 < 1", 11, BinarySingle(0), BinarySingle(1), 4, -1},
        CompareCase{"binary -1 < 0", 11, BinarySingle(-1), BinarySingle(0), 4, -1},
        CompareCase{"binary -1e-20 < 0", 11, BinarySingle(-1e-20f), BinarySingle(0), 4, -1},
        CompareCase{"binary 0 < 1e-20", 11, BinarySingle(0), BinarySingle(1e-20f), 4, -1},
        CompareCase{"binary -2 < -1", 8, BinarySingle(-2), BinarySingle(-1), 10, -1},
        CompareCase{"binary -1.5 < -1.25", 9, BinarySingle(-1.5f), BinarySingle(-1.25f), 8, -1},
        CompareCase{"binary -1 < -0.5", 10, BinarySingle(-1), BinarySingle(-0.5f), 10, -1},
        CompareCase{"binary 0.5 < 3", 11, BinarySingle(0.5f), BinarySingle(3), 4, -1},
        CompareCase{"binary 2 < 2.5", 11, BinarySingle(2), BinarySingle(2.5f), 4, -1},
        CompareCase{
            "binary exponent 0 is zero", 11, {0x12, 0x34, 0xD6, 0x00}, BinarySingle(0), 4, 0},
        CompareCase{"binary only 4 bytes count", 8, WithTail(BinarySingle(7), {1, 2, 3, 4, 5, 6}),
                    WithTail(BinarySingle(7), {9, 9, 9, 9, 9, 9}), 10, 0},
        CompareCase{"binary double 1.0 encoding",
                    12,
                    {0, 0, 0, 0, 0, 0, 0x00, 0x81},
                    BinaryDouble(1.0),
                    8,
                    0},
        CompareCase{"binary double -2 < -1", 12, BinaryDouble(-2), BinaryDouble(-1), 8, -1},
        CompareCase{"binary double -1 < 0", 12, BinaryDouble(-1), BinaryDouble(0), 8, -1},
        CompareCase{"binary double 0 < 1e-30", 12, BinaryDouble(0), BinaryDouble(1e-30), 8, -1},
        CompareCase{"binary double low bits", 12, BinaryDouble(1.0), BinaryDouble(1.0 + 1e-15), 8,
                    -1},
        // Text.
        CompareCase{"case-sensitive abc > ABC", 14, Text("abc"), Text("ABC"), 3, 1},
        CompareCase{"case-sensitive bytes unsigned", 14, {0x80}, {0x7F}, 1, 1},
        CompareCase{"case-sensitive length 0", 14, Text("a"), Text("b"), 0, 0},
        CompareCase{"case-sensitive first n only", 14, Text("abX"), Text("abY"), 2, 0},
        CompareCase{"case-sensitive [ < a", 14, Text("["), Text("a"), 1, -1},
        CompareCase{"case-blind abc = ABC", 15, Text("abc"), Text("ABC"), 3, 0},
        CompareCase{"case-blind abd > ABC", 15, Text("abd"), Text("ABC"), 3, 1},
        CompareCase{"case-blind [ > a", 15, Text("["), Text("a"), 1, 1},
        // Code page 437: e acute 0x82, E acute 0x90 are not folded.
        CompareCase{"case-blind accented letter and its capital differ",
                    15,
                    {'c', 'a', 'f', 0x82},
                    {'C', 'A', 'F', 0x90},
                    4,
                    -1}));

TEST(TypedCompareTypeTest, UnknownTypesAreNotEqualAndGiveTheType) {
  const uint8_t a[4] = {1, 2, 3, 4};
  // Both operands are the same array, so the nonzero result can come only from the type, which is
  // checked before the bytes. 16 is the first value past the known range.
  EXPECT_EQ(TypedCompare(a, a, 4, 16), 16);
  EXPECT_EQ(TypedCompare(a, a, 4, 999), 999);
  EXPECT_EQ(TypedCompare(a, a, 4, -3), -3);
}

TEST(TypedCompareTypeTest, LengthTakesItsLow16Bits) {
  const uint8_t a[2] = {'a', 'x'};
  const uint8_t b[2] = {'a', 'y'};
  // 0x10001 keeps 1 as its low 16 bits, so only the equal first letters are compared; 0x10002
  // keeps 2 and reaches x against y.
  EXPECT_EQ(TypedCompare(a, b, 0x10001, 14), 0);
  EXPECT_EQ(TypedCompare(a, b, 0x10002, 14), -1);
}

TEST(TypedCompareTypeTest, NullAddressesDoNotCrash) {
  const uint8_t a[4] = {};
  EXPECT_EQ(TypedCompare(nullptr, nullptr, 4, 14), 0);
  // The null check comes before the switch on the type, so a null address is smaller even than
  // four zero bytes and is not read.
  EXPECT_EQ(TypedCompare(nullptr, a, 4, 5), -1);
  EXPECT_EQ(TypedCompare(a, nullptr, 4, 5), 1);
}

}  // namespace
}  // namespace cardora::services
