// Durability levels of changes (file_change.h): how hard each change of a
// database file is forced to disk.
#pragma once

#include <cstdint>

namespace cardora::isam::core {

// No journal: a change that a dying program leaves half done stays so.
inline constexpr int16_t kDurabilityOff = 0;
// A journal that is not forced to disk: safe when a program dies, not when
// the power goes.
inline constexpr int16_t kDurabilityNormal = 1;
// The journal and the database forced to disk at the right moments: a
// change survives a power loss whole or not at all.
inline constexpr int16_t kDurabilityFull = 2;

}  // namespace cardora::isam::core
