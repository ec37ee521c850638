// The two ways the card program writes a number in its own text output (the
// set-up messages, the fatal error screen, the record count, the last line
// after an aborted run).
#pragma once

#include <cstdint>
#include <string>

namespace cardora::app {

// Inside a built text: a blank for zero and positive numbers, a minus sign
// for negative ones, then the digits (" 5", "-21").
std::string ShortNumber(int64_t value);

// A number printed as an item of a line: the short form followed by one
// blank (" 5 ", "-21 ").
std::string LongNumber(int64_t value);

}  // namespace cardora::app
