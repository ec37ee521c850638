// File and directory lists for file-selection dialogs: string arrays that a
// text box shows as pick lists, and the current path as one string.
//
// Element 0 of a list is scratch (it receives the pattern); the entries are
// elements 1 .. size() - 1. An entry is a name padded with blanks to 12
// characters; a longer name is kept whole, so that every listed name can be
// opened by its trimmed entry.
//
// Patterns follow the DOS rules, comparing without regard to the case of ASCII
// letters: "*" matches any run of characters, "?" exactly one; a pattern that
// ends in ".*" also matches the names its part before ".*" matches (so "*.*"
// matches every name, with or without a dot), and one that ends in a lone "."
// matches only names without a dot ("*." lists names without an extension).
// A pattern may begin with a directory ("sub/*.txt", "/tmp/*.*"); the names
// listed are those in that directory, without it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/controls/sort_switch.h"

namespace cardora::ui::controls {

inline constexpr std::size_t kListEntryWidth = 12;
inline constexpr std::size_t kMaxListedFiles = 512;
inline constexpr std::size_t kMaxListedDirectories = 112;

// Result of a list that had more names than it may hold: the first ones
// found are listed.
inline constexpr int16_t kListCut = 60;

// The sort switch (sort_switch.h): ascending or descending by character
// code; any other value keeps the order in which the directory search
// returned the names.

inline constexpr char kAllNamesPattern[] = "*.*";
inline constexpr char kNoFilesEntry[] = "No Files    ";
inline constexpr char kNoDirectoryEntry[] = "No Directory";
inline constexpr char kParentEntry[] = "..          ";

// Whether name matches the DOS pattern (rules above; no directory part).
bool DosPatternMatches(std::string_view pattern, std::string_view name);

// name padded with blanks to 12 characters; a longer name is returned whole.
std::string ListEntry(std::string_view name);

// Lists the regular files that match pattern (names beginning with "." are
// hidden files and are listed too; directories and other kinds of entries are
// not). pattern is cleaned of blanks and NULs at both ends in the caller's
// variable; an empty one becomes "*.*". names becomes the pattern in element 0
// and one entry per file in the order found, at most 512; with no file it
// holds the one entry "No Files    ". Sorted as the switch says. Returns 0, or
// 60 when there were more than 512 files. A directory that cannot be read
// lists as one without files.
int16_t ListFiles(std::vector<std::string>& names, std::string& pattern, int16_t& sort);

// Lists the sub-directories that match pattern, cleaned as for ListFiles,
// leaving out those whose name begins with ".": at most 112, sorted as the
// switch says, then the parent entry ".." put first unless the current
// directory is the root. Without any entry, names holds the one entry
// "No Directory". Returns 0, or 60 when there were more than 112 directories.
int16_t ListDirectories(std::vector<std::string>& names, std::string& pattern, int16_t& sort);

// Sets path to the current directory with a trailing "/" ("/" at the root),
// or to "./" when the current directory cannot be learned.
void CurrentPath(std::string& path);

}  // namespace cardora::ui::controls
