/*
 * Turns an integrity report into text for a person: a finding becomes one line with its block
 * number, the damage in plain words and the check's own text, and the report as a whole yields one
 * line of advice.
 */
#include "tools/check_findings.h"

namespace cardora::tools {
namespace {

using isam::IntegrityArea;

std::string AreaInWords(const isam::IntegrityFinding& finding) {
  switch (finding.area) {
    case IntegrityArea::kHeader:
      return "the file's header is damaged";
    case IntegrityArea::kFields:
      return "the file's definition of a card's fields is damaged";
    case IntegrityArea::kSpace:
      return "the file's record of its blocks is damaged (the cards may be whole, room may be "
             "lost)";
    case IntegrityArea::kRecords:
      return "a card is damaged and cannot be read";
    case IntegrityArea::kDirectory:
      return "the file's list of its indexes is damaged";
    case IntegrityArea::kIndex:
      return "the index \"" + finding.index +
             "\" is damaged: cards may be missing from its order or come twice";
  }
  // Reached when the area holds a value that no case names, so such a finding still gets a
  // sentence.
  return "the file is damaged";
}

}  // namespace

std::string FindingInWords(const isam::IntegrityFinding& finding) {
  return "block " + std::to_string(finding.block) + ": " + AreaInWords(finding) + " [" +
         finding.text + "]";
}

std::string AdviceFor(const isam::IntegrityReport& report, const std::string& path) {
  // Callers can test for an empty string to learn that there is nothing to advise.
  if (report.Clean()) return "";
  return "cardora-db repair " + path +
         " saves every card whose bytes are intact into a new file, its index made again (the "
         "file itself is only read)";
}

}  // namespace cardora::tools
