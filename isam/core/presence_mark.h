// The presence mark of a database file (file_layout.h, kPresenceByte): every
// program holds it shared for as long as it has the file open, so that a
// program that takes it alone knows that no other one has the file open,
// whatever the header's open counter says (a program that died leaves the
// counter too high, but its locks went with it).
#pragma once

#include <cstdint>

namespace cardora::isam::core {

// Takes the mark on the file open under handle, waiting (as for a lock
// without limit) while a program holds it alone: 0, -27 when the wait was
// ended, or the services' status.
int16_t PresenceMarkTake(int16_t handle);
// Makes the mark the caller holds its own alone, once: 0, or -43 while
// another program holds it (the mark stays shared then). Without range locks
// (lock mode 0) nobody can be seen: -43 unless the header's open counter
// says that the caller is the only opener (open_count 1).
int16_t PresenceMarkTakeAlone(int16_t handle, int16_t open_count);
// Gives the mark back (the file's close does it too).
void PresenceMarkRelease(int16_t handle);

}  // namespace cardora::isam::core
