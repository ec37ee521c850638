#include "isam/services/typed_compare.h"

namespace cardora::services {
namespace {

using Bytes = const uint8_t*;

int Order(unsigned a, unsigned b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Little-endian unsigned integers of n bytes: most significant byte first.
int CompareUnsigned(Bytes a, Bytes b, int n) {
  for (int i = n - 1; i >= 0; --i) {
    if (a[i] != b[i]) return Order(a[i], b[i]);
  }
  return 0;
}

// Two's-complement integers of n bytes. With equal signs the unsigned order
// of the bit patterns is the numeric order (for negatives too: -1 is all ones).
int CompareSigned(Bytes a, Bytes b, int n) {
  if (n <= 0) return 0;
  const bool a_negative = (a[n - 1] & 0x80) != 0;
  const bool b_negative = (b[n - 1] & 0x80) != 0;
  if (a_negative != b_negative) return a_negative ? -1 : 1;
  return CompareUnsigned(a, b, n);
}

// IEEE sign-and-magnitude numbers of n bytes: the sign first (set is smaller,
// so -0 < +0), then the magnitude bits, reversed for two negatives.
int CompareIeee(Bytes a, Bytes b, int n) {
  const bool a_negative = (a[n - 1] & 0x80) != 0;
  const bool b_negative = (b[n - 1] & 0x80) != 0;
  if (a_negative != b_negative) return a_negative ? -1 : 1;
  const int magnitude = CompareUnsigned(a, b, n);
  return a_negative ? -magnitude : magnitude;
}

// Microsoft binary format of n bytes (4 or 8): byte n-1 the exponent (0 means
// the value 0), the top bit of byte n-2 the sign, the rest the mantissa, most
// significant byte n-2.
int BinaryFormatClass(Bytes x, int n) {
  if (x[n - 1] == 0) return 0;
  return (x[n - 2] & 0x80) != 0 ? -1 : 1;
}

int CompareBinaryFormat(Bytes a, Bytes b, int n) {
  const int a_class = BinaryFormatClass(a, n);
  const int b_class = BinaryFormatClass(b, n);
  if (a_class != b_class) return a_class < b_class ? -1 : 1;
  if (a_class == 0) return 0;
  int magnitude = Order(a[n - 1], b[n - 1]);
  if (magnitude == 0) magnitude = Order(a[n - 2] & 0x7F, b[n - 2] & 0x7F);
  if (magnitude == 0) magnitude = CompareUnsigned(a, b, n - 2);
  return a_class < 0 ? -magnitude : magnitude;
}

int CompareText(Bytes a, Bytes b, int n, bool ignore_case) {
  for (int i = 0; i < n; ++i) {
    unsigned x = a[i];
    unsigned y = b[i];
    if (ignore_case) {
      if (x >= 'a' && x <= 'z') x -= 32;
      if (y >= 'a' && y <= 'z') y -= 32;
    }
    if (x != y) return Order(x, y);
  }
  return 0;
}

}  // namespace

int16_t TypedCompare(const void* a, const void* b, int32_t length, int16_t type) {
  if (type < 0 || type > 15) return type;
  if (type == 0) return 0;
  if (a == nullptr || b == nullptr) {
    if (a == b) return 0;
    return a == nullptr ? -1 : 1;
  }
  const auto* x = static_cast<Bytes>(a);
  const auto* y = static_cast<Bytes>(b);
  const int n = static_cast<int>(static_cast<uint32_t>(length) & 0xFFFF);
  switch (type) {
    case 1:
      return static_cast<int16_t>(CompareUnsigned(x, y, n));
    case 2:
    case 3:
      return static_cast<int16_t>(CompareSigned(x, y, n));
    case 4:
      return static_cast<int16_t>(CompareSigned(x, y, 2));
    case 5:
      return static_cast<int16_t>(CompareSigned(x, y, 4));
    case 6:
      return static_cast<int16_t>(CompareIeee(x, y, 4));
    case 7:
      return static_cast<int16_t>(CompareIeee(x, y, 8));
    case 8:
    case 9:
    case 10:
    case 11:
      return static_cast<int16_t>(CompareBinaryFormat(x, y, 4));
    case 12:
      return static_cast<int16_t>(CompareBinaryFormat(x, y, 8));
    case 13:
      return static_cast<int16_t>(CompareSigned(x, y, 8));
    case 14:
      return static_cast<int16_t>(CompareText(x, y, n, false));
    default:
      return static_cast<int16_t>(CompareText(x, y, n, true));
  }
}

}  // namespace cardora::services
