/*
 * Holds the steps the cardora-db commands share: messages, signals, opening a database, reading
 * and writing whole files, and small helpers on cards and ids. The steps that can fail give back
 * nullopt for success and otherwise a Failure or a text to put after what was being done.
 * OpenCardDatabase() ties several together: it settles an interrupted change, judges the file,
 * then opens it and selects the id index. A SignalGuard turns SIGINT and SIGTERM into an abort
 * request, which EngineFailure() consults, so a status has to be judged while the guard still
 * lives.
 */
#include "tools/command_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>

#include "isam/file_description.h"
#include "isam/isam.h"
#include "isam/services/typed_compare.h"
#include "tools/database_file.h"

namespace cardora::tools {
namespace {

std::string Reason(int error) {
  return std::strerror(error);
}

// Writes all of data to fd; false with errno set when it cannot.
bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t wrote = ::write(fd, data.data() + done, data.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      // write() returning 0 sets no errno, so one is chosen here for the caller to put into words.
      if (wrote == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

void PrintMessage(std::ostream& err, const std::string& message) {
  std::string line = "cardora-db: " + message;
  for (char& c : line) {
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would be
    // negative and turn into question marks. A line break in a file name becomes "?", which keeps
    // each message on one line.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  err << line << "\n";
}

Failure EngineFailure(const std::string& doing, int16_t status) {
  // An ended wait comes back as -27, or as -8 from the operations that turn
  // an ended wait for the header into "lock not obtained".
  if ((status == isam::kStatusLockWaitOver || status == isam::kStatusLockFailed) &&
      AbortRequested()) {
    return {doing + ": interrupted while waiting for a lock, " + StatusText(status),
            kExitInterrupted};
  }
  return {doing + ": " + StatusText(status)};
}

SignalGuard::SignalGuard() {
  // Zeroed flags leave SA_RESTART out, so a blocked system call can end with EINTR on a signal
  // instead of going on; ReadWholeFile() and WriteAll() repeat such calls themselves.
  struct sigaction action {};
  action.sa_handler = [](int) { RequestAbort(); };
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &old_interrupt_);
  sigaction(SIGTERM, &action, &old_terminate_);
}

SignalGuard::~SignalGuard() {
  sigaction(SIGINT, &old_interrupt_, nullptr);
  sigaction(SIGTERM, &old_terminate_, nullptr);
  ClearAbortRequest();
}

std::optional<std::string> DatabaseFileFault(const std::string& path, isam::DatabaseInfo* info) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return Reason(errno);
  if (S_ISDIR(status.st_mode)) return std::string("it is a directory, not a database");
  isam::DatabaseInfo read;
  if (auto reason = isam::InspectDatabase(path, false, info != nullptr ? *info : read)) {
    return "it " + *reason;
  }
  return std::nullopt;
}

std::optional<Failure> RollBackInterruptedChange(const std::string& path,
                                                 const std::string& doing) {
  if (!isam::IsamJournalPresent(path)) return std::nullopt;
  CardFile writer;
  const int16_t status = writer.Open(path);
  if (status != 0) {
    // The journal is named as the cause, and the status of the failed open follows in brackets,
    // since that tells why this program could not do the roll back.
    Failure failure = EngineFailure(doing, isam::kStatusHotJournal);
    failure.message +=
        "; a program that may write the file rolls it back (here: " + StatusText(status) + ")";
    return failure;
  }
  RETURN_IF_ENGINE_FAILS("cannot close " + path, writer.Close());
  return std::nullopt;
}

std::optional<Failure> OpenCardDatabase(const std::string& path, CardFile& file, Access access) {
  const std::string doing = "cannot open " + path;
  const auto judged = [&]() -> std::optional<Failure> {
    isam::DatabaseInfo info;
    if (auto fault = DatabaseFileFault(path, &info)) return Failure{doing + ": " + *fault};
    if (auto mismatch = CardDatabaseMismatch(info)) {
      return Failure{doing + ": it is not a card database: it " + *mismatch};
    }
    return std::nullopt;
  };
  // The file is judged as it is after a change left half made was rolled
  // back.
  if (isam::IsamJournalPresent(path)) {
    // Judged once before the roll back too, since that opens the file for writing: a path that is
    // gone or is a directory gets its plain reason here. The info is not kept, as the roll back
    // may change the file.
    if (auto fault = DatabaseFileFault(path)) return Failure{doing + ": " + *fault};
  }
  if (auto failure = RollBackInterruptedChange(path, doing)) return failure;
  if (auto failure = judged()) return failure;
  RETURN_IF_ENGINE_FAILS(doing,
                         access == Access::kRead ? file.OpenReadOnly(path) : file.Open(path));
  RETURN_IF_ENGINE_FAILS("cannot select the index \"id\" of " + path, file.SelectIdIndex(true));
  return std::nullopt;
}

std::optional<Failure> ReadWholeFile(const std::string& path, std::istream& in, std::string& data) {
  if (path == "-") {
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return Failure{"cannot read standard input"};
    return std::nullopt;
  }
  const std::string doing = "cannot read " + path + ": ";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failure{doing + Reason(errno)};
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat status {};
  if (::fstat(fd, &status) != 0) return Failure{doing + Reason(errno)};
  if (S_ISDIR(status.st_mode)) return Failure{doing + "it is a directory, not a file"};
  data.clear();
  // Pieces are read until read() gives 0, without using the size from fstat(), so a pipe or a
  // growing file is read to its end. After a failure data may hold only a part.
  char piece[65536];
  for (;;) {
    const ssize_t got = ::read(fd, piece, sizeof piece);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failure{doing + Reason(errno)};
    if (got == 0) return std::nullopt;
    data.append(piece, static_cast<std::size_t>(got));
  }
}

std::optional<Failure> WriteOutput(const std::string& name, const std::string& database,
                                   const std::string& data, std::ostream& out) {
  if (name == "-") {
    out << data;
    out.flush();
    if (!out) return Failure{"cannot write standard output"};
    return std::nullopt;
  }
  const std::string doing = "cannot write " + name + ": ";
  struct stat target {};
  const bool exists = ::stat(name.c_str(), &target) == 0;
  struct stat source {};
  // Device and inode together identify a file, so the database is recognised under another
  // spelling or through a link; the rename below could otherwise put the output in its place.
  if (exists && ::stat(database.c_str(), &source) == 0 && target.st_dev == source.st_dev &&
      target.st_ino == source.st_ino) {
    return Failure{doing + "it is the database itself"};
  }
  if (exists && S_ISDIR(target.st_mode)) return Failure{doing + "it is a directory"};
  // Under a temporary name beside it: the name gives the old output or the
  // whole new one, never a part of it.
  std::string temporary = name + ".tmp-XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return Failure{doing + Reason(errno)};
  mode_t mode = 0;
  if (exists) {
    mode = target.st_mode & 07777;
  } else {
    // The mask can only be read by setting it, so it is set to 0 and put back. With a mask of 022
    // a new file gets 0666 & ~022 = 0644, where mkostemp() alone would leave it 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  // The data is synced to disk before the rename, so that after a crash the name does not stand
  // for an unfinished file. errno is saved next because close() may change it.
  bool written = ::fchmod(fd, mode) == 0 && WriteAll(fd, data) && ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && ::rename(temporary.c_str(), name.c_str()) != 0) {
    written = false;
    error = errno;
  }
  if (!written) {
    ::unlink(temporary.c_str());
    return Failure{doing + Reason(error)};
  }
  return std::nullopt;
}

std::optional<Failure> IdFromText(const std::string& text, char (&id)[app::kCardIdLength]) {
  app::CardRecord record;
  if (auto error = CardRecordFromText({text, "", {}}, record)) {
    return Failure{"id \"" + text + "\": " + error->message};
  }
  std::memcpy(id, record.id, sizeof id);
  return std::nullopt;
}

std::string TrimmedId(const char (&id)[app::kCardIdLength]) {
  app::CardRecord record{};
  std::memcpy(record.id, id, sizeof id);
  return CardTextFromRecord(record).id;
}

bool SameId(const char* a, const char* b) {
  return services::TypedCompare(a, b, app::kCardIdLength, app::kCardTextFieldType) == 0;
}

bool CardOrderLess(const CardText& a, const CardText& b) {
  // std::tie needs variables to refer to, hence the two joined texts. The picture decides first
  // and the text only between equal pictures; the id takes no part.
  const std::string text_a = JoinCardLines(a.lines);
  const std::string text_b = JoinCardLines(b.lines);
  return std::tie(a.picture, text_a) < std::tie(b.picture, text_b);
}

void SortCardsOfOneId(std::vector<std::pair<CardText, app::CardRecord>>& cards) {
  // Stable, so cards alike in picture and text keep the order they came in; each record moves with
  // its text in the pair.
  std::stable_sort(cards.begin(), cards.end(),
                   [](const auto& a, const auto& b) { return CardOrderLess(a.first, b.first); });
}

std::string Cards(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " card" : " cards");
}

std::string CardAddressText(int32_t address) {
  // Unsigned, so that an address with the top bit set is not shown as negative and the shift
  // brings in no sign bits. 197120 is 0x30200: block 3, offset 512.
  const auto bits = static_cast<uint32_t>(address);
  return "the card at address " + std::to_string(bits) + " (block " + std::to_string(bits >> 16) +
         ", offset " + std::to_string(bits & 0xFFFF) + ")";
}

// A status outside this list gives false, so a further engine status for an unreadable card has to
// be added here.
bool CardUnreadable(int16_t status) {
  return status == isam::kStatusBadCrc || status == isam::kStatusNotDataBlock ||
         status == isam::kStatusKeyVanished || status == isam::kStatusNoRecord;
}

}  // namespace cardora::tools
