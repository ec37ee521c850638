// Reading the index directory of the current file: the table of index names,
// finding an index by name and loading its parameters, and the per-index
// lock on its directory entry.
#pragma once

#include <cstdint>
#include <string>

#include "isam/core/engine_state.h"

namespace cardora::isam::core {

// Keeps the working index of the file context (its name, its parameters and
// the current RecordAddress) and puts it back when it goes out of scope, so
// that a walk over all indexes leaves the caller's working index as it was.
class WorkingIndexKeeper {
 public:
  WorkingIndexKeeper()
      : name_(Engine().index_name),
        params_(Engine().index_params),
        address_(Engine().current_record_address) {}
  ~WorkingIndexKeeper() {
    Engine().index_name = name_;
    Engine().index_params = params_;
    Engine().current_record_address = address_;
  }
  WorkingIndexKeeper(const WorkingIndexKeeper&) = delete;
  WorkingIndexKeeper& operator=(const WorkingIndexKeeper&) = delete;

 private:
  std::string name_;
  IndexParams params_;
  int32_t address_;
};

// Makes name the working index name, blank-padded as the directory keeps it.
void WorkingIndexNameSet(const std::string& name);

// Fills Engine().index_names with the names of the file's indexes (trimmed
// of trailing blanks and zero bytes), in directory order. A file without an
// index gets an empty table. Uses the block buffer.
int16_t IndexNamesLoad();

// Looks up the index named by the working index name (Engine().index_name).
// 0 found: Engine().index_params is filled (entry address, root, counts,
// capacities and array offsets; not yet the segments) and two range locks
// are still held, block 0's range and the directory block's first 10 bytes
// (the caller releases them with IndexLookupRelease). 1 not found, or a
// negative status (-23 for a name that is empty or longer than 30
// characters, or a file without indexes; -11 for an entry of that name whose
// segments do not make up a key the tree can hold);
// both locks are then released.
// Uses the block buffer: it holds the directory block afterwards.
int16_t IndexLookup();
// Releases the two locks a successful IndexLookup left held.
void IndexLookupRelease();

// IndexLookup, then the segments of the entry into IndexParams; releases
// both locks. 0, -23 when there is no such index, or IndexLookup's status.
int16_t IndexSelectCore();

// Takes the current file's next index serial number (file_layout.h): the
// header's kIndexSerial moves on to it. The caller holds block 0's range.
int16_t IndexSerialTake(int32_t& serial);

// The per-index lock: the first 10 bytes of the directory block are locked
// (wait without limit), then the current index's entry range, then the
// 10-byte lock is released. 0 or -8.
int16_t IndexEntryLock();
void IndexEntryUnlock();

}  // namespace cardora::isam::core
