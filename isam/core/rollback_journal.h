// The rollback journal of a database file: the file beside it, named after
// it with "-journal" appended, that holds the originals of the pages a change
// overwrites (layout: file_layout.h, namespace journal). It is made with the
// database's permission bits, exists only while a change writes the database
// or after a program died doing so, and is deleted when the change commits.
//
// The database is read and written here directly through its handle, never
// through a change (file_change.h uses these functions).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "isam/core/engine_state.h"

namespace cardora::isam::core {

// The journal's name for a database file.
std::string JournalName(const std::string& database);
// Whether a journal exists beside the database.
bool JournalPresent(const std::string& database);
// Whether the journal beside the database holds a change to roll back (it
// exists with a sound header); read only.
bool JournalHoldsChange(const std::string& database);

// Writes the originals of pages (page numbers, each below the change's
// start length and not yet in the journal) into the journal of changes, made
// first when the change has none: its header, then one record per page, read
// from the database open under database_handle. -40 when the journal cannot
// be made.
int16_t JournalAppend(FileChanges& changes, int16_t database_handle,
                      const std::vector<uint32_t>& pages);
// Whether a journal can be made beside the database open under
// database_handle: one is made and deleted again. 0, or -40.
int16_t JournalProbe(const std::string& database, int16_t database_handle);
// Forces what was appended to disk, and, the first time, the directory entry
// of the journal.
int16_t JournalForce(FileChanges& changes);
// Deletes the journal (the commit of a change): the file is removed, or,
// where that is refused, cut to nothing, which no program rolls back. -40
// when neither can be done.
int16_t JournalRemove(const std::string& database);

// Puts the database open under database_handle back as its journal says:
// every sound record's page written back, the file cut to its length at the
// change's start, forced to disk, and the journal deleted. writer_gone: the
// program that made the journal died, so the header's open counter is set
// to the count at the change's start less that program. A journal whose
// header is not sound is only deleted (its change never wrote the
// database). 0 also when there is no journal; rolled_back tells whether
// one was found.
int16_t JournalRollBack(const std::string& database, int16_t database_handle, bool writer_gone,
                        bool& rolled_back);

// Direct transfers on a database handle (never through a change): 0, -16 for
// a short read, -29 for a short write, or the services' status.
int16_t DatabaseReadAt(int16_t handle, uint32_t position, void* buffer, int32_t count);
int16_t DatabaseWriteAt(int16_t handle, uint32_t position, const void* buffer, int32_t count);

}  // namespace cardora::isam::core
