// Swapping and copying byte ranges inside one open file, through the file
// services. Used by the storage core to move parts of blocks in place.
//
// Lengths are 0..32767 bytes (the work buffer holds two of them); a length
// outside that range gives -254 and touches nothing. A failing seek, read or
// write ends the operation with its status; the work buffer is given back in
// every case. When the handle is the file of an open slot, the call is one
// change of that file, made whole or not at all like every other change
// (file_change.h); on any other handle it goes straight to the file.
#pragma once

#include <cstdint>

namespace cardora::isam::core {

// Exchanges the length bytes at position_a with those at position_b.
int16_t FileSwapRanges(int16_t handle, int32_t position_a, int32_t position_b, int32_t length);
// Copies the length bytes at position_b over those at position_a.
int16_t FileCopyRange(int16_t handle, int32_t position_a, int32_t position_b, int32_t length);

// The operation on (position_a, position_b), then on
// (position_c + length, position_b + length).
int16_t FileSwapRanges2(int16_t handle, int32_t position_a, int32_t position_b, int32_t position_c,
                        int32_t length);
int16_t FileCopyRange2(int16_t handle, int32_t position_a, int32_t position_b, int32_t position_c,
                       int32_t length);

}  // namespace cardora::isam::core
