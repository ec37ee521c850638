// Changes of a database file, made whole or not at all.
//
// Every write of the engine happens while it holds block 0's range, and every
// program takes that range before it reads anything. So one change is what
// the engine writes between taking the range and letting it go (or, for a
// batch, between the batch's begin and its end): until then the written
// bytes are kept here as changed 512-byte pages, and this program's reads see
// them. When the outermost hold ends, the change commits: the originals of
// the pages it overwrites go into the rollback journal beside the file
// (rollback_journal.h), the pages into the file, and the journal is deleted;
// the durability level says what is forced to disk on the way. A change whose
// operation failed is dropped instead, and a failure while the file itself is
// written rolls it back from the journal: the file is as before the change.
// A change that grows beyond Engine().change_spill_bytes writes its pages
// early (journaled first, at every durability level) and goes on.
//
// The first hold of block 0's range also looks for a hot journal (one left
// by a program that died during a change): it is rolled back before anything
// is read, and the header's open counter no longer counts that program.
//
// Only files attached here (ChangesAttach: the engine's open does it) are
// followed; the block-access layer (file_context.cpp) reads and writes every
// other handle directly. Every function works on the current file (its
// handle in Engine().file_state) and returns 0 or a status.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "isam/core/engine_state.h"

namespace cardora::isam::core {

// ---------------------------------------------------------------------------
// Durability.

// The level in force: set by DurabilitySet, else chosen from the setting
// CARDORA_SYNC ("full", "normal" or "off", in any case) the first time it is
// asked for, full when the setting is absent or not one of these.
int16_t DurabilityLevel();
// 0, or -254 for a level that is none of kDurabilityOff, kDurabilityNormal
// and kDurabilityFull.
int16_t DurabilitySet(int16_t level);
// The level a text names ("full", "normal", "off", in any case); false for
// any other text.
bool DurabilityFromText(std::string_view text, int16_t& level);

// ---------------------------------------------------------------------------
// Files followed.

// Follows the changes of the file open under handle, whose name is path (the
// journal goes beside it). journaled false: a file that no other program can
// see yet (one being made), written without a journal.
void ChangesAttach(int16_t handle, const std::string& path, bool journaled);
// The slot the file is open in, once it has one.
void ChangesSlotSet(int16_t handle, int16_t slot);
// The file has another name now (the journal follows it); journaled as for
// ChangesAttach.
void ChangesRename(int16_t handle, const std::string& path, bool journaled);
// Stops following the file; a change still open is rolled back.
void ChangesDetach(int16_t handle);

// Whether the current file is open for reading only: it takes no change.
bool CurrentFileReadOnly();

// ---------------------------------------------------------------------------
// Hooks of the block-access layer.

// Block 0's range of the current file was just taken (length bytes of it,
// remembered for the outermost hold): the first hold rolls back a hot
// journal and opens a change. On a failure the caller gives the range back.
int16_t ChangeHoldBegin(int32_t length);
// The holds of block 0's range the current file has now (0 also for a file
// not followed, or not journaled), and the length the outermost one locked.
int32_t ChangeHolds();
int32_t ChangeHeaderLength();
// Block 0's range is about to be given back, after an operation that ended
// with status: at the end of the operation a failure drops what it wrote,
// and at the end of the outermost hold a success commits the change. Returns
// status, or the failure of the commit.
int16_t ChangeHoldEnd(int16_t status);

// Reads and writes of the current file while a change is open: true when the
// change took the call (status then holds its outcome), false when there is
// none and the call goes to the file. A followed file open for reading only
// takes no change: its holds never roll back (a journal left behind gives
// -41 instead) and every write of it is refused with -42.
bool ChangeReadAt(int64_t position, void* buffer, int32_t count, int16_t& status);
bool ChangeWriteAt(int64_t position, const void* buffer, int32_t count, int16_t& status);
// The current file's change while one is open, else nullptr (for the node
// images kept with it, node_images.h).
FileChanges* ChangeOpen();
// Whether the change wrote any of these bytes.
bool ChangeTouched(int64_t position, int32_t count);

// From now on, the first read of the header in each change of the current
// file takes the bytes up to end with it in the same transfer (the index
// directory, which a change reads next), as far as one transfer carries.
void ChangeReadAhead(int64_t end);

// From now on, the outermost hold of block 0's range of the current file
// takes the bytes up to end with it when it can at once (at most 64 KiB:
// the directory's first bytes and the entries an operation locks next),
// and the length it takes with it.
void ChangeLockAhead(int64_t end);
int32_t ChangeLockAheadLength();

// Reads of these bytes come from the file again (unless the change wrote
// them): for the few fields another program may change without block 0's
// range (a record's soft-lock counter).
void ChangeForget(int64_t position, int32_t count);
// The file's length as the change sees it (status: whether it could be
// learnt); and setting it (a longer file reads as zero bytes in the new
// part).
bool ChangeLength(int64_t& length, int16_t& status);
bool ChangeSetLength(int64_t length, int16_t& status);

// ---------------------------------------------------------------------------
// Batches: the caller holds block 0's range, and the hold is the batch's.

// Makes the change under the caller's hold a batch: every operation until
// ChangeBatchEnd is part of it, and the hold stays when the operations end.
// -254 when the current file is not followed, has a batch already, or no
// hold. The caller keeps the range until ChangeBatchEnd.
int16_t ChangeBatchBegin();
// Whether the current file has a batch open.
bool ChangeBatchOpen();
// Ends the batch: commit true commits it, false rolls it back. The caller
// then gives back the batch's hold of block 0's range (ChangeHoldEnd with
// the status this returns commits or rolls back).
void ChangeBatchEnd(bool commit);

}  // namespace cardora::isam::core
