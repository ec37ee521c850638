#include "tools/cardora_db.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <tuple>

#include "app/card_printout.h"
#include "isam/inspection.h"
#include "isam/isam.h"
#include "isam/services/typed_compare.h"
#include "platform/printer.h"
#include "tools/card_exchange.h"
#include "tools/card_file.h"
#include "tools/card_picture.h"
#include "tools/card_search.h"
#include "tools/card_text.h"
#include "tools/command_line.h"
#include "tools/database_file.h"
#include "tools/status_text.h"
#include "tools/vcard_cards.h"

namespace cardora::tools {
namespace {

constexpr int kExitInterrupted = 130;

// Writes "cardora-db: message" as one line: control characters that came in
// with names or ids are shown as '?', so the message never spans lines.
void PrintMessage(std::ostream& err, const std::string& message) {
  std::string line = "cardora-db: " + message;
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  err << line << "\n";
}

// A file on a network file system stays sound only where the file system is
// set up as the README's section on sharing says; the user hears of it once,
// before the command runs.
void WarnOfNetworkFileSystem(const std::string& path, std::ostream& err) {
  isam::FileSystemKind kind;
  if (isam::IsamFileSystemKind(path, kind) != 0 || !kind.network) return;
  PrintMessage(err, "warning: " + path + " is on a network file system (" + kind.type +
                        "): share it only with the settings of the README's section \"Sharing a "
                        "card file over a network\"");
}

// A failure of a command: the one line for standard error and the exit status.
struct Failure {
  std::string message;
  int exit_status = kExitFailure;
};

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

#define RETURN_IF_ENGINE_FAILS(doing, call)                 \
  do {                                                      \
    const int16_t status_ = (call);                         \
    if (status_ != 0) return EngineFailure(doing, status_); \
  } while (false)

class SignalGuard {
 public:
  SignalGuard() {
    struct sigaction action {};
    action.sa_handler = [](int) { RequestAbort(); };
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &old_interrupt_);
    sigaction(SIGTERM, &action, &old_terminate_);
  }
  ~SignalGuard() {
    sigaction(SIGINT, &old_interrupt_, nullptr);
    sigaction(SIGTERM, &old_terminate_, nullptr);
    ClearAbortRequest();
  }
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

 private:
  struct sigaction old_interrupt_ {};
  struct sigaction old_terminate_ {};
};

std::optional<Failure> ReadWholeFile(const std::string& path, std::istream& in, std::string& data) {
  if (path == "-") {
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return Failure{"standard input cannot be read"};
    return std::nullopt;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) return Failure{path + ": cannot be opened: " + std::strerror(errno)};
  data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (file.bad()) return Failure{path + ": cannot be read"};
  return std::nullopt;
}

std::optional<Failure> ChooseFormat(const CommandLine& line, const std::string& name,
                                    ExchangeFormat& format) {
  if (line.format) {
    format = *FormatFromName(*line.format);
    return std::nullopt;
  }
  if (name == "-") {
    format = ExchangeFormat::kCsv;
    return std::nullopt;
  }
  if (auto from_name = FormatFromFileName(name)) {
    format = *from_name;
    return std::nullopt;
  }
  return Failure{
      "cannot tell the format of \"" + name + "\" from its name: give --format csv, jsonl or vcard",
      kExitUsage};
}

// The file must be a card database before the engine opens it: opening a
// file that is not one would write to it. A file with a journal beside it
// was being changed when a program died: the engine's open rolls that back
// first, and then the file is judged as it really is.
std::optional<Failure> OpenCardDatabase(const std::string& path, CardFile& file) {
  DatabaseInfo info;
  if (auto reason = isam::InspectDatabase(path, false, info)) return Failure{path + ": " + *reason};
  const bool interrupted = isam::IsamJournalPresent(path);
  if (!interrupted) {
    if (auto mismatch = CardDatabaseMismatch(info)) {
      return Failure{path + " is not a card database: it " + *mismatch};
    }
  }
  RETURN_IF_ENGINE_FAILS("cannot open " + path, file.Open(path));
  if (interrupted) {
    if (auto reason = isam::InspectDatabase(path, false, info))
      return Failure{path + ": " + *reason};
    if (auto mismatch = CardDatabaseMismatch(info)) {
      return Failure{path + " is not a card database: it " + *mismatch};
    }
  }
  RETURN_IF_ENGINE_FAILS("cannot select the index \"id\" of " + path, file.SelectIdIndex(true));
  return std::nullopt;
}

// The stored id for a typed one, normalised as the card screen does.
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

std::optional<Failure> Create(const CommandLine& line, std::ostream&) {
  const std::string& path = line.operands[0];
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0) return Failure{path + " already exists"};
  CardFile file;
  RETURN_IF_ENGINE_FAILS("cannot create " + path, file.Create(path));
  RETURN_IF_ENGINE_FAILS("cannot close " + path, file.Close());
  return std::nullopt;
}

std::optional<Failure> Add(const CommandLine& line, std::istream& in, std::ostream&) {
  const std::string& path = line.operands[0];
  std::string text;
  if (line.text) {
    text = *line.text;
  } else if (line.text_file) {
    if (auto failure = ReadWholeFile(*line.text_file, in, text)) return failure;
  }
  // A text file's final line break ends its last line; it adds no empty line.
  if (line.text_file && !text.empty() && text.back() == '\n') {
    text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
  }
  CardText card{line.operands[1], line.picture.value_or(""), SplitCardLines(text)};
  app::CardRecord record;
  if (auto error = CardRecordFromText(card, record)) {
    switch (error->field) {
      case CardField::kId:
        return Failure{"id: " + error->message};
      case CardField::kPicture:
        return Failure{"--picture: " + error->message};
      case CardField::kText:
        return Failure{std::string(line.text_file ? *line.text_file : "--text") + ": line " +
                       std::to_string(error->line_in_field + 1) + ": " + error->message};
    }
  }
  CardFile file;
  if (auto failure = OpenCardDatabase(path, file)) return failure;
  RETURN_IF_ENGINE_FAILS("cannot add the card to " + path, file.Add(record));
  RETURN_IF_ENGINE_FAILS("cannot close " + path, file.Close());
  return std::nullopt;
}

std::string InputName(const std::string& input) {
  return input == "-" ? std::string("standard input") : input;
}

// The directory a database lies in: where the card program runs, and so
// where the pictures its cards name are.
std::string DatabaseDirectory(const std::string& path) {
  const std::string directory = std::filesystem::path(path).parent_path().string();
  return directory.empty() ? "." : directory;
}

// Picture files an import made, removed again unless the import is kept.
class PictureFiles {
 public:
  PictureFiles() = default;
  PictureFiles(const PictureFiles&) = delete;
  PictureFiles& operator=(const PictureFiles&) = delete;
  ~PictureFiles() {
    for (const std::string& path : made_)
      ::unlink(path.c_str());
  }
  void Made(std::string path) { made_.push_back(std::move(path)); }
  void Keep() { made_.clear(); }

 private:
  std::vector<std::string> made_;
};

// The cards of a vCard input, their warnings on `err`, and their photos
// stored as pictures beside the database.
std::optional<Failure> ReadVcardInput(const std::string& data, const std::string& input,
                                      const std::string& path, std::vector<app::CardRecord>& cards,
                                      PictureFiles& pictures, std::ostream& err) {
  const std::string directory = DatabaseDirectory(path);
  std::vector<VcardCard> read;
  std::vector<std::string> warnings;
  if (auto error = ReadVcardCards(data, directory, read, warnings)) {
    return Failure{InputName(input) + ": " + *error + "; nothing was imported"};
  }
  for (const std::string& warning : warnings)
    PrintMessage(err, "warning: " + InputName(input) + ": " + warning);
  for (VcardCard& card : read) {
    if (!card.picture.empty()) {
      std::string id(card.record.id, app::kCardIdLength);
      std::string name;
      bool created = false;
      if (auto error = StoreCardPicture(directory, id, card.picture, name, created)) {
        return Failure{*error + "; nothing was imported"};
      }
      if (created) pictures.Made(directory + "/" + name);
      std::memset(card.record.picture, ' ', app::kCardPictureLength);
      std::memcpy(card.record.picture, name.data(), std::min(name.size(), app::kCardPictureLength));
    }
    cards.push_back(card.record);
  }
  return std::nullopt;
}

std::optional<Failure> Import(const CommandLine& line, std::istream& in, std::ostream& out,
                              std::ostream& err) {
  const std::string& path = line.operands[0];
  const std::string& input = line.operands[1];
  ExchangeFormat format;
  if (auto failure = ChooseFormat(line, input, format)) return failure;
  std::string data;
  if (auto failure = ReadWholeFile(input, in, data)) return failure;
  std::vector<app::CardRecord> cards;
  PictureFiles pictures;  // made for a vCard import, taken away again if it fails
  if (format == ExchangeFormat::kVcard) {
    if (auto failure = ReadVcardInput(data, input, path, cards, pictures, err)) return failure;
  } else if (auto error = ReadCards(data, format, cards)) {
    return Failure{InputName(input) + ": " + *error + "; nothing was imported"};
  }
  CardFile file;
  if (auto failure = OpenCardDatabase(path, file)) return failure;
  // One batch: all the cards or none, even when the program is killed, and
  // forced to disk once at the end.
  RETURN_IF_ENGINE_FAILS("cannot import into " + path, file.BatchBegin());
  int16_t status = 0;
  std::size_t card = 0;  // the card being added
  for (; card < cards.size(); ++card) {
    status = AbortRequested() ? isam::kStatusLockWaitOver : file.Add(cards[card]);
    if (status != 0) break;
  }
  if (status != 0) {
    const int16_t rolled_back = file.BatchRollBack();
    // Cards that could not be taken back keep the pictures they name.
    if (rolled_back != 0) pictures.Keep();
    Failure failure = EngineFailure("cannot import card " + std::to_string(card + 1) + " of " +
                                        std::to_string(cards.size()) + " into " + path,
                                    status);
    failure.message += rolled_back == 0
                           ? "; nothing was imported"
                           : "; the import could not be taken back: " + StatusText(rolled_back);
    return failure;
  }
  status = file.BatchCommit();
  if (status != 0) {
    Failure failure = EngineFailure("cannot import into " + path, status);
    failure.message += "; nothing was imported";
    return failure;
  }
  pictures.Keep();
  RETURN_IF_ENGINE_FAILS("cannot close " + path, file.Close());
  out << "imported " << cards.size() << (cards.size() == 1 ? " card\n" : " cards\n");
  return std::nullopt;
}

// "the card at address N (block B, offset O)", for a message.
std::string CardAddressText(int32_t address) {
  const auto bits = static_cast<uint32_t>(address);
  return "the card at address " + std::to_string(bits) + " (block " + std::to_string(bits >> 16) +
         ", offset " + std::to_string(bits & 0xFFFF) + ")";
}

// Whether a read failed because of that one card (its data, its slot or the
// index entry that leads to it), so that the walk can go on past it.
bool CardUnreadable(int16_t status) {
  return status == isam::kStatusBadCrc || status == isam::kStatusNotDataBlock ||
         status == isam::kStatusKeyVanished || status == isam::kStatusNoRecord;
}

// Calls `each` for every card in id order; cards with equal ids come in the
// order of their exported picture name and text, so that an export does not
// depend on the order the cards were added in. A card that cannot be read is
// passed over with a line on `err` naming it and why; the walk then fails at
// its end, saying how many were passed over.
template <typename Each>
std::optional<Failure> ForEachCard(CardFile& file, const std::string& path, std::ostream& err,
                                   Each each) {
  std::vector<std::pair<CardText, app::CardRecord>> run;
  const auto flush = [&] {
    std::stable_sort(run.begin(), run.end(), [](const auto& a, const auto& b) {
      const std::string text_a = JoinCardLines(a.first.lines);
      const std::string text_b = JoinCardLines(b.first.lines);
      return std::tie(a.first.picture, text_a) < std::tie(b.first.picture, text_b);
    });
    for (const auto& card : run)
      each(card.second);
    run.clear();
  };
  std::size_t read = 0;
  std::size_t skipped = 0;
  RETURN_IF_ENGINE_FAILS("cannot read " + path, file.First());
  while (file.OnCard()) {
    if (AbortRequested()) return Failure{"interrupted", kExitInterrupted};
    app::CardRecord record;
    const int32_t address = file.CurrentAddress();
    const int16_t status = file.Read(record);
    if (status == 0) {
      ++read;
      if (!run.empty() && !SameId(run.front().second.id, record.id)) flush();
      run.emplace_back(CardTextFromRecord(record), record);
    } else if (CardUnreadable(status)) {
      ++skipped;
      PrintMessage(err, path + ": " + CardAddressText(address) +
                            " cannot be read and is left out: " + StatusText(status));
    } else {
      return EngineFailure("cannot read a card of " + path, status);
    }
    RETURN_IF_ENGINE_FAILS("cannot step to the next card of " + path, file.Next());
  }
  flush();
  if (skipped != 0) {
    return Failure{path + ": " + std::to_string(skipped) + " of " + std::to_string(read + skipped) +
                   " cards could not be read (see above)"};
  }
  return std::nullopt;
}

std::optional<Failure> WriteOutput(const std::string& name, const std::string& database,
                                   const std::string& data, std::ostream& out) {
  if (name == "-") {
    out << data;
    out.flush();
    if (!out) return Failure{"standard output cannot be written"};
    return std::nullopt;
  }
  struct stat target {};
  struct stat source {};
  if (::stat(name.c_str(), &target) == 0 && ::stat(database.c_str(), &source) == 0 &&
      target.st_dev == source.st_dev && target.st_ino == source.st_ino) {
    return Failure{"the output " + name + " is the database itself"};
  }
  std::ofstream file(name, std::ios::binary | std::ios::trunc);
  if (!file) return Failure{name + ": cannot be written: " + std::strerror(errno)};
  file << data;
  file.close();
  if (!file) return Failure{name + ": cannot be written"};
  return std::nullopt;
}

std::optional<Failure> Export(const CommandLine& line, std::ostream& out, std::ostream& err) {
  const std::string& path = line.operands[0];
  const std::string output = line.operands.size() > 1 ? line.operands[1] : "-";
  ExchangeFormat format;
  if (auto failure = ChooseFormat(line, output, format)) return failure;
  CardFile file;
  if (auto failure = OpenCardDatabase(path, file)) return failure;
  std::string data;
  AppendExchangeHeader(data, format);
  VcardWriter vcards(DatabaseDirectory(path));
  auto skipped = ForEachCard(file, path, err, [&](const app::CardRecord& card) {
    if (format == ExchangeFormat::kVcard) {
      vcards.Append(data, card);
    } else {
      AppendExchangeCard(data, format, card);
    }
  });
  if (skipped && skipped->exit_status != kExitFailure) return skipped;
  RETURN_IF_ENGINE_FAILS("cannot close " + path, file.Close());
  // The cards that could be read are written out all the same.
  if (auto failure = WriteOutput(output, path, data, out)) return failure;
  return skipped;
}

std::optional<Failure> List(const CommandLine& line, std::ostream& out, std::ostream& err) {
  const std::string& path = line.operands[0];
  CardFile file;
  if (auto failure = OpenCardDatabase(path, file)) return failure;
  std::string data;
  auto skipped = ForEachCard(file, path, err, [&](const app::CardRecord& card) {
    const CardText text = CardTextFromRecord(card);
    // The id in its six columns, however many bytes its characters take.
    std::size_t columns = 0;
    for (char c : text.id)
      columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    data += text.id;
    if (!text.picture.empty()) {
      data += std::string(app::kCardIdLength - std::min(columns, app::kCardIdLength), ' ') + "  " +
              text.picture;
    }
    data += "\n";
  });
  if (skipped && skipped->exit_status != kExitFailure) return skipped;
  RETURN_IF_ENGINE_FAILS("cannot close " + path, file.Close());
  out << data;
  return skipped;
}

std::optional<Failure> Show(const CommandLine& line, std::ostream& out) {
  const std::string& path = line.operands[0];
  char id[app::kCardIdLength];
  if (auto failure = IdFromText(line.operands[1], id)) return failure;
  CardFile file;
  if (auto failure = OpenCardDatabase(path, file)) return failure;
  RETURN_IF_ENGINE_FAILS("cannot search " + path, file.FindId(id, line.near));
  if (!file.OnCard()) {
    return Failure{std::string(line.near ? "no card at or after id \"" : "no card with id \"") +
                   TrimmedId(id) + "\" in " + path};
  }
  app::CardRecord record;
  RETURN_IF_ENGINE_FAILS("cannot read the card from " + path, file.Read(record));
  RETURN_IF_ENGINE_FAILS("cannot close " + path, file.Close());
  const CardText text = CardTextFromRecord(record);
  out << "id: " << text.id << "\npicture: " << text.picture << "\n";
  const std::string joined = JoinCardLines(text.lines);
  if (!joined.empty()) out << "\n" << joined << "\n";
  return std::nullopt;
}

std::optional<Failure> Delete(const CommandLine& line, std::ostream& out) {
  const std::string& path = line.operands[0];
  char id[app::kCardIdLength];
  if (auto failure = IdFromText(line.operands[1], id)) return failure;
  CardFile file;
  if (auto failure = OpenCardDatabase(path, file)) return failure;
  // --all is one batch: every card of the id goes, or none.
  if (line.all) RETURN_IF_ENGINE_FAILS("cannot delete from " + path, file.BatchBegin());
  int deleted = 0;
  int16_t status = 0;
  const char* doing = "cannot search ";
  while (true) {
    status = file.FindId(id, false);
    if (status != 0 || !file.OnCard()) break;
    status = file.Delete();
    if (status != 0) {
      doing = "cannot delete a card from ";
      break;
    }
    ++deleted;
    if (!line.all) break;
  }
  if (status != 0) {
    Failure failure = EngineFailure(doing + path, status);
    if (line.all && file.BatchRollBack() == 0) failure.message += "; no card was deleted";
    return failure;
  }
  if (line.all) RETURN_IF_ENGINE_FAILS("cannot delete from " + path, file.BatchCommit());
  RETURN_IF_ENGINE_FAILS("cannot close " + path, file.Close());
  if (deleted == 0) return Failure{"no card with id \"" + TrimmedId(id) + "\" in " + path};
  out << "deleted " << deleted << (deleted == 1 ? " card\n" : " cards\n");
  return std::nullopt;
}

// find: the matching cards in id order, or their number; exit 1 when none.
std::optional<Failure> Find(const CommandLine& line, std::ostream& out, std::ostream& err) {
  const std::string& path = line.operands[0];
  CardSearch search;
  if (auto reason = CardSearch::Make({line.operands.begin() + 1, line.operands.end()}, search)) {
    return Failure{*reason, kExitUsage};
  }
  CardFile file;
  if (auto failure = OpenCardDatabase(path, file)) return failure;
  std::string found;
  std::size_t matches = 0;
  auto skipped = ForEachCard(file, path, err, [&](const app::CardRecord& card) {
    if (!search.Matches(card)) return;
    ++matches;
    if (!line.count) found += search.Report(card);
  });
  if (skipped && skipped->exit_status != kExitFailure) return skipped;
  RETURN_IF_ENGINE_FAILS("cannot close " + path, file.Close());
  if (line.count) {
    out << matches << "\n";
  } else {
    out << found;
  }
  // The cards that could be read are searched all the same.
  if (skipped) return skipped;
  if (matches == 0) return Failure{"", kExitFailure};
  return std::nullopt;
}

// print: the card program's printouts of the cards with the ids given (each
// id's cards in the order of export) or of all of them, to the printer or
// to --output.
std::optional<Failure> Print(const CommandLine& line, std::ostream& out, std::ostream& err) {
  const std::string& path = line.operands[0];
  struct Id {
    char id[app::kCardIdLength];
  };
  std::vector<Id> ids(line.operands.size() - 1);
  for (std::size_t n = 0; n < ids.size(); ++n) {
    if (auto failure = IdFromText(line.operands[n + 1], ids[n].id)) return failure;
  }
  CardFile file;
  if (auto failure = OpenCardDatabase(path, file)) return failure;
  // With ids, one printout text for each; without, one for all the cards.
  std::vector<std::string> printouts(std::max<std::size_t>(ids.size(), 1));
  std::size_t cards = 0;
  auto skipped = ForEachCard(file, path, err, [&](const app::CardRecord& card) {
    for (std::size_t n = 0; n < printouts.size(); ++n) {
      if (!ids.empty() && !SameId(ids[n].id, card.id)) continue;
      printouts[n] += app::CardPrintout(card);
      ++cards;
    }
  });
  if (skipped && skipped->exit_status != kExitFailure) return skipped;
  RETURN_IF_ENGINE_FAILS("cannot close " + path, file.Close());
  std::string text;
  for (std::size_t n = 0; n < ids.size(); ++n) {
    if (printouts[n].empty()) {
      return Failure{"no card with id \"" + TrimmedId(ids[n].id) + "\" in " + path +
                     "; nothing was printed"};
    }
  }
  for (const std::string& printout : printouts)
    text += printout;
  // The cards that could be read are printed all the same.
  if (line.output) {
    if (auto failure = WriteOutput(*line.output, path, text, out)) return failure;
    return skipped;
  }
  if (platform::PrinterPort().Print(text) != 0) {
    return Failure{
        "the printer did not take the printout (lp is missing or failed; "
        "CARDORA_PRINTER names a file to print to instead)"};
  }
  out << "printed " << cards << (cards == 1 ? " card\n" : " cards\n");
  return skipped;
}

std::optional<Failure> Count(const CommandLine& line, std::ostream& out) {
  const std::string& path = line.operands[0];
  DatabaseInfo info;
  if (auto reason = isam::InspectDatabase(path, false, info)) return Failure{path + ": " + *reason};
  CardFile file;
  RETURN_IF_ENGINE_FAILS("cannot open " + path, file.Open(path));
  const int32_t count = file.RecordCount();
  RETURN_IF_ENGINE_FAILS("cannot close " + path, file.Close());
  out << count << "\n";
  return std::nullopt;
}

std::optional<Failure> Info(const CommandLine& line, std::ostream& out) {
  const std::string& path = line.operands[0];
  DatabaseInfo info;
  std::vector<std::string> problems;
  if (auto reason = isam::InspectDatabase(path, true, info, &problems)) {
    return Failure{path + ": " + *reason, kExitUnreadable};
  }
  std::ostringstream text;
  text << "file: " << path << "\n";
  isam::FileSystemKind kind;
  if (isam::IsamFileSystemKind(path, kind) == 0) {
    text << "file system: " << kind.type << (kind.network ? " (a network file system)" : "")
         << "\n";
  }
  text << "size: " << info.file_size << " bytes, " << info.file_size / info.block_size
       << " blocks of " << info.block_size << " bytes";
  if (info.torn_tail_bytes != 0) text << " and " << info.torn_tail_bytes << " bytes more";
  text << "\n"
       << "tag: " << info.tag << "\n"
       << "open count: " << info.open_count << "\n"
       << "write lock: " << info.write_lock << "\n"
       << "records: " << info.record_count << " of " << info.record_length << " bytes\n"
       << "fields: " << info.field_count << (info.variable_tail ? " (variable tail)" : "") << "\n";
  for (const auto& field : info.fields) {
    text << "  " << field.name << "  type " << field.type << ", " << field.length
         << " bytes at offset " << field.offset << "\n";
  }
  text << "indexes: " << info.indexes.size() << "\n";
  for (const auto& index : info.indexes) {
    text << "  " << index.name << "  "
         << (index.duplicates_allowed ? "duplicates allowed" : "unique keys") << ", key of "
         << index.key_length << " bytes, root block " << index.root << ", users " << index.users
         << "\n";
    for (const auto& segment : index.segments) {
      text << "    part: offset " << segment.offset << ", " << segment.length << " bytes, type "
           << segment.type << "\n";
    }
  }
  text << "lists: " << info.data_count << " data blocks, " << info.fill_count
       << " with free slots, " << info.free_count << " free blocks\n"
       << "blocks by type:\n";
  for (const auto& [type, count] : info.blocks_by_type) {
    text << "  " << BlockTypeName(type) << ": " << count << "\n";
  }
  for (const auto& problem : problems)
    text << "problem: " << problem << "\n";
  if (isam::IsamJournalPresent(path)) {
    text << "journal: a change was interrupted; the next program that opens the file rolls it "
            "back\n";
  }
  out << text.str();
  return std::nullopt;
}

int Check(const CommandLine& line, std::ostream& out, std::ostream& err) {
  const std::string& path = line.operands[0];
  DatabaseInfo info;
  if (auto reason = isam::InspectDatabase(path, false, info)) {
    PrintMessage(err, path + ": " + *reason);
    return kExitUnreadable;
  }
  SignalGuard signals;
  isam::LockAbortCheckSet([] { return AbortRequested(); });
  isam::IntegrityReport report;
  const int16_t status = isam::CheckDatabase(path, report);
  isam::LockAbortCheckSet(nullptr);
  if (status == isam::kStatusLockWaitOver) {
    PrintMessage(err, path + ": interrupted while waiting for the programs that change it");
    return kExitInterrupted;
  }
  if (status != 0) {
    PrintMessage(err, path + ": cannot be checked: " + StatusText(status) +
                          (report.findings.empty() ? "" : ": " + report.findings[0].text));
    return kExitUnreadable;
  }
  if (!report.Clean()) {
    out << report.Text();
    if (report.truncated) out << "(more findings not shown)\n";
    PrintMessage(err, path + ": " + std::to_string(report.findings.size()) +
                          (report.truncated ? " or more" : "") + " findings");
    return kExitFailure;
  }
  out << path << ": clean: " << report.blockCount << " blocks, " << report.recordCount
      << " records, " << report.indexCount << " indexes\n";
  return 0;
}

}  // namespace

int RunCardoraDb(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                 std::ostream& err) {
  CommandLine line;
  if (auto reason = ParseCommandLine(arguments, line)) {
    PrintMessage(err, *reason + " (cardora-db --help shows the usage)");
    return kExitUsage;
  }
  if (line.help) {
    out << UsageText();
    return 0;
  }
  if (!line.operands.empty()) WarnOfNetworkFileSystem(line.operands[0], err);
  if (line.command == "check") return Check(line, out, err);
  if (line.command == "info") {
    auto failure = Info(line, out);
    if (!failure) return 0;
    PrintMessage(err, failure->message);
    return failure->exit_status;
  }
  if (const char* sync = std::getenv("CARDORA_SYNC")) {
    int16_t level = 0;
    if (!isam::IsamDurabilityFromText(sync, level)) {
      PrintMessage(err,
                   std::string("CARDORA_SYNC is \"") + sync + "\": it must be full, normal or off");
      return kExitUsage;
    }
  }
  SignalGuard signals;
  if (const int16_t status = StartEngine(line.lock_wait.value_or(-1))) {
    PrintMessage(err, "cannot start the engine: " + StatusText(status));
    return kExitFailure;
  }
  std::optional<Failure> failure;
  if (line.command == "create") {
    failure = Create(line, out);
  } else if (line.command == "add") {
    failure = Add(line, in, out);
  } else if (line.command == "import") {
    failure = Import(line, in, out, err);
  } else if (line.command == "export") {
    failure = Export(line, out, err);
  } else if (line.command == "list") {
    failure = List(line, out, err);
  } else if (line.command == "show") {
    failure = Show(line, out);
  } else if (line.command == "delete") {
    failure = Delete(line, out);
  } else if (line.command == "find") {
    failure = Find(line, out, err);
  } else if (line.command == "print") {
    failure = Print(line, out, err);
  } else if (line.command == "count") {
    failure = Count(line, out);
  }
  if (!failure) return 0;
  // A command that says its answer by its exit status alone has no message.
  if (!failure->message.empty()) PrintMessage(err, failure->message);
  return failure->exit_status;
}

}  // namespace cardora::tools
