// Filling a new index from the records of its file.
#pragma once

#include <cstdint>
#include <string>

namespace cardora::isam::core {

// Empties the named index of the open file `file` and inserts the key of
// every record, in physical order (oldest data block first, slots in
// increasing order). -12 when the header's WriteLock is set; stops at the
// first failure (-32 for a record that does not match its CRC-32). The slot's
// FileState and CursorState, and the working context, are as before.
int16_t IndexBuild(int16_t file, const std::string& index_name);

}  // namespace cardora::isam::core
