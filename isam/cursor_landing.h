// What the cursor landed on when a move made a record current (the slot's
// Landing, engine_state.h), so that the operations on "the current record"
// act only on that record: when another program deleted it since, and its
// slot may hold another record by now, they give -38 instead.
#pragma once

#include <cstdint>

namespace cardora::isam {

// After a move through the current index: the record was reached through
// the entry whose key is key (KeyLength bytes).
void LandingSet(int32_t record_address, const uint8_t* key);
// After a move in physical order: the record's slot held crc (its CRC-32).
void LandingSetPhysical(int32_t record_address, uint32_t crc);
// Forgets it (adds, updates, reads by address, moves that find nothing).
void LandingClear();
// Whether something is remembered for the current record.
bool LandingHeld();
// After a move to the first or last key: the entry at the cursor's leaf
// position, when it holds one.
void LandingFromCursor();
// The key remembered for the current record, or nullptr (none, or one
// remembered in physical order).
const uint8_t* LandingKey();
// 0 when nothing is remembered for the current record, or when record (its
// data as read; crc the CRC-32 its slot holds) is the record the cursor
// landed on; -38 otherwise. Through an index the record must carry the key
// it was found under (as the index compares keys: the index must be
// selected); in physical order its slot must hold the CRC it held then,
// unless changed_allowed (a read takes the record as another program left
// it).
int16_t LandingCheck(const uint8_t* record, uint32_t crc, bool changed_allowed);

}  // namespace cardora::isam
