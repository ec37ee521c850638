// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, initial value and
// final complement 0xFFFFFFFF).
#pragma once

#include <cstdint>

namespace cardora::services {

// crc becomes the CRC-32 of the length bytes at address appended to what crc
// already covers: starting from 0 gives the standard checksum, feeding the
// result back continues it over the next piece. Any length is taken (pieces
// above 65535 bytes too); a length of 0 or below, or a null address, leaves
// crc as it is.
void Crc32Update(const void* address, int32_t length, uint32_t& crc);

}  // namespace cardora::services
