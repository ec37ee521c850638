/*
 * Runs the card database command line. RunCardoraDb parses the arguments, sets up the engine and
 * hands the parsed line to the function of the command; the Failure that comes back, if there is
 * one, supplies the message and the exit status. Check and Info are served before the engine is
 * started. Commands that walk the whole file collect their output in memory and write it after the
 * file is closed, and a partial failure from ForEachCard still lets the readable cards out. Import
 * and Delete make their changes in one batch, and Show and Delete number cards through the same
 * CardsOfId.
 */
#include "tools/cardora_db.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>

#include "app/card_printout.h"
#include "isam/file_description.h"
#include "isam/isam.h"
#include "platform/printer.h"
#include "tools/card_exchange.h"
#include "tools/card_file.h"
#include "tools/card_picture.h"
#include "tools/card_search.h"
#include "tools/card_text.h"
#include "tools/check_findings.h"
#include "tools/command_help.h"
#include "tools/command_line.h"
#include "tools/command_support.h"
#include "tools/database_file.h"
#include "tools/file_care_commands.h"
#include "tools/status_text.h"
#include "tools/vcard_cards.h"

namespace cardora::tools {
namespace {

using isam::DatabaseInfo;

// A file on a network file system stays sound only where the file system is
// set up as the README's section on sharing says; the user hears of it once,
// before the command runs.
void WarnOfNetworkFileSystem(const std::string& path, std::ostream& err) {
  isam::FileSystemKind kind;
  // This is advice only: when the kind of file system cannot be found out, the command goes on
  // without a word.
  if (isam::IsamFileSystemKind(path, kind) != 0 || !kind.network) return;
  PrintMessage(err, "warning: " + path + " is on a network file system (" + kind.type +
                        "): share it only with the settings of the README's section \"Sharing a "
                        "card file over a network\"");
}

// An explicit --format wins over the name. Only when neither the option, the "-" rule nor the
// name's ending settles it does the command stop with a usage error.
std::optional<Failure> ChooseFormat(const CommandLine& line, const std::string& name,
                                    ExchangeFormat& format) {
  if (line.format) {
    // The dereference needs line.format to hold a name FormatFromName knows; that must be settled
    // before a command function runs.
    format = *FormatFromName(*line.format);
    return std::nullopt;
  }
  // A standard stream has no file name to judge by, so it defaults to CSV in both directions.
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

std::optional<Failure> Create(const CommandLine& line) {
  const std::string& path = line.operands[0];
  struct stat status {};
  // lstat does not follow symbolic links, so even a link whose target does not exist counts as
  // something already there and stops the creation.
  if (::lstat(path.c_str(), &status) == 0) {
    return Failure{"cannot create " + path + ": it already exists"};
  }
  CardFile file;
  RETURN_IF_ENGINE_FAILS("cannot create " + path, file.Create(path));
  RETURN_IF_ENGINE_FAILS("cannot close " + path, file.Close());
  return std::nullopt;
}

// Where a cut of add's card came from, for its warning: the option (and the
// line of the text).
std::string AddCutSource(const CommandLine& line, const CardTextCut& cut) {
  switch (cut.field) {
    case CardField::kId:
      return "the id";
    case CardField::kPicture:
      return "--picture";
    case CardField::kText:
      break;
  }
  return (line.text_file ? *line.text_file : std::string("--text")) + ": line " +
         std::to_string(std::min(cut.line_in_field, std::size_t{app::kCardLineCount}) + 1);
}

// Reads and converts the text completely before the database is opened, so text that cannot be
// stored leaves the file untouched. Cuts are only warnings: the shortened card is still added.
std::optional<Failure> Add(const CommandLine& line, std::istream& in, std::ostream& err) {
  const std::string& path = line.operands[0];
  std::string text;
  if (line.text) {
    text = *line.text;
  } else if (line.text_file) {
    if (auto failure = ReadWholeFile(*line.text_file, in, text)) return failure;
  }
  // A text file's final line break ends its last line; it adds no empty line.
  if (line.text_file && !text.empty() && text.back() == '\n') {
    // "a\r\nb\r\n" becomes "a\r\nb" and so two lines; without this, SplitCardLines would add an
    // empty third. One break at most is removed, so "a\n\n" still keeps its empty second line.
    text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
  }
  CardText card{line.operands[1], line.picture.value_or(""), SplitCardLines(text)};
  app::CardRecord record;
  std::vector<CardTextCut> cuts;
  if (auto error = CardRecordFromText(card, record, &cuts)) {
    // The error names a field of the card; the message turns it into the option or file the user
    // gave, with the text line counted from 1.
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
  // The id is taken back from the record so that the warnings show it as stored: "abcdefgh"
  // appears as "ABCDEF".
  const std::string id = CardTextFromRecord(record).id;
  for (const CardTextCut& cut : cuts) {
    PrintMessage(err,
                 "warning: " + AddCutSource(line, cut) + ": card \"" + id + "\": " + cut.message);
  }
  CardFile file;
  if (auto failure = OpenCardDatabase(path, file, Access::kChange)) return failure;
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
  // A bare file name has no parent path, which would make paths such as "/name" out of directory +
  // "/" + name. The "." keeps them in the current directory.
  const std::string directory = std::filesystem::path(path).parent_path().string();
  return directory.empty() ? "." : directory;
}

// Picture files an import made, removed again unless the import is kept.
class PictureFiles {
 public:
  PictureFiles() = default;
  // A copy would hold the same paths, and its destructor would remove files the other object still
  // answers for.
  PictureFiles(const PictureFiles&) = delete;
  PictureFiles& operator=(const PictureFiles&) = delete;
  // Runs on every way out of the import, so an early return needs no cleanup of its own. Results
  // of unlink are ignored; there is nobody left to report them to.
  ~PictureFiles() {
    for (const std::string& path : made_)
      ::unlink(path.c_str());
  }
  void Made(std::string path) { made_.push_back(std::move(path)); }
  // Forgetting the paths is what keeps the files: the destructor then has nothing to remove.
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
  // The whole input is parsed before the first picture is stored, so a parse error leaves no
  // picture behind.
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
      // If this fails at a later card, the pictures made for earlier ones are already listed in
      // pictures and go when the caller's object is destroyed.
      if (auto error = StoreCardPicture(directory, id, card.picture, name, created)) {
        return Failure{*error + "; nothing was imported"};
      }
      // Only a file this call created is listed. A picture that was there before must outlive a
      // failed import.
      if (created) pictures.Made(directory + "/" + name);
      // The stored field is blank-padded and has no terminator, so blanks go in first. The copy is
      // limited to the field's 25 bytes.
      std::memset(card.record.picture, ' ', app::kCardPictureLength);
      std::memcpy(card.record.picture, name.data(), std::min(name.size(), app::kCardPictureLength));
    }
    cards.push_back(card.record);
  }
  return std::nullopt;
}

// What an import does with a card whose id the file held before it.
enum class OnExisting { kAdd, kSkip, kReplace };

// Without the option, or with another value than these two, the input's cards are added beside
// those in the file.
OnExisting OnExistingOf(const CommandLine& line) {
  if (line.on_existing == "skip") return OnExisting::kSkip;
  if (line.on_existing == "replace") return OnExisting::kReplace;
  return OnExisting::kAdd;
}

// How an import met the ids the file held already.
struct ImportCount {
  std::size_t added = 0;
  std::size_t ids_there = 0;  // ids of the input the file held before
  std::size_t skipped = 0;    // input cards left out (skip)
  std::size_t replaced = 0;   // the file's cards taken away (replace)
};

// The import's changes, inside the caller's batch: the input's ids are
// looked up first, so that only the file's cards from before count as
// "there"; replace takes those away before the input's cards go in.
int16_t ImportCards(CardFile& file, const std::vector<app::CardRecord>& cards, OnExisting mode,
                    ImportCount& count, std::size_t& card) {
  std::map<std::string, bool> there;  // by stored id
  for (const app::CardRecord& record : cards) {
    const std::string id(record.id, app::kCardIdLength);
    // Each distinct id is looked up once, so ids_there counts ids and not cards. With input ids A,
    // A, B and only A in the file, it becomes 1, while skip later counts 2 cards.
    if (there.count(id) != 0) continue;
    if (const int16_t status = file.FindId(record.id, false)) return status;
    there[id] = file.OnCard();
    count.ids_there += file.OnCard() ? 1 : 0;
  }
  if (mode == OnExisting::kReplace) {
    for (const auto& [id, held] : there) {
      char stored[app::kCardIdLength];
      std::memcpy(stored, id.data(), sizeof stored);
      // Searches again after each deletion instead of stepping on from a deleted card. Three cards
      // of an id take four searches, the last of which finds nothing and ends the loop.
      for (bool more = held; more;) {
        // A stop request is passed on as a lock-wait status, so the caller handles it like an
        // engine failure and rolls the batch back.
        if (AbortRequested()) return isam::kStatusLockWaitOver;
        if (const int16_t status = file.FindId(stored, false)) return status;
        more = file.OnCard();
        if (!more) break;
        if (const int16_t status = file.Delete()) return status;
        ++count.replaced;
      }
    }
  }
  // The counter belongs to the caller. Until this loop starts it keeps the caller's value
  // cards.size(), which says that no single card was at fault; from here on it is the index of the
  // card being added.
  for (card = 0; card < cards.size(); ++card) {
    if (AbortRequested()) return isam::kStatusLockWaitOver;
    // The answers were gathered before anything was added. Two input cards with the same new id
    // therefore both go in; the second is not skipped because of the first.
    if (mode == OnExisting::kSkip && there[std::string(cards[card].id, app::kCardIdLength)]) {
      ++count.skipped;
      continue;
    }
    app::CardRecord record = cards[card];
    if (const int16_t status = file.Add(record)) return status;
    ++count.added;
  }
  return 0;
}

// "imported 12 cards", and what became of the ids the file held already.
std::string ImportReport(const ImportCount& count, OnExisting mode) {
  std::string text = "imported " + Cards(count.added);
  // When no id was there before, the mode made no difference and the short report is enough.
  if (count.ids_there == 0) return text + "\n";
  text += "; " + std::to_string(count.ids_there) +
          (count.ids_there == 1 ? " id was" : " ids were") + " in the file already: ";
  switch (mode) {
    case OnExisting::kAdd:
      return text + "its cards were added beside the file's (--on-existing skip or replace " +
             "leaves them out or puts them in their place)\n";
    case OnExisting::kSkip:
      return text + Cards(count.skipped) + " of the input left out\n";
    case OnExisting::kReplace:
      return text + "the file's " + Cards(count.replaced) + " of " +
             (count.ids_there == 1 ? "it" : "them") + " replaced\n";
  }
  return text + "\n";
}

// Works in a fixed order: read and convert the input, open the file, change it in one batch,
// commit, keep the pictures, close, report. The changes count as made only from the commit on;
// each failure before it returns without keeping new pictures, except when the rollback itself
// fails.
std::optional<Failure> Import(const CommandLine& line, std::istream& in, std::ostream& out,
                              std::ostream& err) {
  const std::string& path = line.operands[0];
  const std::string& input = line.operands[1];
  ExchangeFormat format;
  if (auto failure = ChooseFormat(line, input, format)) return failure;
  std::string data;
  if (auto failure = ReadWholeFile(input, in, data)) return failure;
  std::vector<app::CardRecord> cards;
  // Declared before file, and so destroyed after it: on a failed import the card file object is
  // gone before the pictures are removed.
  PictureFiles pictures;  // made for a vCard import, taken away again if it fails
  if (format == ExchangeFormat::kVcard) {
    if (auto failure = ReadVcardInput(data, input, path, cards, pictures, err)) return failure;
  } else {
    std::vector<std::string> warnings;
    if (auto error = ReadCards(data, format, cards, &warnings)) {
      return Failure{InputName(input) + ": " + *error + "; nothing was imported"};
    }
    for (const std::string& warning : warnings)
      PrintMessage(err, "warning: " + InputName(input) + ": " + warning);
  }
  // Empty input is worth a warning but is no error; the command goes on and reports its count of
  // added cards.
  if (cards.empty()) PrintMessage(err, "warning: " + InputName(input) + " holds no cards");
  CardFile file;
  if (auto failure = OpenCardDatabase(path, file, Access::kChange)) return failure;
  // One batch: all the cards or none, even when the program is killed, and
  // forced to disk once at the end.
  RETURN_IF_ENGINE_FAILS("cannot import into " + path, file.BatchBegin());
  const OnExisting mode = OnExistingOf(line);
  ImportCount count;
  // Starting at cards.size() lets the failure message tell a failed lookup or replacement from a
  // failed addition, which alone sets a valid index.
  std::size_t card = cards.size();  // the card being added when it failed
  int16_t status = ImportCards(file, cards, mode, count, card);
  if (status != 0) {
    const int16_t rolled_back = file.BatchRollBack();
    // Cards that could not be taken back keep the pictures they name.
    if (rolled_back != 0) pictures.Keep();
    // The index counts from 0 and the message from 1: a failure at index 4 of 10 cards reads "card
    // 5 of 10".
    Failure failure = EngineFailure(
        card < cards.size() ? "cannot import card " + std::to_string(card + 1) + " of " +
                                  std::to_string(cards.size()) + " into " + path
                            : "cannot import into " + path,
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
  // Must follow the commit and come before the close. The cards now in the file name these
  // pictures, so a failing close may no longer take them away.
  pictures.Keep();
  RETURN_IF_ENGINE_FAILS("cannot close " + path, file.Close());
  out << ImportReport(count, mode);
  return std::nullopt;
}

// Without a second operand the output is "-", which ChooseFormat turns into CSV unless --format
// says otherwise.
std::optional<Failure> Export(const CommandLine& line, std::ostream& out, std::ostream& err) {
  const std::string& path = line.operands[0];
  const std::string output = line.operands.size() > 1 ? line.operands[1] : "-";
  ExchangeFormat format;
  if (auto failure = ChooseFormat(line, output, format)) return failure;
  CardFile file;
  if (auto failure = OpenCardDatabase(path, file, Access::kRead)) return failure;
  std::string data;
  AppendExchangeHeader(data, format);
  // One writer serves all the cards of the export. It gets the database's directory, where the
  // pictures named by the cards lie.
  VcardWriter vcards(DatabaseDirectory(path));
  auto skipped = ForEachCard(file, path, err, [&](const app::CardRecord& card) {
    if (format == ExchangeFormat::kVcard) {
      vcards.Append(data, card);
    } else {
      AppendExchangeCard(data, format, card);
    }
  });
  // A partial failure means some cards could not be read; the rest are still exported. Other
  // failures end the command before any output is written.
  if (skipped && !skipped->partial) return skipped;
  RETURN_IF_ENGINE_FAILS("cannot close " + path, file.Close());
  // The cards that could be read are written out all the same.
  if (auto failure = WriteOutput(output, path, data, out)) return failure;
  // Returns the partial failure after the output is written, so the exit status still tells that
  // cards are left out.
  return skipped;
}

std::optional<Failure> List(const CommandLine& line, std::ostream& out, std::ostream& err) {
  const std::string& path = line.operands[0];
  CardFile file;
  if (auto failure = OpenCardDatabase(path, file, Access::kRead)) return failure;
  std::string data;
  auto skipped = ForEachCard(file, path, err, [&](const app::CardRecord& card) {
    const CardText text = CardTextFromRecord(card);
    // The id in its six columns, however many bytes its characters take.
    std::size_t columns = 0;
    // Counts the bytes that do not have the form 10xxxxxx, which is one for each UTF-8 character.
    // An id of "\xC3\x89" and "1" has three bytes but two columns, so it gets four blanks of
    // padding and two of spacing.
    for (char c : text.id)
      columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    data += text.id;
    if (!text.picture.empty()) {
      // The subtraction is unsigned; the limit keeps it from wrapping to a huge count should an id
      // ever take more than six columns.
      data += std::string(app::kCardIdLength - std::min(columns, app::kCardIdLength), ' ') + "  " +
              text.picture;
    }
    data += "\n";
  });
  if (skipped && !skipped->partial) return skipped;
  RETURN_IF_ENGINE_FAILS("cannot close " + path, file.Close());
  out << data;
  return skipped;
}

// A card of one id, as show and delete count them.
struct FoundCard {
  // Identifies the card among others of the same id; Delete goes back to it by this address.
  int32_t address = 0;
  int16_t status = 0;  // of its read: 0, or why it cannot be read
  // Holds a card only when status is 0.
  app::CardRecord record{};
};

// Every card of the id (with near: of the first id at or after it), in
// show's order: those that can be read in the order of export, then those
// that cannot. A card that cannot be read counts with the id where its place
// in id order says it has the id: the card an exact search landed on, or one
// before a card of the id.
std::optional<Failure> CardsOfId(CardFile& file, const std::string& path,
                                 const char (&id)[app::kCardIdLength], bool near,
                                 std::vector<FoundCard>& found) {
  found.clear();
  RETURN_IF_ENGINE_FAILS("cannot search " + path, file.FindId(id, near));
  std::vector<FoundCard> readable;
  std::vector<FoundCard> unreadable;
  std::vector<FoundCard> pending;  // cannot be read, and not yet known to have the id
  char first[app::kCardIdLength];
  // An exact search compares with the id asked for. A near search does not know its id yet and
  // takes that of the first readable card.
  std::memcpy(first, id, sizeof first);
  bool first_known = !near;
  // Cards of an id are neighbours in id order, so the walk ends at the first readable card with
  // another id. Take an exact search that meets unreadable U1, then R1, U2, R2, U3 and a card of
  // another id: U1 counts as landed on, U2 because R2 follows it, and U3 is dropped. The result is
  // R1 and R2 in sorted order, then U1, U2.
  for (bool landed = true; file.OnCard(); landed = false) {
    FoundCard card;
    card.address = file.CurrentAddress();
    card.status = file.Read(card.record);
    // Only damage to the single card is tolerated. Other read errors stop the search, since the
    // list would be incomplete without saying so.
    if (card.status != 0 && !CardUnreadable(card.status)) {
      return EngineFailure("cannot read a card of " + path, card.status);
    }
    if (card.status == 0) {
      if (!first_known) std::memcpy(first, card.record.id, sizeof first);
      first_known = true;
      if (!SameId(card.record.id, first)) break;
      // What lies between two cards of the id must have the id too, so the waiting cards are now
      // known to belong.
      unreadable.insert(unreadable.end(), pending.begin(), pending.end());
      pending.clear();
      readable.push_back(card);
    } else {
      (landed && !near ? unreadable : pending).push_back(card);
    }
    RETURN_IF_ENGINE_FAILS("cannot step to the next card of " + path, file.Next());
  }
  std::vector<CardText> texts;
  // Converts each card once, ahead of the sort, rather than at every comparison.
  for (const FoundCard& card : readable)
    texts.push_back(CardTextFromRecord(card.record));
  std::vector<std::size_t> order(readable.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  // Sorts positions instead of cards, so texts and readable stay parallel. The sort is stable:
  // equal cards keep their index order, which gives show and delete --nth the same numbers on an
  // unchanged file.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return CardOrderLess(texts[a], texts[b]); });
  for (const std::size_t i : order)
    found.push_back(readable[i]);
  found.insert(found.end(), unreadable.begin(), unreadable.end());
  return std::nullopt;
}

// The blank line and the text appear only when the card has text; a card without any ends after
// its picture line.
std::string ShownCard(const app::CardRecord& record) {
  const CardText text = CardTextFromRecord(record);
  std::string shown = "id: " + text.id + "\npicture: " + text.picture + "\n";
  const std::string joined = JoinCardLines(text.lines);
  if (!joined.empty()) shown += "\n" + joined + "\n";
  return shown;
}

// Closes the file before printing, which works because the found cards are copies. An id that
// cannot be stored fails before the file is opened.
std::optional<Failure> Show(const CommandLine& line, std::ostream& out) {
  const std::string& path = line.operands[0];
  char id[app::kCardIdLength];
  if (auto failure = IdFromText(line.operands[1], id)) return failure;
  CardFile file;
  if (auto failure = OpenCardDatabase(path, file, Access::kRead)) return failure;
  std::vector<FoundCard> cards;
  if (auto failure = CardsOfId(file, path, id, line.near, cards)) return failure;
  RETURN_IF_ENGINE_FAILS("cannot close " + path, file.Close());
  if (cards.empty()) {
    return Failure{std::string(line.near ? "no card at or after id \"" : "no card with id \"") +
                   TrimmedId(id) + "\" in " + path};
  }
  // A single card that cannot be read does not take this way; it goes through the numbered
  // listing, which prints its address and the reason.
  if (cards.size() == 1 && cards[0].status == 0) {
    out << ShownCard(cards[0].record);
    return std::nullopt;
  }
  // Several cards share the id: each one, numbered as delete --nth counts.
  std::size_t unreadable = 0;
  for (std::size_t n = 0; n < cards.size(); ++n) {
    out << (n == 0 ? "" : "\n") << "card " << n + 1 << " of " << cards.size() << "\n";
    if (cards[n].status == 0) {
      out << ShownCard(cards[n].record);
    } else {
      ++unreadable;
      out << CardAddressText(cards[n].address) << " cannot be read: " << StatusText(cards[n].status)
          << "\n";
    }
  }
  // The readable cards are already printed, but the command still has to end as failed.
  if (unreadable != 0) {
    return Failure{path + ": " + std::to_string(unreadable) + " of " + Cards(cards.size()) +
                   " could not be read (see above)"};
  }
  return std::nullopt;
}

// Deletes the cards found at the addresses, the cursor on each in turn.
int16_t DeleteAt(CardFile& file, const std::vector<int32_t>& addresses) {
  for (const int32_t address : addresses) {
    if (const int16_t status = file.Goto(address)) return status;
    // Status 0 alone is not taken as proof of being on the right card. With the cursor elsewhere,
    // the deletion would hit another card, so the address is compared first.
    if (file.CurrentAddress() != address) return isam::kStatusKeyVanished;
    if (const int16_t status = file.Delete()) return status;
  }
  return 0;
}

// Opens the batch before counting, then picks the addresses, deletes, commits and closes. Success
// is reported only after all of that, so the number printed is that of committed deletions.
std::optional<Failure> Delete(const CommandLine& line, std::ostream& out) {
  const std::string& path = line.operands[0];
  char id[app::kCardIdLength];
  if (auto failure = IdFromText(line.operands[1], id)) return failure;
  CardFile file;
  if (auto failure = OpenCardDatabase(path, file, Access::kChange)) return failure;
  // One batch: the cards counted are the cards deleted, and --all deletes
  // every one of them or none.
  RETURN_IF_ENGINE_FAILS("cannot delete from " + path, file.BatchBegin());
  std::vector<FoundCard> cards;
  if (auto failure = CardsOfId(file, path, id, false, cards)) return failure;
  const std::string quoted_id = "\"" + TrimmedId(id) + "\"";
  if (cards.empty()) return Failure{"no card with id " + quoted_id + " in " + path};
  std::vector<int32_t> addresses;
  // A lone card needs no option. With several, and neither --all nor --nth, the command refuses
  // instead of choosing one.
  if (line.all || cards.size() == 1) {
    for (const FoundCard& card : cards)
      addresses.push_back(card.address);
  } else if (!line.nth) {
    return Failure{"cannot delete from " + path + ": " + std::to_string(cards.size()) +
                   " cards have the id " + quoted_id +
                   "; --all deletes them all, --nth N the N-th as show numbers them"};
  }
  if (line.nth) {
    // Also applies to a lone card: --nth 2 with one card fails here, although its address was
    // already collected above.
    if (static_cast<std::size_t>(*line.nth) > cards.size()) {
      return Failure{"cannot delete from " + path + ": --nth " + std::to_string(*line.nth) +
                     ", but " + (cards.size() == 1 ? "1 card has" : Cards(cards.size()) + " have") +
                     " the id " + quoted_id};
    }
    // Replaces whatever was collected. The number counts from 1 in the order of CardsOfId, so
    // --nth 3 takes cards[2]; it must be at least 1, or the index would fall before the start.
    addresses = {cards[static_cast<std::size_t>(*line.nth - 1)].address};
  }
  int16_t status = DeleteAt(file, addresses);
  if (status != 0) {
    Failure failure = EngineFailure("cannot delete a card from " + path, status);
    // The message promises an unchanged file only when the rollback has succeeded.
    if (file.BatchRollBack() == 0) failure.message += "; no card was deleted";
    return failure;
  }
  RETURN_IF_ENGINE_FAILS("cannot delete from " + path, file.BatchCommit());
  RETURN_IF_ENGINE_FAILS("cannot close " + path, file.Close());
  out << "deleted " << Cards(addresses.size()) << "\n";
  return std::nullopt;
}

// find: the matching cards in id order, or their number; exit 1 when none.
std::optional<Failure> Find(const CommandLine& line, std::ostream& out, std::ostream& err) {
  const std::string& path = line.operands[0];
  CardSearch search;
  // The operands after the path are the search. One that cannot be used is a usage error, found
  // before the file is opened.
  if (auto reason = CardSearch::Make({line.operands.begin() + 1, line.operands.end()}, search)) {
    return Failure{*reason, kExitUsage};
  }
  CardFile file;
  if (auto failure = OpenCardDatabase(path, file, Access::kRead)) return failure;
  std::string found;
  std::size_t matches = 0;
  auto skipped = ForEachCard(file, path, err, [&](const app::CardRecord& card) {
    if (!search.Matches(card)) return;
    // Counted in both modes, because the exit status depends on it even when the cards themselves
    // are printed.
    ++matches;
    if (!line.count) found += search.Report(card);
  });
  if (skipped && !skipped->partial) return skipped;
  RETURN_IF_ENGINE_FAILS("cannot close " + path, file.Close());
  if (line.count) {
    out << matches << "\n";
  } else {
    out << found;
  }
  // The cards that could be read are searched all the same.
  if (skipped) return skipped;
  // The empty message makes RunCardoraDb print nothing; the exit status alone carries the answer.
  if (matches == 0) return Failure{"", kExitFailure};
  return std::nullopt;
}

// print: the card program's printouts of the cards with the ids given (each
// id's cards in the order of export) or of all of them, to the printer or
// to --output.
std::optional<Failure> Print(const CommandLine& line, std::ostream& out, std::ostream& err) {
  const std::string& path = line.operands[0];
  // A plain array cannot be the element of a vector, so the struct wraps it.
  struct Id {
    char id[app::kCardIdLength];
  };
  std::vector<Id> ids(line.operands.size() - 1);
  for (std::size_t n = 0; n < ids.size(); ++n) {
    if (auto failure = IdFromText(line.operands[n + 1], ids[n].id)) return failure;
  }
  CardFile file;
  if (auto failure = OpenCardDatabase(path, file, Access::kRead)) return failure;
  // With ids, one printout text for each; without, one for all the cards.
  std::vector<std::string> printouts(std::max<std::size_t>(ids.size(), 1));
  std::size_t cards = 0;
  auto skipped = ForEachCard(file, path, err, [&](const app::CardRecord& card) {
    // One pass over the file fills the texts for all the ids, and keeping them apart gives the
    // order of the operands. An id given twice is printed twice, and its cards are counted twice.
    for (std::size_t n = 0; n < printouts.size(); ++n) {
      if (!ids.empty() && !SameId(ids[n].id, card.id)) continue;
      printouts[n] += app::CardPrintout(card);
      ++cards;
    }
  });
  if (skipped && !skipped->partial) return skipped;
  RETURN_IF_ENGINE_FAILS("cannot close " + path, file.Close());
  std::string text;
  // Without ids this loop does not run, so an empty file is no error here. With ids, one without a
  // printout stops the command before anything is printed.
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

// Takes the number the engine keeps instead of walking the cards, so unreadable cards do not
// matter here. An interrupted change is rolled back before the read-only open, so that its
// half-done state is not what gets counted.
std::optional<Failure> Count(const CommandLine& line, std::ostream& out) {
  const std::string& path = line.operands[0];
  const std::string doing = "cannot open " + path;
  if (auto fault = DatabaseFileFault(path)) return Failure{doing + ": " + *fault};
  if (auto failure = RollBackInterruptedChange(path, doing)) return failure;
  CardFile file;
  RETURN_IF_ENGINE_FAILS(doing, file.OpenReadOnly(path));
  const int32_t count = file.RecordCount();
  RETURN_IF_ENGINE_FAILS("cannot close " + path, file.Close());
  out << count << "\n";
  return std::nullopt;
}

// Describes the file without opening it as a card database. Problems found on the way are listed
// in the text and do not make the command fail; only a file that cannot be described at all does.
std::optional<Failure> Info(const CommandLine& line, std::ostream& out) {
  const std::string& path = line.operands[0];
  DatabaseInfo info;
  std::vector<std::string> problems;
  if (auto fault = DatabaseFileFault(path)) {
    return Failure{"cannot describe " + path + ": " + *fault, kExitUnreadable};
  }
  if (auto reason = isam::InspectDatabase(path, true, info, &problems)) {
    return Failure{"cannot describe " + path + ": it " + *reason, kExitUnreadable};
  }
  std::ostringstream text;
  text << "file: " << path << "\n";
  isam::FileSystemKind kind;
  // The line is left out when the kind cannot be found out; the rest of the description does not
  // depend on it.
  if (isam::IsamFileSystemKind(path, kind) == 0) {
    text << "file system: " << kind.type << (kind.network ? " (a network file system)" : "")
         << "\n";
  }
  // The integer division gives whole blocks: 2100 bytes in blocks of 512 are shown as 4. Bytes of
  // a torn tail are named separately.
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
  // The journal is only mentioned. This command does not roll the change back, so the figures
  // above describe the file as it lies on disk.
  if (isam::IsamJournalPresent(path)) {
    text << "journal: a change was interrupted; the next program that opens the file rolls it "
            "back\n";
  }
  out << text.str();
  return std::nullopt;
}

// Returns an exit status directly instead of a Failure, since its results go to two streams:
// findings to out, the summary with advice to err. A clean file gives 0, findings give
// kExitFailure, and a file that cannot be checked gives kExitUnreadable.
int Check(const CommandLine& line, std::ostream& out, std::ostream& err) {
  const std::string& path = line.operands[0];
  if (auto fault = DatabaseFileFault(path)) {
    PrintMessage(err, "cannot check " + path + ": " + *fault);
    return kExitUnreadable;
  }
  // RunCardoraDb calls this before it makes its own guard and starts the engine, so signals and
  // the lock wait are set up here. Without --lock-wait the value passed is -1.
  SignalGuard signals;
  InstallWaitCheck(line.lock_wait.value_or(-1));
  isam::IntegrityReport report;
  const int16_t status = isam::CheckDatabase(path, report);
  // Taken out right after the check and ahead of every return below, so that the wait check does
  // not outlast this function.
  isam::LockWaitCheckSet(nullptr);
  // The same status stands for a stop request and for a wait that ran out; AbortRequested tells
  // them apart and decides message and exit status.
  if (status == isam::kStatusLockWaitOver) {
    PrintMessage(
        err, "cannot check " + path +
                 (AbortRequested() ? ": interrupted while waiting for the programs that change it"
                                   : ": the programs that change it did not let it go within the "
                                     "lock wait"));
    return AbortRequested() ? kExitInterrupted : kExitFailure;
  }
  // The check did not get through, which is different from a completed check with findings. A
  // first finding, if there is one, is added as detail.
  if (status != 0) {
    PrintMessage(err, "cannot check " + path + ": " + StatusText(status) +
                          (report.findings.empty() ? "" : ": " + report.findings[0].text));
    return kExitUnreadable;
  }
  if (!report.Clean()) {
    for (const isam::IntegrityFinding& finding : report.findings)
      out << FindingInWords(finding) << "\n";
    if (report.truncated) out << "(more findings not shown)\n";
    PrintMessage(err, path + ": " + std::to_string(report.findings.size()) +
                          (report.truncated ? " or more" : "") + " findings; " +
                          AdviceFor(report, path));
    return kExitFailure;
  }
  out << path << ": clean: " << report.blockCount << " blocks, " << report.recordCount
      << " records, " << report.indexCount << " indexes\n";
  return 0;
}

}  // namespace

// The order matters: help comes before the first use of operands[0], which may not exist then, and
// check and info leave before CARDORA_SYNC is read and the engine started.
int RunCardoraDb(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                 std::ostream& err) {
  CommandLine line;
  if (auto reason = ParseCommandLine(arguments, line)) {
    PrintMessage(err, *reason + " (cardora-db --help shows the usage)");
    return kExitUsage;
  }
  if (line.help) {
    // The dereference needs a topic that has a help text, so unknown topics must already have been
    // refused by ParseCommandLine.
    out << (line.help_topic.empty() ? UsageText() : *CommandHelpText(line.help_topic));
    return 0;
  }
  WarnOfNetworkFileSystem(line.operands[0], err);
  if (line.command == "check") return Check(line, out, err);
  if (line.command == "info") {
    auto failure = Info(line, out);
    if (!failure) return 0;
    PrintMessage(err, failure->message);
    return failure->exit_status;
  }
  if (const char* sync = std::getenv("CARDORA_SYNC")) {
    int16_t level = 0;
    // Only tests the value; level is not used afterwards. A misspelt setting thus stops the
    // command before the engine starts or a file is changed.
    if (!isam::IsamDurabilityFromText(sync, level)) {
      PrintMessage(err,
                   std::string("CARDORA_SYNC is \"") + sync + "\": it must be full, normal or off");
      return kExitUsage;
    }
  }
  // Lives until the function returns and so covers both the start of the engine and the command
  // itself.
  SignalGuard signals;
  if (const int16_t status = StartEngine(line.lock_wait.value_or(-1))) {
    PrintMessage(err, "cannot start the engine: " + StatusText(status));
    return kExitFailure;
  }
  std::optional<Failure> failure;
  // A command that matches no branch leaves failure empty and ends with status 0, so a new command
  // needs its own branch here.
  if (line.command == "create") {
    failure = Create(line);
  } else if (line.command == "add") {
    failure = Add(line, in, err);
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
  } else if (line.command == "backup") {
    failure = Backup(line, out);
  } else if (line.command == "compact") {
    failure = Compact(line, out);
  } else if (line.command == "repair") {
    failure = Repair(line, out);
  }
  if (!failure) return 0;
  // A command that says its answer by its exit status alone has no message.
  if (!failure->message.empty()) PrintMessage(err, failure->message);
  return failure->exit_status;
}

}  // namespace cardora::tools
