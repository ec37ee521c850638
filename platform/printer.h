// The printer of a display: where a printout goes.
//
// Reached through the display: CurrentDisplay().Printer(). A printout is
// appended to the file named by CARDORA_PRINTER when that is set, or fed on
// its standard input to the CUPS client `lp`, started from the PATH without
// a shell (no text of the printout reaches a command line).
#pragma once

#include <cstdint>
#include <string_view>

namespace cardora::platform {

// The printer error raised when a printout cannot be delivered (DOS-style
// "Device fault").
inline constexpr int16_t kPrinterError = 25;

class PrinterPort {
 public:
  // Sends the text as one printout: 0, or kPrinterError when the file could
  // not be written or `lp` could not be started, stopped reading or failed.
  int16_t Print(std::string_view text);
};

}  // namespace cardora::platform
