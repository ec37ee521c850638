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
//
// Every operation that changes a file changes it whole or not at all: a
// failure on the way, a program killed in the middle, a full disk or a
// failing one leave the file as it was before the operation. The originals
// of what a change overwrites go first into a rollback journal beside the
// file (its name with "-journal" appended), so the database's directory must
// be writable for changes (-40 otherwise). The next program that finds a
// journal its maker left behind puts the file back from it before it reads
// anything. How hard each change is forced to disk is the durability level
// (IsamSetDurability, or the setting CARDORA_SYNC). Several operations may
// be made one change (a batch); other programs wait meanwhile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "isam/core/durability.h"
#include "isam/core/field_def.h"
#include "isam/core/integrity_report.h"
#include "isam/core/status_codes.h"
#include "isam/services/file_services.h"
#include "isam/services/lock_wait.h"

namespace cardora::isam {

// The status codes and the field definition of the engine.
using namespace core::status_words;
using core::FieldDef;
using core::kDurabilityFull;
using core::kDurabilityNormal;
using core::kDurabilityOff;

// Byte-range locks with wait and the engine-wide LockWait (in ticks).
using services::IsamGetLockWait;
using services::IsamLockRange;
using services::IsamSetLockWait;
using services::IsamUnlockRange;
using services::LockAbortCheckSet;
using services::LockWaitCheckSet;
using services::LockWaitProgress;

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
//
// Every open holds the file's presence mark, shared, for as long as it has
// the file open (so that a compaction can tell that no other program has it
// open), and once it holds the header it checks that the file it opened
// still has the name: a file put in its place meanwhile (a compaction does
// that) is opened in its turn, so no program goes on with a file that lost
// its name. The wait for the mark while another program has the file to
// itself is one without limit, as the header lock's; its end gives -8.
int16_t IsamOpen(const std::string& file_name, int16_t& slot);
// Opens a database file for reading only, as IsamOpen does otherwise: the
// file need not be writable (a file of mode 0444, a share mounted read-only)
// and nothing of it is written, so its bytes and its modification time stay
// as they are. It takes shared locks where IsamOpen takes exclusive ones
// (other readers go on; a change of another program waits for it and it
// for the change), and the header's open counter does not count it. Every
// operation that would change the file gives -42 (kStatusReadOnly): adding,
// rewriting and deleting records, soft locks (lock modes 2, 4 and 5),
// indexes, batches. Selecting an index does not count it among the index's
// users. A file that does not exist: 2; an empty file (which an open makes a
// database): -4; a change another program left half made, which a program
// that may write rolls back: -41.
int16_t IsamOpenReadOnly(const std::string& file_name, int16_t& slot);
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

// The system calls the engine's file and lock services have made since the
// program started (each host call counted as the calls it makes in the
// ordinary case), so that a benchmark shows what an operation costs.
int64_t IsamSystemCallCount();

// Free bytes on the file system that holds path (held at 2147483647). A
// path beginning with a drive letter and a colon gives -1: there are no
// drives on this system.
int32_t IsamFreeSpace(const std::string& path);

// The kind of file system that holds path (a file, or for a file not made
// yet its directory; empty: the current directory): its type as the kernel
// names it ("ext4", "nfs4", "cifs", "fuse.glusterfs") and whether it is a
// network file system, which programs on other machines reach too. Sharing a
// file there keeps it sound only where the file system hands every lock to
// every client and lets no client keep stale data or names (the README's
// section on sharing over a network). 0; -254 for a name holding a zero byte;
// otherwise the DOS error (2 or 3 when neither the name nor its directory
// exists), and kind is left as it was.
using services::FileSystemKind;
[[nodiscard]] int16_t IsamFileSystemKind(const std::string& path, FileSystemKind& kind);

// ---------------------------------------------------------------------------
// Cursor.

// Makes the named index current (empty name: none, physical order) and moves
// to its first record. -23 when no index has the name; the slot is then left
// without a current index.
int16_t IsamSelectIndex(int16_t slot, const std::string& index_name);
// First / last record in the current order.
int16_t IsamFirst(int16_t slot);
int16_t IsamLast(int16_t slot);
// Next / previous record in the current order. -254 without a current
// record. Past the end: no current record and only the end-of-file
// (beginning-of-file) flag set, status 0. Through an index that another
// program changed, the place is found again from the current record's key
// (-38 when that key is no longer in the index).
int16_t IsamNext(int16_t slot);
int16_t IsamPrev(int16_t slot);

// Search modes of IsamFind.
inline constexpr int16_t kFindEqual = 0;     // the first key equal to the search key
inline constexpr int16_t kFindNotBelow = 1;  // the first key >= the search key
inline constexpr int16_t kFindAbove = 2;     // the first key > the search key
inline constexpr int16_t kFindNotAbove = 3;  // the last key <= the search key
inline constexpr int16_t kFindBelow = 4;     // the last key < the search key
// Positions on the key the mode finds in the current index; key holds the
// index's KeyLength bytes (the key segments' bytes one after the other).
// The cursor lands on the first record of that key. Nothing found is not an
// error: no current record, both flags set, status 0. -254 without a current
// index or for a mode outside 0..4.
int16_t IsamFind(int16_t slot, const void* key, int16_t mode);
// Positions the cursor on the record at record_address (in an index: on
// that record among records of equal keys). On failure the cursor stays.
int16_t IsamGoto(int16_t slot, int32_t record_address);
// Reads the current record and those after it in the current order, up to
// count of them, into buffer (room for count records of the record length,
// one after the other), as count turns of IsamRead and IsamNext would, with
// the same checks and lock mode, under one hold of the header lock: each
// leaf and data block is read once. read: how many were read; their
// addresses go into addresses (room for count; may be null). The cursor
// then stands where the last IsamNext left it: on the record after the last
// one read, or with no current record and the end-of-file flag set. A
// failure stops the run where the single steps would have stopped: when a
// record cannot be read, the cursor stands on it (those before it are
// read); when a step fails (step_failed, may be null, tells which), on the
// last record read. The buffer holds nothing after the records read but
// zeros or what it held before. A record that another
// program holds a soft lock on (modes 2 and 4) ends the run before it with
// status 0; when it is the first, the call waits for it as IsamRead does.
// -254 without a current record, for a count below 1, a null buffer or a
// file without fields.
int16_t IsamReadMany(int16_t slot, void* buffer, int32_t count, int16_t lock_mode, int32_t& read,
                     int32_t* addresses = nullptr, bool* step_failed = nullptr);
// The end-of-file / beginning-of-file flag (-1 set, 0 clear); -1 when the
// slot is not open.
int16_t IsamEof(int16_t slot);
int16_t IsamBof(int16_t slot);
// The number of records of the file; 0 when the slot cannot be selected or
// its header read.
int32_t IsamRecordCount(int16_t slot);

// ---------------------------------------------------------------------------
// Records. buffer holds one record of the file's record length.
//
// Lock modes: 0 and 5 are for a caller that holds a soft lock on the record
// itself (an update is refused while more than one is counted); 1 and 3
// ignore soft locks when reading and refuse an update of a soft-locked
// record; 2 and 4 refuse a record another program holds a soft lock on and
// take one after success; 5 releases one. Modes 3-5 wait at most LockWait
// for byte-range locks and give up at once on a soft lock (-12); the others
// wait until the lock is gone or the user presses Esc (then -12).

// Adds the record and makes it current. Auto-number fields (type 3) given
// as 0 get the field's next number, written into buffer. -254 for a file
// without fields, -12 busy, -33 a key already in a unique index (nothing
// is left behind, the auto-numbers are given back and set to 0 in buffer).
int16_t IsamAdd(int16_t slot, void* buffer, int16_t lock_mode);
// Rewrites the current record with buffer. -37 when another program changed
// it since this program read it; a buffer identical to the stored record
// writes nothing.
int16_t IsamUpdate(int16_t slot, const void* buffer, int16_t lock_mode);
// Reads the current record into buffer; its CRC-32 becomes the kept one.
// tail_length (may be null) receives the length of the record's variable
// tail, 0 for files without one. -32 damaged record, -34 not a data block,
// -38 the cursor's index entry does not name this record's key.
int16_t IsamRead(int16_t slot, void* buffer, int16_t lock_mode, int32_t* tail_length = nullptr);
// Reads the record at record_address and makes it current.
int16_t IsamReadAt(int16_t slot, int32_t record_address, void* buffer, int16_t lock_mode);
// Deletes the current record; the record after it (in the current order)
// becomes current, or none with the end-of-file flag at the end.
int16_t IsamDelete(int16_t slot);
// Compares two texts as the engine's text keys do (ASCII letters without
// case) over the shorter length; when equal there, the longer is greater.
int16_t IsamCompare(const std::string& a, const std::string& b);

// ---------------------------------------------------------------------------
// Creating record files and indexes.

// Creates the file with the field definitions (the list ends at the first
// name that is empty or starts with a blank or control character; each
// field's Length and Offset are filled in) and leaves it open in slot (0:
// the lowest free slot, set to it). block_size: 0 the best-fit size, -1 the
// smallest that holds the definition, else that size rounded up to a
// multiple of 512 and kept between the two; set to the size chosen.
// initial_size > 0 pre-allocates that many bytes (rounded up to whole blocks)
// as free blocks. index_capacity is the number of indexes planned. -4 empty
// name, -5 the file exists, -7 no fields or a zero-length field that is not
// the last, -21 a length below 1, -3 no block size fits, -29 no room. A
// failed create leaves no file behind.
int16_t IsamCreate(const std::string& file_name, int32_t& block_size, int32_t& initial_size,
                   std::vector<FieldDef>& fields, int16_t index_capacity, int16_t& slot);
// Creates the index on the named fields (in key order) and fills it from the
// file's records. option 0: several records may have equal keys; otherwise
// keys are unique. -7 no key fields or a name that is no field, -23 a name
// empty or longer than 30 characters, -24 the name exists, -22 the directory
// is full, -3 the key is too long, -12 busy. An index whose filling fails
// (-33 for equal keys in a unique index) is removed again.
int16_t IsamCreateIndex(int16_t slot, const std::string& index_name, int16_t option,
                        const std::vector<std::string>& key_fields);
// Removes an index and its blocks. -23 no such index, -12 while a cursor
// (of any program) has it selected.
int16_t IsamDropIndex(int16_t slot, const std::string& index_name);

// One index of IsamCreateDatabase, as IsamCreateIndex takes it.
struct IndexDef {
  std::string name;
  int16_t option = 0;  // 0: several records may have equal keys
  std::vector<std::string> key_fields;
};
// IsamCreate and IsamCreateIndex for every index, in one step: the file gets
// its name only once it is complete (it is made under a private name beside
// it), so a failure, or a program killed on the way, leaves no file of that
// name (and other programs never see it half made). Statuses as
// IsamCreate's and IsamCreateIndex's; on success the file is open in slot.
// (IsamCreate alone is made whole the same way.)
int16_t IsamCreateDatabase(const std::string& file_name, int32_t& block_size, int32_t& initial_size,
                           std::vector<FieldDef>& fields, int16_t index_capacity,
                           const std::vector<IndexDef>& indexes, int16_t& slot);

// ---------------------------------------------------------------------------
// Durability and batches.

// How hard every change is forced to disk, for the whole engine:
// kDurabilityFull (the default): the journal (and, once, its directory) is
// forced before the file is written and the file before the change
// commits, so a change survives a power loss whole or not at all;
// kDurabilityNormal: the same without forcing, safe when a program dies but
// not when the power goes; kDurabilityOff: no journal (except for a batch
// too large to be kept in memory until its end). The level in force at
// the start is the setting CARDORA_SYNC ("full", "normal" or "off"), full
// when it is absent or none of these. -254 for another level. Whatever the
// level, every program rolls back a journal left behind that it finds.
int16_t IsamSetDurability(int16_t level);
int16_t IsamDurability();
// The level a text names ("full", "normal", "off", in any case); false for
// any other text.
bool IsamDurabilityFromText(const std::string& text, int16_t& level);

// A batch: every operation on the slot from IsamBatchBegin to
// IsamBatchCommit is one change, made whole or not at all (also when the
// program is killed meanwhile), and forced to disk once, at the commit. The
// batch holds the file's header lock throughout: other programs wait for it
// as for any lock (an import may keep them waiting a while). An operation of
// the batch that fails leaves the batch as it was before that operation; a
// batch that is rolled back, closed or never committed leaves the file as
// before IsamBatchBegin, and the slot's cursor there too.
//
// IsamBatchBegin waits for the lock without limit (-27 when ended by Esc);
// -254 when the slot has a batch open already; -40 when the journal cannot
// be made (the directory is not writable). IsamBatchCommit and
// IsamBatchRollBack: -254 without a batch open; a failed commit rolls the
// batch back and gives the failure.
int16_t IsamBatchBegin(int16_t slot);
int16_t IsamBatchCommit(int16_t slot);
int16_t IsamBatchRollBack(int16_t slot);

// Whether the rollback journal of the file exists: a change of it is under
// way in some program, or one was interrupted and the next program that
// opens the file rolls it back.
bool IsamJournalPresent(const std::string& file_name);

// ---------------------------------------------------------------------------
// Care of whole files: a copy taken while other programs use the file, the
// file rebuilt without the room its deleted records took, and the records of
// a damaged file saved into a new one. Each makes its new file under a
// private name beside where it goes, forces it to disk and checks it with
// the integrity check, and gives it its name only when it checks clean:
// -44 (the findings in the report) otherwise, and the new file is not kept.

// What a new file of the same kind as another is made with.
struct FileDefinition {
  int32_t block_size = 0;        // a size; for IsamRepair also a request as IsamCreate takes it
  std::vector<FieldDef> fields;  // as IsamCreate takes them
  std::vector<int32_t> auto_numbers;  // per field: the last number handed out, 0 for none
  std::vector<IndexDef> indexes;      // in the order they are made
};

struct FileCareReport {
  int32_t records = 0;          // records in the new file
  int32_t records_lost = 0;     // IsamRepair: records that could not be saved
  int64_t size_before = 0;      // bytes of the file the new one was made from
  int64_t size_after = 0;       // bytes of the new file
  core::IntegrityReport check;  // the new file's integrity check
};

// Copies the file to copy_name as it was between two changes: the file is
// opened for reading only and held as a reader while its bytes are copied,
// so no change of another program is half in the copy (changes wait for
// the copy meanwhile, and the copy for a change under way). The copy gets
// the file's permission bits and replaces a file of the name copy_name.
// Statuses of IsamOpenReadOnly (-41 for a change left half made); -8 when
// the wait for the file was ended; -254 when copy_name names the file itself;
// -29 when the disk is full; -44; DOS errors of making the copy.
int16_t IsamBackup(const std::string& file_name, const std::string& copy_name,
                   FileCareReport& report);

// Makes the file again with its records and indexes only: the same tag,
// block size, fields, index options and auto-number counters, the records
// in their physical order, so the file shrinks by the blocks its deleted
// records left. Only when no other program has the file open (the presence
// mark, taken alone; a counter of openers left too high by a program that
// died does not stand in the way, and the new file counts none): -43
// otherwise, with nothing changed. The new file is made beside the old one
// and checked; then the old one keeps the name file_name + ".bak" (a second
// name, replacing an older one of that name) and the new one takes
// file_name in one step, so that the name always gives a whole file, and a
// program that opened the old file meanwhile finds the new one (IsamOpen).
// It takes two slots of the engine (-10 when they are not free). Statuses
// of IsamOpen; -32 and the other statuses of a record that cannot be read (the file is left as it
// was: IsamRepair saves what can be saved); -44; DOS errors of the renames.
int16_t IsamCompact(const std::string& file_name, FileCareReport& report);

// Saves every record of a damaged file whose CRC-32 matches its bytes into a
// new file made with definition, its indexes built from them, at new_name
// (-5 when that exists). The definition's block size may be asked for as
// IsamCreate takes it (0 best fit, -1 the smallest): the records are looked
// for in blocks of the size it chooses. The damaged file is read on a read-only descriptor
// and never written: every block is looked through for record slots of the
// definition's record length in blocks of its block size, whatever the
// block's type word says, so records survive a damaged block list, index or
// type word. A record whose key a unique index already holds is lost.
// Auto-number counters are the definition's, or the highest number saved
// when that is higher. records_lost: the records the damaged header counts
// less those saved, or the slots in use whose CRC-32 does not match when
// they are more. -41 when a journal beside the file holds a change left half
// made (a program that opens it for changes rolls that back); -4 when it
// cannot be opened or its length holds no block; -44; DOS errors.
int16_t IsamRepair(const std::string& damaged_name, const std::string& new_name,
                   const FileDefinition& definition, FileCareReport& report);

// ---------------------------------------------------------------------------
// Soft record locks.

// Releases every soft lock the slot holds.
int16_t IsamUnlockAll(int16_t slot);
// Releases this program's soft lock on the slot's current record: 225 when
// it holds none on it.
int16_t IsamUnlockRecord(int16_t slot);

}  // namespace cardora::isam
