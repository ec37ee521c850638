// The card workload on this engine and on SQLite, side by side: add N cards
// with random 6-character ids, look each up by id, walk all in id order (by
// single steps, and in runs of many cards a call), rewrite every card's
// text, delete all. Every operation is a change (a
// transaction) of its own on both sides, at two durability levels: the
// engine's full against SQLite's synchronous=FULL (each change forced to
// disk, safe from power loss), and the engine's off against SQLite's
// synchronous=OFF (nothing forced). Then an import of M cards as one batch
// against SQLite's inserts in one transaction, at both levels. Prints the
// time per card of each operation, the ratio engine / SQLite, and the file
// sizes.
//
//   card_workload [--sizes 1000,10000,100000] [--import 10000] [--dir DIRECTORY]
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/card_definition.h"
#include "bench/sqlite_cards.h"
#include "isam/isam.h"
#include "tools/card_file.h"
#include "tools/status_text.h"

namespace {

using cardora::app::CardRecord;
using Clock = std::chrono::steady_clock;

// The walk by single steps (as the card screen makes it) and in runs of
// kRunLength cards (as the tool's walking commands make it).
constexpr int kOperations = 6;
// The position of a name is the operation's index into Timings: RunEngine and RunSqlite store by
// the bare numbers 0 to 5, so a new or moved name needs the same change in both.
const char* const kOperationNames[kOperations] = {"add",       "look up", "walk",
                                                  "walk runs", "rewrite", "delete"};
constexpr int32_t kRunLength = 512;

// Results of one run on one side, indexed as kOperationNames. RunSqlite leaves calls at zero,
// since the counter belongs to the engine.
struct Timings {
  double seconds[kOperations] = {};
  int64_t calls[kOperations] = {};  // system calls of the file services (the engine only)
  int64_t size_after_add = 0;
  int64_t size_at_end = 0;
};

// A card as plain strings, made once and given to both sides. The id and picture carry no padding
// here; info is already padded line by line.
struct Card {
  std::string id;
  std::string picture;
  std::string info;
};

// Ends the process with status 1 through std::exit, so the callers' locals are not destroyed and
// main does not reach its removal of the temporary directory. Callers pass status 0 when the
// benchmark's own check failed and there is no engine error to tell.
[[noreturn]] void Fail(const char* what, int16_t status) {
  std::fprintf(stderr, "card_workload: %s: %s\n", what, cardora::tools::StatusText(status).c_str());
  std::exit(1);
}

// The engine call is written as the argument, so it has run before the status is looked at; inside
// a timed loop this wrapper is part of what is measured.
void Check(const char* what, int16_t status) {
  if (status != 0) Fail(what, status);
}

// Gives 0 when the file cannot be examined, so a missing file prints like an empty one.
int64_t FileSize(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? static_cast<int64_t>(status.st_size) : 0;
}

// The same count and seed give the same cards on every run, as std::mt19937 has a fixed sequence.
// Each card draws six numbers for its id and one for its picture, so another draw added here
// changes all the cards after it.
std::vector<Card> MakeCards(int count, uint32_t seed) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::mt19937 random(seed);
  std::vector<Card> cards(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Card& card = cards[static_cast<std::size_t>(i)];
    // The 36 is the count of letters and digits in kAlphabet, which leaves out the array's closing
    // null.
    for (int c = 0; c < 6; ++c)
      card.id += kAlphabet[random() % 36];
    card.picture = "picture" + std::to_string(random() % 1000) + ".gif";
    for (std::size_t line = 0; line < cardora::app::kCardLineCount; ++line) {
      std::string text = "line " + std::to_string(line + 1) + " of card " + std::to_string(i);
      // Pads or cuts each line to the fixed length, so info is exactly kCardLineCount *
      // kCardLineLength characters with no line breaks. Every text starts with a small "l", which
      // the engine's rewrite turns into a capital.
      text.resize(cardora::app::kCardLineLength, ' ');
      card.info += text;
    }
  }
  return cards;
}

// Makes a fixed-length field: blanks first, then the text over them, cut at the field's length. No
// null is written, so the result must not be read as a C string.
void Fill(char* field, std::size_t length, const std::string& text) {
  std::memset(field, ' ', length);
  std::memcpy(field, text.data(), std::min(length, text.size()));
}

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One operation's time and system calls, from its start.
struct Stopwatch {
  // Constructing a Stopwatch starts it, and assigning a fresh one restarts both the clock and the
  // count. The counter is a running total, so only the difference taken in Into belongs to the
  // operation.
  Clock::time_point start = Clock::now();
  int64_t calls = cardora::isam::IsamSystemCallCount();

  void Into(Timings& timings, int op) const {
    timings.seconds[op] = Seconds(start);
    timings.calls[op] = cardora::isam::IsamSystemCallCount() - calls;
  }
};

// The sizeof expressions give the field lengths only as long as these members are arrays in
// CardRecord; with pointers they would give the size of a pointer.
void FillRecord(CardRecord& record, const Card& card) {
  Fill(record.id, sizeof record.id, card.id);
  Fill(record.picture, sizeof record.picture, card.picture);
  Fill(record.info, sizeof record.info, card.info);
}

// Runs the six operations on one new file, in an order they depend on: the look-ups and walks need
// the added cards, and the deletes must come last because they empty the file.
Timings RunEngine(const std::vector<Card>& cards, const std::string& path, int16_t level) {
  using cardora::tools::CardFile;
  // The level is set without naming a file, so each engine run sets it again, and before Create,
  // so that the whole life of the file falls under it.
  Check("durability", cardora::isam::IsamSetDurability(level));
  Timings timings;
  CardFile file;
  Check("create", file.Create(path));
  Check("select index", file.SelectIdIndex(true));
  CardRecord record;

  Stopwatch watch;
  for (const Card& card : cards) {
    // Padding the fields is inside the measured time, here and in the import, so the engine's
    // figure includes building its record.
    FillRecord(record, card);
    Check("add", file.Add(record));
  }
  watch.Into(timings, 0);
  // Read after the watch has stopped, so the stat call does not count, and while the file is still
  // open.
  timings.size_after_add = FileSize(path);

  watch = Stopwatch();
  for (const Card& card : cards) {
    char id[cardora::app::kCardIdLength];
    Fill(id, sizeof id, card.id);
    Check("find", file.FindId(id, false));
    // A find can return status 0 and yet stand on no card, so the position is checked apart from
    // the status.
    if (!file.OnCard()) Fail("find: a card is missing", 0);
    Check("read", file.Read(record));
  }
  watch.Into(timings, 1);

  watch = Stopwatch();
  int64_t walked = 0;
  // First and Next both go through Check, so the loop ends only by running off the last card; an
  // engine error ends the program instead of passing for the end of the walk.
  for (Check("first", file.First()); file.OnCard(); Check("next", file.Next())) {
    Check("read", file.Read(record));
    ++walked;
  }
  watch.Into(timings, 2);
  // Guards the figures: a walk that skipped or repeated cards would give a time per card that
  // means nothing.
  if (walked != static_cast<int64_t>(cards.size())) Fail("walk: wrong number of cards", 0);

  watch = Stopwatch();
  // Allocated after the watch has restarted, so this one allocation counts in the time of the
  // runs.
  std::vector<CardRecord> run(kRunLength);
  walked = 0;
  // The loop has no step of its own: ReadMany must move the position past the cards it read, or
  // the loop would not end. With 1000 cards and full runs it reads 512, then 488.
  for (Check("first", file.First()); file.OnCard();) {
    int32_t read = 0;
    bool step_failed = false;
    Check("read many", file.ReadMany(run.data(), kRunLength, read, step_failed));
    walked += read;
  }
  watch.Into(timings, 3);
  if (walked != static_cast<int64_t>(cards.size())) Fail("walk runs: wrong number of cards", 0);

  watch = Stopwatch();
  for (Check("first", file.First()); file.OnCard(); Check("next", file.Next())) {
    Check("read", file.Read(record));
    record.info[0] = record.info[0] == 'L' ? 'l' : 'L';
    Check("update", file.Update(record));
  }
  watch.Into(timings, 4);

  watch = Stopwatch();
  // Deletes in the order of adding, not in id order. Delete takes no id: it works on the card that
  // FindId has just made current.
  for (const Card& card : cards) {
    char id[cardora::app::kCardIdLength];
    Fill(id, sizeof id, card.id);
    Check("find", file.FindId(id, false));
    if (!file.OnCard()) Fail("delete: a card is missing", 0);
    Check("delete", file.Delete());
  }
  watch.Into(timings, 5);
  Check("close", file.Close());
  // Taken after Close, so whatever closing writes shows in the size, though not in the time of the
  // deletes.
  timings.size_at_end = FileSize(path);
  return timings;
}

// The counterpart of RunEngine with the same indexes, so that each row of the table compares like
// with like. The database is opened before the first start and its opening is not timed.
Timings RunSqlite(const std::vector<Card>& cards, const std::string& path,
                  const char* synchronous) {
  Timings timings;
  cardora::bench::SqliteCards db(path, synchronous);
  std::string info;

  auto start = Clock::now();
  for (const Card& card : cards)
    db.Add(card.id.c_str(), card.picture.c_str(), card.info.c_str());
  timings.seconds[0] = Seconds(start);
  timings.size_after_add = FileSize(path);

  start = Clock::now();
  for (const Card& card : cards) {
    if (!db.Find(card.id.c_str(), info)) Fail("sqlite find: a card is missing", 0);
  }
  timings.seconds[1] = Seconds(start);

  // One statement steps through all cards: the same walk for both rows.
  for (int op : {2, 3}) {
    start = Clock::now();
    if (db.Walk() != static_cast<int64_t>(cards.size())) Fail("sqlite walk: wrong count", 0);
    timings.seconds[op] = Seconds(start);
  }

  // front() on an empty vector is undefined, hence the test. All rows get the same text, that of
  // the first card.
  std::string rewritten = cards.empty() ? std::string() : cards.front().info;
  if (!rewritten.empty()) rewritten[0] = 'l';
  start = Clock::now();
  db.RewriteAll(rewritten.c_str());
  timings.seconds[4] = Seconds(start);

  start = Clock::now();
  for (const Card& card : cards) {
    if (!db.Delete(card.id.c_str())) Fail("sqlite delete: a card is missing", 0);
  }
  timings.seconds[5] = Seconds(start);
  timings.size_at_end = FileSize(path);
  return timings;
}

// Seconds of an import of the cards into a new file as one batch.
double ImportEngine(const std::vector<Card>& cards, const std::string& path, int16_t level) {
  using cardora::tools::CardFile;
  Check("durability", cardora::isam::IsamSetDurability(level));
  CardFile file;
  Check("create", file.Create(path));
  CardRecord record;
  const auto start = Clock::now();
  // The clock starts after Create and stops after BatchCommit but before Close, so the time covers
  // the batch from its begin to its commit and nothing else.
  Check("batch", file.BatchBegin());
  for (const Card& card : cards) {
    FillRecord(record, card);
    Check("add", file.Add(record));
  }
  Check("commit", file.BatchCommit());
  const double seconds = Seconds(start);
  Check("close", file.Close());
  return seconds;
}

// The time is read after InOneTransaction has returned, so it holds all that this call does around
// the inserts as well.
double ImportSqlite(const std::vector<Card>& cards, const std::string& path,
                    const char* synchronous) {
  cardora::bench::SqliteCards db(path, synchronous);
  const auto start = Clock::now();
  db.InOneTransaction([&] {
    for (const Card& card : cards)
      db.Add(card.id.c_str(), card.picture.c_str(), card.info.c_str());
  });
  return Seconds(start);
}

// Reads numbers parted by commas, each from 1 to 1000000, and exits with status 2 on anything
// else. The lower limit also keeps the later divisions by the number of cards from dividing by
// zero.
std::vector<int> ParseSizes(const char* text) {
  std::vector<int> sizes;
  const char* p = text;
  while (*p) {
    char* end = nullptr;
    const long n = std::strtol(p, &end, 10);
    if (end == p || n < 1 || n > 1000000) {
      std::fprintf(stderr, "card_workload: bad size list \"%s\"\n", text);
      std::exit(2);
    }
    sizes.push_back(static_cast<int>(n));
    // For "1000,10000" the first pass stops at the comma and goes on behind it. A comma at the end
    // is accepted, as the next character then ends the loop, while "1,,2" fails because no digits
    // follow the second comma.
    p = *end == ',' ? end + 1 : end;
    if (*end != ',' && *end != '\0') {
      std::fprintf(stderr, "card_workload: bad size list \"%s\"\n", text);
      std::exit(2);
    }
  }
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {1000, 10000, 100000};
  int import_size = 10000;
  std::string parent;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--sizes" && i + 1 < argc) {
      sizes = ParseSizes(argv[++i]);
    } else if (argument == "--import" && i + 1 < argc) {
      const std::vector<int> parsed = ParseSizes(argv[++i]);
      // An empty text gives an empty list and "10,20" gives two numbers; both are refused, so
      // front() below has an element.
      if (parsed.size() != 1) {
        std::fprintf(stderr, "card_workload: --import takes one number\n");
        return 2;
      }
      import_size = parsed.front();
    } else if (argument == "--dir" && i + 1 < argc) {
      parent = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: card_workload [--sizes N,N,...] [--import N] [--dir DIRECTORY]\n");
      return 2;
    }
  }
  if (parent.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    parent = tmp && *tmp ? tmp : "/tmp";
  }
  std::string pattern = parent + "/card-workload-XXXXXX";
  // mkdtemp writes the chosen name over the X characters, so it needs the string's own writable
  // buffer, and the name is taken from it only afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("card_workload: mkdtemp");
    return 1;
  }
  const std::string dir = pattern;
  Check("start", cardora::tools::StartEngine(-1));
  using cardora::isam::kDurabilityFull;
  using cardora::isam::kDurabilityOff;

  std::printf("card workload: microseconds per card; ratio = engine / SQLite\n");
  std::printf("full: engine CARDORA_SYNC=full, SQLite synchronous=FULL (every change forced)\n");
  std::printf("off:  engine CARDORA_SYNC=off,  SQLite synchronous=OFF (nothing forced)\n");
  std::printf("calls: the engine's system calls per card (counted in its file services)\n");
  // Full level first, then off, the engine before SQLite in each pair; the workload and the import
  // both pick their files by these positions.
  const char* const files[] = {"/engine-full.dat", "/full.sqlite", "/engine-off.dat",
                               "/off.sqlite"};
  for (int n : sizes) {
    // The size serves as the seed too, and all four runs get the same cards.
    const std::vector<Card> cards = MakeCards(n, static_cast<uint32_t>(n));
    const Timings engine_full = RunEngine(cards, dir + files[0], kDurabilityFull);
    const Timings full = RunSqlite(cards, dir + files[1], "FULL");
    const Timings engine_off = RunEngine(cards, dir + files[2], kDurabilityOff);
    const Timings off = RunSqlite(cards, dir + files[3], "OFF");
    std::printf("\nN = %d\n", n);
    std::printf("%-10s %12s %12s %7s %12s %12s %7s %11s %10s\n", "operation", "engine full",
                "SQLite FULL", "ratio", "engine off", "SQLite OFF", "ratio", "calls full",
                "calls off");
    for (int op = 0; op < kOperations; ++op) {
      // Microseconds per card: 0.5 seconds for 1000 cards print as 500.
      const double ef = engine_full.seconds[op] * 1e6 / n;
      const double f = full.seconds[op] * 1e6 / n;
      const double eo = engine_off.seconds[op] * 1e6 / n;
      const double o = off.seconds[op] * 1e6 / n;
      // A ratio below 1 means that the engine was faster; a SQLite time of zero prints 0.00
      // instead of dividing by it.
      std::printf("%-10s %12.2f %12.2f %7.2f %12.2f %12.2f %7.2f %11.1f %10.1f\n",
                  kOperationNames[op], ef, f, f > 0 ? ef / f : 0.0, eo, o, o > 0 ? eo / o : 0.0,
                  static_cast<double>(engine_full.calls[op]) / n,
                  static_cast<double>(engine_off.calls[op]) / n);
    }
    std::printf("file bytes after add: engine %lld, SQLite %lld\n",
                static_cast<long long>(engine_full.size_after_add),
                static_cast<long long>(full.size_after_add));
    std::printf("file bytes at the end: engine %lld, SQLite %lld\n",
                static_cast<long long>(engine_full.size_at_end),
                static_cast<long long>(full.size_at_end));
    // Shows each finished table at once when the output goes to a pipe or a file, where stdout is
    // buffered in blocks.
    std::fflush(stdout);
    // The next size and the import use the same four names and must start with new files.
    for (const char* name : files)
      ::unlink((dir + name).c_str());
  }

  // An import: the engine's batch against one SQLite transaction.
  const std::vector<Card> cards = MakeCards(import_size, 7);
  const double engine_full = ImportEngine(cards, dir + files[0], kDurabilityFull);
  const double full = ImportSqlite(cards, dir + files[1], "FULL");
  const double engine_off = ImportEngine(cards, dir + files[2], kDurabilityOff);
  const double off = ImportSqlite(cards, dir + files[3], "OFF");
  std::printf("\nimport of %d cards in one batch (one transaction)\n", import_size);
  std::printf("%-10s %12s %12s %7s %12s %12s %7s\n", "", "engine full", "SQLite FULL", "ratio",
              "engine off", "SQLite OFF", "ratio");
  std::printf("%-10s %12.2f %12.2f %7.2f %12.2f %12.2f %7.2f\n", "per card",
              engine_full * 1e6 / import_size, full * 1e6 / import_size,
              full > 0 ? engine_full / full : 0.0, engine_off * 1e6 / import_size,
              off * 1e6 / import_size, off > 0 ? engine_off / off : 0.0);
  std::printf("%-10s %12.1f %12.1f %7s %12.1f %12.1f\n", "whole (ms)", engine_full * 1e3,
              full * 1e3, "", engine_off * 1e3, off * 1e3);
  // Also takes the import's files, which are not unlinked one by one.
  std::filesystem::remove_all(dir);
  return 0;
}
