// What the commands of cardora-db share: their one-line messages and
// failures, the open of a card database for reading or for changes, the
// walk over the cards, and the reading and writing of whole files.
#pragma once

#include <signal.h>

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "app/card_definition.h"
#include "isam/file_description.h"
#include "tools/card_file.h"
#include "tools/card_text.h"
#include "tools/cardora_db.h"
#include "tools/status_text.h"

namespace cardora::tools {

inline constexpr int kExitInterrupted = 130;

// Writes "cardora-db: message" as one line: control characters that came in
// with names or ids are shown as '?', so the message never spans lines.
void PrintMessage(std::ostream& err, const std::string& message);

// A failure of a command: the one line for standard error and the exit
// status. Every line has the one shape "what could not be done: why", the
// engine's status in words and in number where there is one.
struct Failure {
  std::string message;
  int exit_status = kExitFailure;
  // A walk that went on past cards it could not read: what it did read is
  // still given.
  bool partial = false;
};

// "doing: the status in words (status N)"; a wait that Ctrl+C ended says so
// and exits 130.
Failure EngineFailure(const std::string& doing, int16_t status);

#define RETURN_IF_ENGINE_FAILS(doing, call)                 \
  do {                                                      \
    const int16_t status_ = (call);                         \
    if (status_ != 0) return EngineFailure(doing, status_); \
  } while (false)

// Ctrl+C and SIGTERM end the engine's waits (and the walks between cards)
// while the guard lives.
class SignalGuard {
 public:
  SignalGuard();
  ~SignalGuard();
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

 private:
  struct sigaction old_interrupt_ {};
  struct sigaction old_terminate_ {};
};

// Why the file at path cannot be opened as a database at all (it does not
// exist, is a directory, is not a database of the engine), in the words that
// follow "cannot open PATH: "; nullopt when it can, with what the file says
// of itself in info when it is given.
std::optional<std::string> DatabaseFileFault(const std::string& path,
                                             isam::DatabaseInfo* info = nullptr);

// A change of the file at path that a program left half made is rolled
// back by an open for changes (nothing happens without a journal); the
// failure says doing and why when that open cannot be made.
std::optional<Failure> RollBackInterruptedChange(const std::string& path, const std::string& doing);

// How a command uses the card database it opens.
enum class Access {
  kRead,   // reading commands: the file may be read-only, and is not written
  kChange  // commands that change it
};

// Opens the card database at path into file, its index "id" selected. The
// file must be a card database before the engine opens it. A change of it
// that a program left half made is rolled back first by an open for changes
// (also for a reading command, when the user may write the file; otherwise
// the reading command fails and says why), and the file is then judged as it
// really is.
std::optional<Failure> OpenCardDatabase(const std::string& path, CardFile& file, Access access);

// The whole of a file, or of standard input for "-". A directory or
// anything else that is not a file is refused.
std::optional<Failure> ReadWholeFile(const std::string& path, std::istream& in, std::string& data);

// Writes data to the file name (standard output for "-"): under a temporary
// name beside it, renamed over the name when whole (keeping an existing
// file's permission bits), and removed again on any failure, which names its
// reason. The database itself is refused as the output.
std::optional<Failure> WriteOutput(const std::string& name, const std::string& database,
                                   const std::string& data, std::ostream& out);

// The stored id for a typed one, normalised as the card screen does.
std::optional<Failure> IdFromText(const std::string& text, char (&id)[app::kCardIdLength]);
// The id of a record, as it is exchanged.
std::string TrimmedId(const char (&id)[app::kCardIdLength]);
// Whether two stored ids are equal as the index compares them.
bool SameId(const char* a, const char* b);

// Cards of one id in the order export and show give them: by their exported
// picture name and text, so that the order does not depend on the order the
// cards were added in.
bool CardOrderLess(const CardText& a, const CardText& b);
void SortCardsOfOneId(std::vector<std::pair<CardText, app::CardRecord>>& cards);

// "1 card", "2 cards".
std::string Cards(std::size_t count);

// "the card at address N (block B, offset O)", for a message.
std::string CardAddressText(int32_t address);
// Whether a read failed because of that one card (its data, its slot or the
// index entry that leads to it), so that a walk can go on past it.
bool CardUnreadable(int16_t status);

// Cards the walks read in one call of the engine.
inline constexpr int32_t kCardsPerRead = 512;

// Calls `each` for every card in id order, cards of one id in the order of
// SortCardsOfOneId. A card that cannot be read is passed over with a line on
// `err` naming it and why; the walk then fails at its end, saying how many
// were passed over. The cards are read kCardsPerRead in one call of the
// engine.
template <typename Each>
std::optional<Failure> ForEachCard(CardFile& file, const std::string& path, std::ostream& err,
                                   Each each) {
  std::vector<std::pair<CardText, app::CardRecord>> run;
  const auto flush = [&] {
    SortCardsOfOneId(run);
    for (const auto& card : run)
      each(card.second);
    run.clear();
  };
  std::size_t read = 0;
  std::size_t skipped = 0;
  // Many cards in each call of the engine, each as a read and a step.
  std::vector<app::CardRecord> cards(kCardsPerRead);
  RETURN_IF_ENGINE_FAILS("cannot read " + path, file.First());
  while (file.OnCard()) {
    if (AbortRequested()) return Failure{"interrupted", kExitInterrupted};
    int32_t got = 0;
    bool step_failed = false;
    const int16_t status = file.ReadMany(cards.data(), kCardsPerRead, got, step_failed);
    for (int32_t i = 0; i < got; ++i) {
      const app::CardRecord& record = cards[static_cast<std::size_t>(i)];
      ++read;
      if (!run.empty() && !SameId(run.front().second.id, record.id)) flush();
      run.emplace_back(CardTextFromRecord(record), record);
    }
    if (status == 0) continue;
    if (step_failed) return EngineFailure("cannot step to the next card of " + path, status);
    if (!CardUnreadable(status)) return EngineFailure("cannot read a card of " + path, status);
    ++skipped;
    PrintMessage(err, path + ": " + CardAddressText(file.CurrentAddress()) +
                          " cannot be read and is left out: " + StatusText(status));
    RETURN_IF_ENGINE_FAILS("cannot step to the next card of " + path, file.Next());
  }
  flush();
  if (skipped != 0) {
    return Failure{path + ": " + std::to_string(skipped) + " of " + std::to_string(read + skipped) +
                       " cards could not be read (see above)",
                   kExitFailure, true};
  }
  return std::nullopt;
}

}  // namespace cardora::tools
