// A card database file opened through the engine's public operations: the
// small set of moves the tools make, each returning the engine's status.
#pragma once

#include <cstdint>
#include <string>

#include "app/card_definition.h"
#include "isam/isam.h"

namespace cardora::tools {

// Lock mode of every read, add and update: soft locks of others are ignored
// by reads, and waits for block locks last at most the engine's LockWait.
inline constexpr int16_t kToolLockMode = 3;

// Starts the engine for a tool: two slots, the lock wait when given (ticks,
// 0 and up; the engine's own LockWait is kept from 18 ticks on) and the
// engine's wait check (InstallWaitCheck). The durability level is the
// engine's (the setting CARDORA_SYNC).
int16_t StartEngine(int32_t lock_wait_ticks);
// Makes every wait of the engine give up on Ctrl+C (RequestAbort), and,
// when lock_wait_ticks is 0 or more, once it has lasted that many ticks,
// also the waits that have no limit of their own (for the header of a file,
// a batch, another program's soft lock). Negative: no limit of the tool's.
void InstallWaitCheck(int32_t lock_wait_ticks);

// The card database's definition, as a repair makes a new file with it:
// the card fields, the index "id", and the block size the card program asks
// for.
isam::FileDefinition CardFileDefinition();

// Asks every unbounded lock wait to end (from a signal handler: async-safe).
void RequestAbort();
bool AbortRequested();
void ClearAbortRequest();

class CardFile {
 public:
  CardFile() = default;
  ~CardFile();
  CardFile(const CardFile&) = delete;
  CardFile& operator=(const CardFile&) = delete;

  // Creates a new card database with the card definition and its index, in
  // one step (no file of that name is ever half made), and leaves it open.
  int16_t Create(const std::string& path);
  int16_t Open(const std::string& path);
  // For reading only: the file may be read-only, and is not written.
  int16_t OpenReadOnly(const std::string& path);
  int16_t Close();
  bool is_open() const { return slot_ > 0; }

  // Orders the cursor by the index "id" (true) or physically (false), on the
  // first card.
  int16_t SelectIdIndex(bool by_id);
  int16_t First();
  int16_t Next();
  // Positions on the first card with that id (exact) or at or after it.
  int16_t FindId(const char (&id)[app::kCardIdLength], bool at_or_after);
  // Whether the last move found a card.
  bool OnCard() const;
  int16_t Read(app::CardRecord& record);
  // Reads the current card and those after it, up to count, as Read and
  // Next in turn would, in one call of the engine: read says how many. The
  // cursor then stands on the
  // card after the last one read; after a failure, on the card that could
  // not be read, or (when a step failed: step_failed) on the last card read.
  int16_t ReadMany(app::CardRecord* records, int32_t count, int32_t& read, bool& step_failed);
  int16_t Add(app::CardRecord& record);
  int16_t Update(app::CardRecord& record);
  // Deletes the current card; the cursor moves to the next.
  int16_t Delete();
  int32_t RecordCount();
  int32_t CurrentAddress() const;
  int16_t Goto(int32_t address);

  // Several changes as one (other programs wait meanwhile).
  int16_t BatchBegin();
  int16_t BatchCommit();
  int16_t BatchRollBack();

 private:
  int16_t slot_ = 0;
};

}  // namespace cardora::tools
