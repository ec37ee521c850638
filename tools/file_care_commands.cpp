/*
 * Carries out the whole-file commands of cardora-db on top of the engine's own file care and turns
 * each engine status into words for the user. Backup and Compact first go through UsableDatabase,
 * which refuses a file with a fault and rolls back an interrupted change; Repair goes without that
 * gate, since it has to accept damaged files. Each command returns a Failure with the reason, or
 * nullopt after writing one summary to out. Statuses with a message of their own are tested before
 * the general result != 0, which would otherwise swallow them.
 */
#include "tools/file_care_commands.h"

#include <sys/stat.h>

#include <filesystem>
#include <iostream>

#include "isam/file_description.h"
#include "isam/isam.h"
#include "tools/card_file.h"
#include "tools/check_findings.h"
#include "tools/database_file.h"

namespace cardora::tools {
namespace {

std::string Bytes(int64_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// The first finding of a new file's check, in words.
std::string FirstFinding(const isam::FileCareReport& report) {
  // The list of findings may be empty although the copy was refused, and front() on an empty list
  // is undefined, so that case gets words of its own.
  return report.check.findings.empty() ? std::string("it does not hold what was put into it")
                                       : FindingInWords(report.check.findings.front());
}

// A file that is a database (of any kind: the care of files serves every
// file of the engine), with a change left half made rolled back.
std::optional<Failure> UsableDatabase(const std::string& doing, const std::string& path) {
  // The fault check comes first, so the rollback is tried only on a file that passed it.
  if (auto fault = DatabaseFileFault(path)) return Failure{doing + ": " + *fault};
  return RollBackInterruptedChange(path, doing);
}

}  // namespace

// Both operands are indexed unchecked, so the command line must already hold two of them.
std::optional<Failure> Backup(const CommandLine& line, std::ostream& out) {
  const std::string& path = line.operands[0];
  std::string copy = line.operands[1];
  const std::string doing = "cannot back up " + path;
  if (auto failure = UsableDatabase(doing, path)) return failure;
  // A directory as destination is completed with FILE's name before the engine is called, so that
  // the messages and the summary below name the real copy: cards.db backed up into /mnt becomes
  // /mnt/cards.db. Where stat fails, as it does when nothing is there yet, copy stays as given.
  struct stat status {};
  if (::stat(copy.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    copy = (std::filesystem::path(copy) / std::filesystem::path(path).filename()).string();
  }
  isam::FileCareReport report;
  const int16_t result = isam::IsamBackup(path, copy, report);
  // A destination directory that already holds FILE can lead here as well, since the completed
  // name is then FILE itself.
  if (result == isam::kStatusNoRecord) return Failure{doing + ": " + copy + " is the file itself"};
  if (result == isam::kStatusCopyNotSound) {
    return Failure{doing + ": the copy does not check clean (" + FirstFinding(report) +
                   "), so none was kept; cardora-db check " + path + " says what is damaged"};
  }
  if (result != 0) return EngineFailure(doing + " to " + copy, result);
  out << "backed up " << path << " to " << copy << ": " << Cards(report.records) << ", "
      << Bytes(report.size_after) << ", checked clean\n";
  return std::nullopt;
}

std::optional<Failure> Compact(const CommandLine& line, std::ostream& out) {
  const std::string& path = line.operands[0];
  const std::string doing = "cannot compact " + path;
  if (auto failure = UsableDatabase(doing, path)) return failure;
  isam::FileCareReport report;
  const int16_t result = isam::IsamCompact(path, report);
  if (result == isam::kStatusFileInUse) {
    return Failure{doing + ": another program has it open (the card program, another " +
                   "cardora-db); nothing was changed"};
  }
  if (result == isam::kStatusCopyNotSound) {
    return Failure{doing + ": the new file does not check clean (" + FirstFinding(report) +
                   "); nothing was changed"};
  }
  if (result != 0) {
    // Each remaining engine failure gets the assurance, and only a status that CardUnreadable
    // accepts adds the pointer to repair.
    Failure failure = EngineFailure(doing, result);
    failure.message += "; nothing was changed";
    if (CardUnreadable(result)) {
      failure.message += " (cardora-db repair saves the cards of a damaged file)";
    }
    return failure;
  }
  out << "compacted " << path << ": " << Cards(report.records) << ", " << Bytes(report.size_before)
      << " before, " << Bytes(report.size_after) << " now; the old file is " << path << ".bak\n";
  return std::nullopt;
}

std::optional<Failure> Repair(const CommandLine& line, std::ostream& out) {
  const std::string& path = line.operands[0];
  const std::string output = line.output.value_or(path + ".repaired");
  const std::string doing = "cannot repair " + path;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    return Failure{doing + ": " + *DatabaseFileFault(path)};
  }
  // Other faults do not stop the command here, since a damaged file is what it is for.
  if (S_ISDIR(status.st_mode)) return Failure{doing + ": it is a directory, not a database"};
  // A change left half made is rolled back first where the file can still be
  // opened; where it cannot, the repair says so.
  (void)RollBackInterruptedChange(path, doing);
  // The file's own definition where its header can be read; else the card
  // program's, which every card file has.
  isam::DatabaseInfo info;
  isam::FileDefinition definition;
  // Both calls answer with a true value on trouble, hence the two negations. DefinitionOf works
  // from the info that InspectDatabase was given to fill, so their order matters, and && skips it
  // when the inspection failed. The summary uses own again to say how the cards were looked for.
  const bool own =
      !isam::InspectDatabase(path, false, info) && !isam::DefinitionOf(info, definition);
  if (!own) definition = CardFileDefinition();
  isam::FileCareReport report;
  const int16_t result = isam::IsamRepair(path, output, definition, report);
  if (result == isam::kStatusFileExists) return Failure{doing + ": " + output + " exists already"};
  if (result == isam::kStatusCopyNotSound) {
    return Failure{doing + ": the new file does not check clean (" + FirstFinding(report) + ")"};
  }
  if (result != 0) return EngineFailure(doing + " into " + output, result);
  out << "repaired " << path << " into " << output << ": " << Cards(report.records) << " saved, "
      << Cards(report.records_lost) << " lost"
      << (own ? ""
              : " (its header cannot be read: the cards were looked for as the card "
                "program lays them out)")
      << "; " << path << " is as it was\n";
  return std::nullopt;
}

}  // namespace cardora::tools
