// The ISAM engine's public operations.
//
// A program opens database files into numbered slots (1..MaxFiles) and works
// on them through these operations. Every operation returns a 16-bit status:
// 0 = success, a negative engine code (isam/core/status_codes.h), or a
// positive DOS error number passed up from the file services. None throws
// or stops the program. Arguments that an operation changes are passed by
// reference.
//
// Several programs may share one database file; byte-range locks on the file
// keep them apart and are always released before an operation returns.
#pragma once

#include <cstdint>
#include <string>

#include "isam/core/engine_state.h"
#include "isam/core/status_codes.h"
#include "isam/services/lock_wait.h"

namespace cardora::isam {

// Byte-range locks with wait and the engine-wide LockWait (in ticks).
using services::IsamGetLockWait;
using services::IsamLockRange;
using services::IsamSetLockWait;
using services::IsamUnlockRange;
using services::LockAbortCheckSet;

// ---------------------------------------------------------------------------
// Start-up, open and close.

// Starts (or restarts) the engine with slot_count slots (at least 1, else
// -254). A restart closes every open slot first. LockWait becomes 182.
int16_t IsamInit(int16_t slot_count);
// IsamInit with the slot count of the last start, or 4 when never started.
int16_t IsamAutoInit();
// Sets the tag text written into new files and compared at open (its first
// 64 characters): 0, or -1 when a tag is already set (the first start sets
// the version banner when none was set). A single blank " " opens files of
// any tag.
int16_t IsamSetTag(const std::string& text);
// The engine's version banner (the default tag text).
std::string IsamVersionBanner();

// Opens a database file into a slot. slot 0 (or below) takes the lowest free
// slot and is set to it. A file that does not exist yet, or is empty, is
// made an empty database (a 512-byte header with the tag and no fields).
// Starts the engine when it is not running. Statuses: -4 the file cannot be
// opened, an empty name, or an existing file shorter than 512 bytes; -8 the
// header could not be locked; -9 another tag; -10 all slots in use; -11 not
// a database header; -14 slot above MaxFiles or already in use. A failed
// open leaves no slot claimed and an existing file unchanged. On success the
// slot follows no index and stands on the first record in physical order.
int16_t IsamOpen(const std::string& file_name, int16_t& slot);
// Closes one slot (releasing its soft locks and its index). A failed close
// leaves the slot open. Closing the last slot stops the engine; the next
// open restarts it with the same slot count.
int16_t IsamClose(int16_t slot);
// Closes every open slot.
void IsamCloseAll();

// ---------------------------------------------------------------------------
// Questions about an open slot (no file access).

// The file services' handle, -1 when the slot is not open.
int16_t IsamFileHandle(int16_t slot);
// The block size; 0 unless it is a multiple of 512 from 512 to 65535 (and
// when the slot is not open).
int32_t IsamBlockSize(int16_t slot);
// The record length; -1 when the slot is not open.
int32_t IsamRecordLength(int16_t slot);
// -1 when the file's last field is a zero-length (type 0) field; 0 otherwise
// and when the slot is not open.
int16_t IsamHasVariableTail(int16_t slot);
// The current record's address; 0 when none or the slot is not open.
int32_t IsamCurrentRecord(int16_t slot);
// The CRC-32 kept for the current record; 0 when the slot is not open.
uint32_t IsamCurrentCrc(int16_t slot);
// The current index's name without trailing blanks and zero bytes; empty
// when none.
std::string IsamIndexName(int16_t slot);

// Free bytes on the file system that holds path (held at 2147483647). A
// path beginning with a drive letter and a colon gives -1: there are no
// drives on this system.
int32_t IsamFreeSpace(const std::string& path);

// ---------------------------------------------------------------------------
// Cursor.

// Makes the named index current (empty name: none, physical order) and moves
// to its first record. -23 when no index has the name; the slot is then left
// without a current index.
int16_t IsamSelectIndex(int16_t slot, const std::string& index_name);
// First / last record in the current order.
int16_t IsamFirst(int16_t slot);
int16_t IsamLast(int16_t slot);

// ---------------------------------------------------------------------------
// Soft record locks.

// Releases every soft lock the slot holds.
int16_t IsamUnlockAll(int16_t slot);

}  // namespace cardora::isam
