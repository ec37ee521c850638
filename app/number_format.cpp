/*
 * Builds signed numbers as text, LongNumber on top of ShortNumber.
 */
#include "app/number_format.h"

namespace cardora::app {

std::string ShortNumber(int64_t value) {
  // Negated as unsigned, because the smallest int64_t has no positive counterpart and would
  // overflow.
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : value;
  const std::string digits = std::to_string(magnitude);
  return (value < 0 ? "-" : " ") + digits;
}

std::string LongNumber(int64_t value) {
  return ShortNumber(value) + " ";
}

}  // namespace cardora::app
