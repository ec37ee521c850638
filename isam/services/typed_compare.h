// Comparison of two byte runs of one field type, the order of keys in the
// engine's indexes.
#pragma once

#include <cstdint>

namespace cardora::services {

// -1, 0 or 1 as a is less than, equal to or greater than b; n is the low 16
// bits of length. Types:
//   0        always equal
//   1        unsigned integer of n bytes, little-endian
//   2, 3     signed (two's-complement) integer of n bytes, little-endian
//   4        16-bit signed integer (2 bytes)
//   5        32-bit signed integer (4 bytes)
//   6, 7     IEEE single (4 bytes) and double (8 bytes) in numeric order,
//            with -0 below +0 (NaNs by their bits, beyond the infinities)
//   8..11    Microsoft binary format single (first 4 bytes; byte 3 the
//            exponent, 0 for the value 0; top bit of byte 2 the sign)
//   12       Microsoft binary format double (8 bytes; byte 7 the exponent,
//            top bit of byte 6 the sign)
//   13       64-bit signed integer (8 bytes)
//   14       n bytes first to last as unsigned characters
//   15       as 14, with ASCII a..z taken as A..Z (other bytes by their code)
//   above 15 not equal: the type value itself is returned
//   below 0  not equal: the type value itself is returned
// Integer and binary-format types compare in plain numeric order; every
// binary-format value with exponent 0 is the number 0. Types 4-13 read their
// fixed number of bytes whatever length says. Null addresses compare equal
// when both are null, else the null one is smaller.
int16_t TypedCompare(const void* a, const void* b, int32_t length, int16_t type);

}  // namespace cardora::services
