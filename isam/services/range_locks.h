// Byte-range locks with a lock table.
//
// Lock mode 2: the host's open-file-description locks; 0: no locking (every
// lock and unlock succeeds at once and does nothing). The network-shell mode 1
// does not exist on this host.
//
// Table: 100 entries of (handle, position, length, use count). The same range
// (handle, position, length) locked again only raises its use count and is
// given back when the count returns to 0; the same handle and position with
// another length is refused (-1).
//
// Ranges of different entries may overlap (a header block and its first 512
// bytes, a block and a counter inside it). Per handle the layer counts, byte
// by byte, how many entries cover it: a byte is taken from the kernel when its
// count rises from 0 and given back when it falls to 0. So this program's
// nested and overlapping locks act as counted locks, and other programs see
// the union of them until the last one covering a byte is released.
//
// On a handle opened for reading only (FileOpenReadOnly) every lock is a
// shared one, as a reader takes it: it keeps other programs' exclusive locks
// away but not other readers' shared ones.
//
// Locks belong to this program's open file: a process made by fork shares the
// parent's open files and so its locks, and starts with an empty lock table (it
// never releases the parent's locks); to lock for itself it opens the file
// anew.
#pragma once

#include <cstdint>

namespace cardora::services {

inline constexpr int kLockTableSize = 100;
inline constexpr int16_t kLockModeNone = 0;
inline constexpr int16_t kLockModeNetworkShell = 1;
inline constexpr int16_t kLockModeRange = 2;

// Locks length bytes (1..65535) at position (read as unsigned 32-bit) of an
// open handle, without waiting. 0; -1 when an entry with the same handle and
// position has another length, or for a length outside 1..65535; -2 when the
// table is full; 6 / 106 for a bad handle; otherwise the host's error, 33 when
// another program holds an overlapping range (the table is then unchanged).
// Lock mode 0: 0 at once. Starts the layer when nobody has.
int16_t RangeLock(int16_t handle, int32_t position, int32_t length);
// RangeLock of a range of up to 2^31 - 1 bytes: for the engine's reads of
// many blocks under its header lock, which take them with one call.
int16_t RangeLockWide(int16_t handle, int32_t position, int32_t length);
// Lowers the use count of that exact range and releases it at 0: 0, or 33
// when no such range is in the table (lock mode 0: 0 at once).
int16_t RangeUnlock(int16_t handle, int32_t position, int32_t length);
// RangeUnlock, except that the bytes it frees stay taken in the kernel
// until RangeReleaseDeferred (a lock of them meanwhile needs no call of the
// kernel). For a program that holds a lock every other program takes before
// any other (the engine's header lock): the ranges it lets go meanwhile
// are given back all at once when it lets that one go.
int16_t RangeUnlockDeferred(int16_t handle, int32_t position, int32_t length);
// Gives the kernel back the bytes RangeUnlockDeferred kept for the handle
// that no entry covers: in one call when no range still held lies between
// them.
void RangeReleaseDeferred(int16_t handle);
// Releases every range of the table and empties it.
void RangeUnlockAll();

// Marks: one-byte shared locks outside the table that a program holds for
// as long as it likes (the engine holds one for as long as it has a file
// open). Several programs may hold a mark at once; RangeMarkExclusive makes
// this handle's mark exclusive, once, when no other program holds it (33
// when one does, and it stays shared), which shuts out every other program's
// RangeMark until RangeMarkRelease or the handle's close. Taking a mark the
// handle holds changes nothing. 0, 6 / 106 for a bad handle, or the host's
// error (33 while another program holds the byte exclusively). Lock mode 0:
// 0 at once.
int16_t RangeMark(int16_t handle, int32_t position);
int16_t RangeMarkExclusive(int16_t handle, int32_t position);
void RangeMarkRelease(int16_t handle, int32_t position);

// 0 or 2; -1 while the layer has not been started.
int16_t LockModeGet();
// Sets the lock mode to 0 or 2 (2 only when the kernel takes the locks):
// 0 when done; -1 when refused: another value, or a lock has already been taken
// since the layer started (the mode then stays as it is). Starts the layer
// when nobody has.
int16_t LockModeSet(int16_t mode);

}  // namespace cardora::services
