// Engine statuses in words, for the tools' messages.
#pragma once

#include <cstdint>
#include <string>

namespace cardora::tools {

// "what it means (status N)", e.g. "the lock wait ran out (status -27)".
std::string StatusText(int16_t status);

}  // namespace cardora::tools
