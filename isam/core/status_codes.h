// The engine's status codes: the one table of them.
//
// Every engine operation reports a 16-bit status: 0 = success, one of the
// negative codes below, or a positive DOS error number passed up from the
// file services (2 file not found, 5 access denied, 33 lock violation, ...).
#pragma once

#include <cstdint>

// The codes live in a namespace of their own so that the engine's public
// header can offer them, and only them, to its callers.
namespace cardora::isam::core::status_words {

inline constexpr int16_t kStatusOk = 0;
// IsamCreate: no block size can hold the definition (also: a leaf would hold
// fewer than 4 keys of an index).
inline constexpr int16_t kStatusNoBlockSize = -3;
// The file cannot be opened, an existing file is shorter than 512 bytes, or
// the file name is empty.
inline constexpr int16_t kStatusCannotOpen = -4;
// IsamCreate: the file already exists.
inline constexpr int16_t kStatusFileExists = -5;
// No fields; a type-0 field that is not the last; no key fields; a key field
// that is not a field of the file; auto-number field not found.
inline constexpr int16_t kStatusBadFields = -7;
// A byte-range lock was not obtained.
inline constexpr int16_t kStatusLockFailed = -8;
// The file's tag differs from the engine's tag text.
inline constexpr int16_t kStatusWrongTag = -9;
// All slots are in use.
inline constexpr int16_t kStatusNoFreeSlot = -10;
// The header's first six bytes are not zero; a block has the wrong type for
// the operation; a list or node type the routine does not handle.
inline constexpr int16_t kStatusWrongBlockType = -11;
// The file is marked busy (header word at 10), or the record is soft-locked
// by another program; or the index is selected by a cursor.
inline constexpr int16_t kStatusBusy = -12;
// The engine is not started.
inline constexpr int16_t kStatusNotStarted = -13;
// Slot number out of range, slot already open (open), slot not open (others).
inline constexpr int16_t kStatusBadSlot = -14;
// Short read of a block; block number out of range or too far beyond the end.
inline constexpr int16_t kStatusBadBlock = -16;
// IsamCreate: no block could be obtained for the field definitions.
inline constexpr int16_t kStatusNoFieldBlock = -17;
// A list link leads outside 1..65535, or a block to unlink is not on its list.
inline constexpr int16_t kStatusDamagedList = -19;
// A field whose type has no implied length has a length below 1.
inline constexpr int16_t kStatusBadFieldLength = -21;
// The index entry does not fit in the index directory.
inline constexpr int16_t kStatusDirectoryFull = -22;
// No index of that name; an index name empty or longer than 30 characters.
inline constexpr int16_t kStatusNoSuchIndex = -23;
// An index of that name already exists.
inline constexpr int16_t kStatusIndexExists = -24;
// A key segment starts outside the record.
inline constexpr int16_t kStatusSegmentStart = -25;
// A key segment ends beyond the record.
inline constexpr int16_t kStatusSegmentEnd = -26;
// The lock wait expired, or the user pressed Esc during an endless wait.
inline constexpr int16_t kStatusLockWaitOver = -27;
// A link or a block's own-number word is 0 where a block is expected.
inline constexpr int16_t kStatusZeroLink = -28;
// Short write; not enough free disk space.
inline constexpr int16_t kStatusDiskFull = -29;
// The slot's soft-lock table is full.
inline constexpr int16_t kStatusSoftLockTableFull = -30;
// A record's stored CRC-32 does not match its contents.
inline constexpr int16_t kStatusBadCrc = -32;
// A key that already exists in an index with unique keys.
inline constexpr int16_t kStatusDuplicateKey = -33;
// A record address that does not point into a data block.
inline constexpr int16_t kStatusNotDataBlock = -34;
// Old and new key differ in a key segment whose PartialStop flag is set.
inline constexpr int16_t kStatusPartialStop = -35;
// The tree walk ended on a node of the wrong kind; nodes to merge do not
// share a parent or a kind.
inline constexpr int16_t kStatusWrongNode = -36;
// The record was changed by another program since this program read it.
inline constexpr int16_t kStatusRecordChanged = -37;
// The current record's key is no longer in the index; the current record is
// not the record the cursor landed on any more (another program deleted it,
// and its slot may hold another record now).
inline constexpr int16_t kStatusKeyVanished = -38;
// The file has reached its largest size: 65,535 blocks after the header.
inline constexpr int16_t kStatusFileFull = -39;
// The rollback journal cannot be made (or taken away) beside the database:
// the database's directory must be writable for a change.
inline constexpr int16_t kStatusJournalUnavailable = -40;
// An interrupted change waits to be rolled back from its journal, and this
// open of the file cannot do it (it only reads): nothing is read.
inline constexpr int16_t kStatusHotJournal = -41;
// The file is open for reading only: the operation would change it.
inline constexpr int16_t kStatusReadOnly = -42;
// Another program has the file open (an operation that needs the file to
// itself, such as compacting it).
inline constexpr int16_t kStatusFileInUse = -43;
// A copy or a new file the engine made does not check clean (it is not
// kept).
inline constexpr int16_t kStatusCopyNotSound = -44;
// No current record, no record definition, or an argument out of range.
inline constexpr int16_t kStatusNoRecord = -254;
// Soft locks: the record is not in the slot's soft-lock table; no free entry.
inline constexpr int16_t kStatusSoftLockNotHeld = 225;
inline constexpr int16_t kStatusSoftLockNoEntry = 226;

}  // namespace cardora::isam::core::status_words

namespace cardora::isam::core {
using namespace status_words;
}  // namespace cardora::isam::core
