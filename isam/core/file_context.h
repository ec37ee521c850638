// Block access on the current file: making a file current, moving whole
// blocks between the file and the block buffer with optional range locks,
// allocating and freeing blocks, the header's block lists and an index's own
// block list, the field table, and the work buffers.
//
// There is no block cache: every access reads or writes the file, so that
// programs sharing a file see each other's changes at once. Every routine
// returns 0 or a status (status_codes.h, or a positive DOS error of the file
// services) and never throws.
//
// Most routines work on "the current file", the one FileSelect made current
// (its handle and block size come from Engine().file_state), and on the one
// block buffer (BlockBuffer(), at least BlockSize bytes).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cardora::isam::core {

// Lock modes of block transfers and list operations.
inline constexpr int16_t kLockNone = 0;               // nothing before, nothing after
inline constexpr int16_t kLockWaitAndRelease = 1;     // lock (wait without limit), unlock after
inline constexpr int16_t kLockWaitAndKeep = 2;        // lock (wait without limit), keep the lock
inline constexpr int16_t kLockBoundedAndRelease = 3;  // lock (wait at most LockWait), unlock
inline constexpr int16_t kLockBoundedAndKeep = 4;     // lock (wait at most LockWait), keep
inline constexpr int16_t kLockReleaseOnly = 5;        // nothing before, unlock after (ends 2 or 4)

// Wait arguments of the range locks: try once, and wait without limit
// (until the lock is obtained or the user presses Esc).
inline constexpr int32_t kWaitOnce = 0;
inline constexpr int32_t kWaitForever = -1;

// List types of BlockListLink.
inline constexpr int16_t kListFree = -1;   // header FreeHead 106, FreeCount 110; singly linked
inline constexpr int16_t kListFields = 1;  // header FieldBlocksHead 92, count 96; singly linked
inline constexpr int16_t kListData = 3;    // DataHead 114, DataTail 118, DataCount 122; doubly
inline constexpr int16_t kListUnused = 5;  // header 134, count 138; singly linked

// Makes slot `file` current: its FileState and CursorState become the
// working copies. -13 when the engine is not started; -14 when the slot is
// out of range or not open (the working context is left as it was). Then,
// on request, reloads the index names (IndexNamesLoad) and the field table
// (FieldTableLoad). A non-empty index_name becomes the working index name
// (blank-padded to 30) and the index is selected (IndexSelectCore); one of
// more than 30 characters (trailing blanks and zero bytes aside) gives -23;
// an empty one empties the working index name.
int16_t FileSelect(int16_t file, const std::string& index_name, bool reload_index_names,
                   bool reload_fields);

// Stores the working CursorState and FileState back into the current slot
// (each only when the slot's string is long enough to take it).
void FileSave();

// Transfers block `block` between the file and the block buffer: read != 0
// reads it into the buffer, read == 0 writes the buffer to it. lock_mode is
// one of the kLock* modes (lock failure: -8, nothing transferred). A short
// read gives -16, a short write -29; the range is released after the
// transfer for modes 1, 3 and 5, also when the transfer failed.
int16_t BlockIo(int32_t block, int16_t read, int16_t lock_mode);

// Takes a block: the head of the free list, else a new block appended at the
// end of the file (which grows by exactly one block; -39 when the file has
// 65535 blocks after block 0 already). The block is written
// zero with type -1 and its own number at offset 2; the caller gives it its
// real type (through BlockListLink or NodeListLink). Uses the block buffer.
// The caller holds block 0's range.
int16_t BlockAlloc(int32_t& block);

// Gives a block back: it is written zero with type -1 and its own number at
// 2, and pushed on the free list. The block may be the one just past the end
// of the file (the file grows by one block; -29 when the disk lacks the
// room); any other block beyond the end, or outside 1..65535: -16. Uses the
// block buffer. The caller holds block 0's range.
int16_t BlockFree(int32_t block);

// Inserts a block into, or removes it from, one of the header's lists
// (kList*): the singly linked ones are stacks at their head; the data block
// list is doubly linked (Older at 2, Newer at 6) and inserts at DataHead.
// The block's type word becomes list_type. A list type not handled: -11; a
// block outside 1..65535: -16; a damaged list, or a block that is not on the
// list it is removed from: -19; a neighbour that cannot be locked: -8.
// lock_mode governs the block's own range (kLock*). Works in place on the
// file; the block buffer is left alone.
int16_t BlockListLink(int32_t& block, int16_t list_type, int16_t insert, int16_t lock_mode);

// The same for the current index's own block list (ends NodesFirst, the
// insert end, and NodesLast in the index entry; links NextInIndex at 2 and
// PrevInIndex at 6). node_type must be 6, 7 or 8 (else -11); it is written
// into the block's type word. The working IndexParams' NodesFirst and
// NodesLast follow the change. Callers hold IndexEntryLock.
int16_t NodeListLink(int32_t& block, int16_t node_type, int16_t insert, int16_t lock_mode);

// Loads the current file's field table from its descriptors (block 0 or the
// field block list) and its RecordLength, FieldCount and VariableTail into
// the working FileState. Uses the block buffer.
int16_t FieldTableLoad();

// Makes memory block `memory_block` (a number of the memory services, 0 for
// none) at least size bytes of the given kind. When it is smaller a new block
// is taken and the old one freed; when the new one cannot be had, the old one
// stays and the memory services' last error is returned.
int16_t BufferEnsure(int16_t& memory_block, int32_t size, int16_t kind);

// ---------------------------------------------------------------------------
// Small transfers on the current file, for fields of other blocks (links,
// counts, single pointers) read and written in place.

// File position of a block of the current file.
int64_t BlockPosition(int32_t block);
// Reads count bytes at position: 0, -16 when fewer arrived, or the service's
// status.
int16_t FileReadAt(int64_t position, void* buffer, int32_t count);
// Writes count bytes at position: 0, -29 when fewer were stored, or the
// service's status.
int16_t FileWriteAt(int64_t position, const void* buffer, int32_t count);
// Reads the data blocks given (block numbers, ascending, each once) for an
// operation under block 0's range with few calls, and hands each to
// each(block, bytes): their ranges are taken at once, up to a megabyte a
// call (without waiting: a range of which another program holds a part is
// left out), and neighbours are read together. A block that is left out,
// that the operation wrote, or that cannot be read is not handed: the
// caller reads it itself, with the waits and checks of a single read.
// Nothing is read without a change open (file_change.h).
void BlocksReadTogether(const std::vector<int32_t>& blocks,
                        const std::function<void(int32_t, const uint8_t*)>& each);

// The next read of these bytes comes from the file itself, not from what
// this operation read of them before (file_change.h).
void FileForget(int64_t position, int32_t count);
int16_t ReadLongAt(int64_t position, int32_t& value);
int16_t WriteLongAt(int64_t position, int32_t value);
int16_t ReadWordAt(int64_t position, int16_t& value);
int16_t WriteWordAt(int64_t position, int32_t value);

// Number of whole blocks of the current file (its length / BlockSize).
int16_t FileBlockCount(int32_t& count);

// Sets the current file's length (a longer file reads as zero bytes in the
// new part).
int16_t FileSetLength(int64_t length);

// Range locks on the current file. wait: kWaitOnce, kWaitForever or a
// number of ticks. Return 0 or the lock routine's status (-27 when a wait
// ran out, the services' refusal otherwise). Block 0's range (a range at
// position 0) is the one every change is made under (file_change.h): its
// first hold may roll back a hot journal first, and a failure of that is
// returned with the range given back.
int16_t LockFileRange(int64_t position, int32_t length, int32_t wait);
void UnlockFileRange(int64_t position, int32_t length);
// UnlockFileRange after an operation that ended with status: for block 0's
// range, a failure rolls back what the operation wrote and the outermost
// hold commits a success (ChangeHoldEnd). Returns status, or the commit's
// failure.
int16_t ReleaseFileRange(int64_t position, int32_t length, int16_t status);
// A block's range: BlockSize bytes at block x BlockSize.
int16_t LockBlock(int32_t block, int32_t wait);
void UnlockBlock(int32_t block);

// Holds block 0's range of the current file for the time of a public
// operation: BlockSize bytes, or the first length bytes (open and close lock
// the first 512). What the operation writes meanwhile is one change
// (file_change.h). Finish ends the hold with the operation's status: a
// failure rolls back what it wrote, the outermost hold commits a success; it
// returns the status, or the commit's failure. A hold that is not finished
// ends as a failed one.
class HeaderHold {
 public:
  explicit HeaderHold(int32_t wait = kWaitForever, int32_t length = 0);
  ~HeaderHold();
  HeaderHold(const HeaderHold&) = delete;
  HeaderHold& operator=(const HeaderHold&) = delete;

  // 0 when the range is held, else why not (the lock routine's status, or
  // the failure of rolling back a hot journal).
  int16_t status() const { return status_; }
  // Whether it was the lock itself that was not obtained.
  bool lock_refused() const { return lock_refused_; }
  int16_t Finish(int16_t status);

 private:
  int32_t length_;
  int16_t status_;
  bool held_;
  bool lock_refused_;
};

}  // namespace cardora::isam::core
