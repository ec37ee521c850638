/*
 * Checks the pattern rules on plain strings, and the lists and the current path against real files
 * in a temporary directory. The fixture makes that directory the current one, so the tests create
 * and list files by relative names. Where a test needs the root or a failing query, it replaces
 * the current_directory function in the shared state instead of moving. Expected entries are
 * written out with their padding, because the comparisons are exact.
 */
#include "ui/controls/file_lists.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ui/controls/controls_state.h"

namespace cardora::ui::controls {
namespace {

namespace fs = std::filesystem;

// Each test runs in a fresh directory of its own, made the current one.
class FileListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests overwrite current_directory in the state that Controls() returns, so the reset runs
    // both before and after each test.
    ControlsReset();
    std::string pattern = (fs::temp_directory_path() / "cardora-lists-XXXXXX").string();
    // mkdtemp writes the name it chose over the X characters, so it needs a writable string, and
    // pattern then holds the real path.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // The temporary directory may be reached through a symbolic link. The resolved path is kept
    // because CurrentPathEndsInOneSlash compares it with the current directory as reported.
    directory_ = fs::canonical(pattern);
    before_ = fs::current_path();
    fs::current_path(directory_);
  }
  void TearDown() override {
    // The old directory is restored first, so that the process does not stand in the one being
    // removed.
    fs::current_path(before_);
    std::error_code ignored;
    // The overload with an error code does not throw for a file system error, so a failed removal
    // does not fail the test.
    fs::remove_all(directory_, ignored);
    ControlsReset();
  }
  // The names are relative to the test's directory, and a directory within a name must already
  // exist: "sub/a.txt" needs "sub" first.
  static void MakeFiles(std::initializer_list<const char*> names) {
    for (const char* name : names)
      std::ofstream(name) << "x";
  }
  // create_directory makes one level only, so a parent must come before its child in the list, as
  // in "sub", "sub/inner".
  static void MakeDirectories(std::initializer_list<const char*> names) {
    for (const char* name : names)
      fs::create_directory(name);
  }
  // The directory search reports the root, whatever the real directory is.
  static void ReportRoot() {
    Controls().current_directory = [](std::string& path) -> int16_t {
      path = "/";
      return 0;
    };
  }
  fs::path directory_;
  fs::path before_;
};

// Drops the pattern in element 0. The list must not be empty, since begin() + 1 would then pass
// the end.
std::vector<std::string> Entries(const std::vector<std::string>& names) {
  return {names.begin() + 1, names.end()};
}

TEST(DosPattern, FollowsTheDosRulesWithoutRegardToCase) {
  // Several rows are pairs that differ in one point: "FOO.*" takes "foo" through the rule for ".*"
  // but not "food", and "*.txt" refuses "txt" because the dot must be there.
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", "README", true},
      {"*.*", "notes.txt", true},
      {"*.*", ".profile", true},
      {"*", "a.b.c", true},
      {"*.txt", "NOTES.TXT", true},
      {"*.TXT", "notes.txt", true},
      {"*.txt", "notes.txt.bak", false},
      {"*.txt", "txt", false},
      {"N?TES.*", "notes.md", true},
      {"N?TES.*", "nootes.md", false},
      {"?", "", false},
      {"??", "a", false},
      {"FOO.*", "foo", true},
      {"FOO.*", "food", false},
      {"*.", "Makefile", true},
      {"*.", "main.cpp", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"", "a", false},
      {"card*.dat", "Cards2024.DAT", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DosPatternMatches(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

TEST_F(FileListsTest, EmptyPatternListsEveryFileAndLeavesTheAllNamesPattern) {
  MakeFiles({"one.txt", "TWO", ".hidden"});
  MakeDirectories({"sub"});
  // The third string is built with its length, 3, because a plain literal would end at its first
  // NUL.
  for (const std::string& given : {std::string(), std::string("   "), std::string("\0 \0", 3)}) {
    std::string pattern = given;
    std::vector<std::string> names;
    int16_t sort = kSortAscending;
    EXPECT_EQ(ListFiles(names, pattern, sort), 0);
    EXPECT_EQ(pattern, kAllNamesPattern);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0], kAllNamesPattern);
    // Hidden files are listed; the directory is not.
    EXPECT_EQ(Entries(names),
              (std::vector<std::string>{".hidden     ", "TWO         ", "one.txt     "}));
  }
}

TEST_F(FileListsTest, PatternIsCleanedInTheCallersVariable) {
  MakeFiles({"a.txt", "b.dat"});
  // Nine characters are two blanks, the five of "*.TXT", one blank and the NUL, which the explicit
  // length keeps.
  std::string pattern = std::string("  *.TXT \0", 9);
  std::vector<std::string> names;
  int16_t sort = 0;
  EXPECT_EQ(ListFiles(names, pattern, sort), 0);
  EXPECT_EQ(pattern, "*.TXT");
  EXPECT_EQ(names, (std::vector<std::string>{"*.TXT", "a.txt       "}));
}

TEST_F(FileListsTest, NoMatchingFileGivesTheNoFilesEntry) {
  MakeFiles({"a.txt"});
  MakeDirectories({"b.dat"});  // a directory is not a file
  for (int16_t sort : {int16_t{0}, kSortAscending, kSortDescending}) {
    std::string pattern = "*.dat";
    // Old contents show that the call replaces the list instead of adding to it.
    std::vector<std::string> names{"old", "entries", "here"};
    EXPECT_EQ(ListFiles(names, pattern, sort), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"*.dat", kNoFilesEntry}));
    EXPECT_EQ(std::string(kNoFilesEntry).size(), kListEntryWidth);
  }
}

TEST_F(FileListsTest, LongNamesAreListedWholeAndShortOnesPaddedToTwelve) {
  // "exactly12.ab" has 12 characters and so gets no padding. The order expected below follows from
  // the codes of N (78), a (97) and e (101).
  MakeFiles({"NAME.EXT", "a-rather-long-file-name.text", "exactly12.ab"});
  std::string pattern = "*.*";
  std::vector<std::string> names;
  int16_t sort = kSortAscending;
  EXPECT_EQ(ListFiles(names, pattern, sort), 0);
  EXPECT_EQ(Entries(names), (std::vector<std::string>{
                                "NAME.EXT    ", "a-rather-long-file-name.text", "exactly12.ab"}));
}

TEST_F(FileListsTest, SortSwitchOrdersByCharacterCode) {
  // "b.txt" and "B.txt" are two files only where the file system tells case apart. The first
  // characters have the codes B 66, Z 90, _ 95, a 97, b 98 and ~ 126.
  MakeFiles({"b.txt", "B.txt", "_x", "a", "~z", "Z"});
  const struct {
    int16_t sort;
    std::vector<std::string> expected;
  } cases[] = {
      {kSortAscending,
       {"B.txt       ", "Z           ", "_x          ", "a           ", "b.txt       ",
        "~z          "}},
      {kSortDescending,
       {"~z          ", "b.txt       ", "a           ", "_x          ", "Z           ",
        "B.txt       "}},
  };
  for (const auto& c : cases) {
    std::string pattern = "*.*";
    std::vector<std::string> names;
    int16_t sort = c.sort;
    EXPECT_EQ(ListFiles(names, pattern, sort), 0);
    EXPECT_EQ(Entries(names), c.expected) << "sort " << c.sort;
  }
  // Any other switch keeps the search's order: the same names, none lost.
  std::string pattern = "*.*";
  std::vector<std::string> names;
  int16_t sort = 5;
  EXPECT_EQ(ListFiles(names, pattern, sort), 0);
  std::vector<std::string> entries = Entries(names);
  // The order of the directory search is not fixed, so the entries are sorted here before they are
  // compared with the ascending case.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, cases[0].expected);
}

// The entry's name without its padding.
std::string Trimmed(const std::string& entry) {
  // For an entry of blanks only, find_last_not_of gives npos, which wraps to 0 when 1 is added, so
  // the result is empty.
  return entry.substr(0, entry.find_last_not_of(' ') + 1);
}

TEST_F(FileListsTest, SixHundredFilesGiveTheFirstFiveHundredAndTwelve) {
  for (int i = 0; i < 600; ++i)
    std::ofstream("f" + std::to_string(i) + ".dat") << "x";
  MakeFiles({"other.txt"});
  std::string pattern = "*.dat";
  std::vector<std::string> names;
  int16_t sort = kSortAscending;
  EXPECT_EQ(ListFiles(names, pattern, sort), kListCut);
  // One element for the pattern and 512 for the names.
  ASSERT_EQ(names.size(), kMaxListedFiles + 1);
  std::set<std::string> distinct;
  for (std::size_t i = 1; i < names.size(); ++i) {
    // Which 512 of the 600 files are listed depends on the search, so each is checked by pattern.
    // The padding must go first, because blanks after ".dat" would not match.
    EXPECT_TRUE(DosPatternMatches("f*.dat", Trimmed(names[i]))) << names[i];
    distinct.insert(names[i]);
  }
  // A name listed twice would make the set smaller than the list.
  EXPECT_EQ(distinct.size(), kMaxListedFiles);

  // Exactly 512 are not cut.
  for (int i = 512; i < 600; ++i)
    fs::remove("f" + std::to_string(i) + ".dat");
  // The files f0.dat to f511.dat are left, 512 in all; "other.txt" does not match and does not
  // count towards the limit.
  EXPECT_EQ(ListFiles(names, pattern, sort), 0);
  EXPECT_EQ(names.size(), kMaxListedFiles + 1);
}

TEST_F(FileListsTest, PatternWithADirectoryListsThatDirectorysNames) {
  MakeDirectories({"sub", "sub/inner"});
  MakeFiles({"sub/a.txt", "sub/b.txt", "c.txt"});
  std::string pattern = "sub/*.TXT";
  std::vector<std::string> names;
  int16_t sort = kSortAscending;
  EXPECT_EQ(ListFiles(names, pattern, sort), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"sub/*.TXT", "a.txt       ", "b.txt       "}));

  // The parent entry depends on the current directory, not on the one in the pattern, so it
  // appears in the list of "sub" too.
  pattern = (directory_ / "sub" / "*.*").string();
  EXPECT_EQ(ListDirectories(names, pattern, sort), 0);
  EXPECT_EQ(Entries(names), (std::vector<std::string>{kParentEntry, "inner       "}));

  // A directory that does not exist gives the same result as one without matching files.
  pattern = "missing/*.*";
  EXPECT_EQ(ListFiles(names, pattern, sort), 0);
  EXPECT_EQ(Entries(names), (std::vector<std::string>{kNoFilesEntry}));
}

TEST_F(FileListsTest, DirectoriesBelowTheRootBeginWithTheParentEntry) {
  MakeDirectories({"beta", "Alpha", "gamma.d", ".git"});
  MakeFiles({"file.txt"});
  const struct {
    int16_t sort;
    std::vector<std::string> expected;
  } cases[] = {
      {kSortAscending, {kParentEntry, "Alpha       ", "beta        ", "gamma.d     "}},
      {kSortDescending, {kParentEntry, "gamma.d     ", "beta        ", "Alpha       "}},
  };
  // The parent entry stays first in the descending list as well, where sorting it with the others
  // would put it last.
  for (const auto& c : cases) {
    std::string pattern = "";
    std::vector<std::string> names;
    int16_t sort = c.sort;
    EXPECT_EQ(ListDirectories(names, pattern, sort), 0);
    EXPECT_EQ(pattern, kAllNamesPattern);
    EXPECT_EQ(names[0], kAllNamesPattern);
    // Neither the file nor the directory whose name begins with "." is listed.
    EXPECT_EQ(Entries(names), c.expected) << "sort " << c.sort;
  }
}

TEST_F(FileListsTest, NoSubDirectoryGivesTheParentAloneOrNoDirectoryAtTheRoot) {
  MakeFiles({"only-a-file"});
  std::string pattern = "*.*";
  std::vector<std::string> names;
  int16_t sort = kSortAscending;
  EXPECT_EQ(ListDirectories(names, pattern, sort), 0);
  EXPECT_EQ(Entries(names), (std::vector<std::string>{kParentEntry}));

  ReportRoot();
  EXPECT_EQ(ListDirectories(names, pattern, sort), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"*.*", kNoDirectoryEntry}));

  // At the root, directories are listed without the parent entry.
  MakeDirectories({"usr"});
  // The list still holds the "No Directory" entry of the call before, which must be gone now.
  EXPECT_EQ(ListDirectories(names, pattern, sort), 0);
  EXPECT_EQ(Entries(names), (std::vector<std::string>{"usr         "}));
}

TEST_F(FileListsTest, MoreThanAHundredAndTwelveDirectoriesAreCut) {
  // One directory more than the limit of 112.
  for (int i = 0; i < 113; ++i)
    fs::create_directory("d" + std::to_string(i));
  std::string pattern = "*.*";
  std::vector<std::string> names;
  int16_t sort = kSortDescending;
  EXPECT_EQ(ListDirectories(names, pattern, sort), kListCut);
  ASSERT_EQ(names.size(), 1 + 1 + kMaxListedDirectories);  // the parent entry comes on top
  EXPECT_EQ(names[1], kParentEntry);

  // With 112 left the limit is reached but not passed, so the result is 0.
  fs::remove("d0");
  EXPECT_EQ(ListDirectories(names, pattern, sort), 0);
}

TEST_F(FileListsTest, CurrentPathEndsInOneSlash) {
  std::string path;
  CurrentPath(path);
  EXPECT_EQ(path, directory_.string() + "/");

  ReportRoot();
  CurrentPath(path);
  EXPECT_EQ(path, "/");

  // Any result other than 0 counts as a failure; path still holds "/" from the call before and
  // must be replaced.
  Controls().current_directory = [](std::string&) -> int16_t { return 2; };
  CurrentPath(path);
  EXPECT_EQ(path, "./");
}

}  // namespace
}  // namespace cardora::ui::controls
