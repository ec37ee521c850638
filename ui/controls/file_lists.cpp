/*
 * Builds pick lists of names from a directory search and matches names against DOS patterns. A
 * list call first cleans the pattern in the caller's string, then collects matching names up to a
 * limit and writes them, padded, behind the pattern in element 0 before sorting. The parent entry
 * goes in after the sort, so that it stays first. The current directory is asked of a function
 * held in the state that Controls() returns.
 */
#include "ui/controls/file_lists.h"

#include <algorithm>
#include <functional>

#include "platform/host/ascii_text.h"
#include "platform/host/host_files.h"
#include "ui/controls/controls_state.h"

namespace cardora::ui::controls {
namespace {

using platform::host::HostDirectoryEntry;
using platform::host::HostEntryKind;

char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// "*" and "?" over the whole name, case-blind. The last "*" seen is where a
// failed comparison starts again, one character further on.
bool GlobMatches(std::string_view pattern, std::string_view name) {
  // For "a*b*c" and "aXbYbZc" the first "*" skips X, the second is noted at index 3 of both
  // strings, and "c" is then tried against Y, b and Z before it meets the last character.
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, star_name = 0;
  while (n < name.size()) {
    // Tested before the literal comparison, so that "*" stays a wildcard even when the name has a
    // "*" at this place.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_name = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || UpperAscii(pattern[p]) == UpperAscii(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}

// Cleans the caller's pattern in place ("*.*" when empty).
void CleanPattern(std::string& pattern) {
  pattern = std::string(platform::host::TrimBlanksAndNuls(pattern));
  if (pattern.empty()) pattern = kAllNamesPattern;
}

// The first names (at most limit) of the pattern's directory whose entries
// are of the kind asked for and pass keep; cut tells whether more matched.
std::vector<std::string> Search(const std::string& pattern, HostEntryKind kind, std::size_t limit,
                                const std::function<bool(std::string_view)>& keep, bool& cut) {
  const auto slash = pattern.rfind('/');
  std::string directory = ".";
  std::string_view name_pattern = pattern;
  if (slash != std::string::npos) {
    directory = slash == 0 ? "/" : pattern.substr(0, slash);
    name_pattern.remove_prefix(slash + 1);
  }
  std::vector<HostDirectoryEntry> entries;
  // An unreadable directory is one without the entries asked for.
  (void)platform::host::HostListDirectory(directory, entries);
  std::vector<std::string> found;
  cut = false;
  for (const HostDirectoryEntry& entry : entries) {
    if (entry.kind != kind || !keep(entry.name) || !DosPatternMatches(name_pattern, entry.name))
      continue;
    // The limit is tested only after an entry has matched, so exactly limit matches leave cut
    // false and one more sets it.
    if (found.size() == limit) {
      cut = true;
      break;
    }
    found.push_back(entry.name);
  }
  return found;
}

// names = the pattern, then one entry per name.
void FillList(std::vector<std::string>& names, const std::string& pattern,
              const std::vector<std::string>& found) {
  names.assign(1, pattern);
  for (const std::string& name : found)
    names.push_back(ListEntry(name));
}

void SortEntries(std::vector<std::string>& names, int16_t sort) {
  // Element 0 is the pattern and stays in place, so there is nothing to sort below two elements.
  if (names.size() < 2) return;
  if (sort == kSortAscending) {
    std::sort(names.begin() + 1, names.end());
  } else if (sort == kSortDescending) {
    std::sort(names.begin() + 1, names.end(), std::greater<>());
  }
}

}  // namespace

bool DosPatternMatches(std::string_view pattern, std::string_view name) {
  if (GlobMatches(pattern, name)) return true;
  // For "FOO.*" and "foo" the full comparison fails for want of a dot, and "FOO" alone then
  // matches.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
    return GlobMatches(pattern.substr(0, pattern.size() - 2), name);
  if (!pattern.empty() && pattern.back() == '.' && name.find('.') == std::string_view::npos)
    return GlobMatches(pattern.substr(0, pattern.size() - 1), name);
  return false;
}

std::string ListEntry(std::string_view name) {
  std::string entry(name);
  if (entry.size() < kListEntryWidth) entry.resize(kListEntryWidth, ' ');
  return entry;
}

int16_t ListFiles(std::vector<std::string>& names, std::string& pattern, int16_t& sort) {
  CleanPattern(pattern);
  bool cut = false;
  const std::vector<std::string> found = Search(
      pattern, HostEntryKind::kFile, kMaxListedFiles, [](std::string_view) { return true; }, cut);
  if (found.empty()) {
    names = {pattern, kNoFilesEntry};
  } else {
    FillList(names, pattern, found);
  }
  SortEntries(names, sort);
  return cut ? kListCut : 0;
}

int16_t ListDirectories(std::vector<std::string>& names, std::string& pattern, int16_t& sort) {
  CleanPattern(pattern);
  bool cut = false;
  const std::vector<std::string> found = Search(
      pattern, HostEntryKind::kDirectory, kMaxListedDirectories,
      [](std::string_view name) { return name.front() != '.'; }, cut);
  FillList(names, pattern, found);
  SortEntries(names, sort);
  std::string current;
  // A failed query counts as not being at the root, so the parent entry is still put in.
  const bool at_root = Controls().current_directory(current) == 0 && current == "/";
  if (!at_root) names.insert(names.begin() + 1, kParentEntry);
  // Size 1 means no match at the root, since elsewhere the parent entry has just been added.
  if (names.size() == 1) names.push_back(kNoDirectoryEntry);
  return cut ? kListCut : 0;
}

void CurrentPath(std::string& path) {
  std::string current;
  if (Controls().current_directory(current) != 0 || current.empty()) {
    path = "./";
    return;
  }
  // The root already ends in a slash and stays "/".
  if (current.back() != '/') current += '/';
  path = current;
}

}  // namespace cardora::ui::controls
