// A record's keys in every index of the current file, as one change: when
// one index refuses, the indexes already changed are put back, so that all
// indexes of the file either name the record under its key or none does.
//
// The index names must be loaded (Engine().index_names). The working index
// name, its parameters and the current RecordAddress are as before when the
// calls return; the block buffer is used. The caller holds block 0's range.
#pragma once

#include <cstdint>

namespace cardora::isam::core {

// The record's key, with record_address, into every index.
int16_t IndexKeysInsert(const uint8_t* record, int32_t record_address);
// The pair (key, record_address) out of every index.
int16_t IndexKeysRemove(const uint8_t* record, int32_t record_address);
// Every index whose key bytes differ between old_record and new_record:
// the old pair out and the new one in. -35 (nothing changed) when a
// difference lies in a PartialStop segment. changed tells whether any index
// was touched.
int16_t IndexKeysUpdate(const uint8_t* old_record, const uint8_t* new_record,
                        int32_t record_address, bool& changed);

}  // namespace cardora::isam::core
