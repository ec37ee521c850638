// Byte-range locks of the host: Linux open-file-description locks
// (F_OFD_SETLK). They belong to the open file description, not to the
// process: two descriptors opened separately conflict even inside one
// process, while descriptors shared by dup or fork share their locks.
// Unlocking part of a range splits it; locks of one description never
// conflict with each other and merge where they touch or overlap.
#pragma once

#include <cstdint>

namespace cardora::platform::host {

// Takes an exclusive lock on length bytes from position without waiting:
// 0, 33 when another open file description holds an overlapping lock, or the
// DOS number of another failure. length must be at least 1.
int16_t HostLockRange(int fd, int64_t position, int64_t length);
// Takes a shared lock on the bytes without waiting, as a reader does: it
// keeps exclusive locks of others away (33 while one is held) but not other
// shared ones; works on a descriptor opened for reading only.
int16_t HostLockRangeShared(int fd, int64_t position, int64_t length);
// Releases the bytes (whether or not they were locked): 0 or a DOS number.
int16_t HostUnlockRange(int fd, int64_t position, int64_t length);

// Whether the kernel takes open-file-description locks: tries one on a
// private temporary file. The answer is found once and then remembered.
bool HostRangeLocksSupported();

}  // namespace cardora::platform::host
