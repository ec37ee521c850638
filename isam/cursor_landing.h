// Whether the current record was reached through an index entry: its
// address is kept in the slot's FileState (its reserved bytes at 40). A read
// of that record checks the record's key against the entry's key at the
// cursor's leaf position while the index is unchanged, so that an entry that
// names a slot now holding another record gives a status instead of that
// record's data.
#pragma once

#include <cstdint>

namespace cardora::isam {

// In the working FileState: the record the cursor landed on.
void LandingSet(int32_t record_address);
// Forgets it (moves in physical order, adds, updates, reads by address).
void LandingClear();
// 0 when nothing is remembered for the current record, when the index has
// changed since, or when record (as read) has the key of the entry at the
// cursor's leaf position; -38 otherwise. Needs the current index selected
// (its segments loaded) when something is remembered.
int16_t LandingCheck(const uint8_t* record);
// Whether something is remembered for the current record.
bool LandingHeld();
// After a move to the first or last key: the current record was reached
// through the index when the cursor holds a leaf position.
void LandingFromCursor();

}  // namespace cardora::isam
