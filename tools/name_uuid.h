// Name-based UUIDs (RFC 4122 version 5, SHA-1): the same name always gives
// the same UUID, different names practically never the same, so that a
// card exported twice keeps its identity in other programs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace cardora::tools {

// The SHA-1 digest of the bytes (FIPS 180-4).
std::array<uint8_t, 20> Sha1(std::string_view bytes);

// The version 5 UUID of the name in this program's own namespace, in its
// usual text form (36 characters, lower-case hexadecimal).
std::string NameBasedUuid(std::string_view name);

}  // namespace cardora::tools
