// The installation: cmake --install into a temporary prefix places every
// file; the desktop entry passes desktop-file-validate, both manual pages
// render with man -l, and the installed tool runs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Handed to every child by Run, so a variable set with setenv in the test reaches the programs it
// starts.
extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Result {
  // Stays -1 when the program could not be started, which no finished child can report.
  int exit_status = -1;
  std::string out;
  std::string err;
};

// A file that cannot be opened reads as an empty string, so callers notice it by size or content.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class InstallationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the X characters in place, so pattern then
    // holds the real directory name.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/cardora-install-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    prefix_ = pattern;
  }
  void TearDown() override { fs::remove_all(prefix_); }

  // Starts a program, waits for it and returns its exit status with both output streams. The
  // streams go to files in the prefix instead of pipes, so a child with much output cannot block
  // on a full pipe.
  Result Run(std::vector<std::string> arguments) {
    const fs::path out = prefix_ / ".out";
    const fs::path err = prefix_ / ".err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A program that reads its input gets end of file at once instead of waiting for a terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Holds pointers into the strings of arguments, which is taken by value because argv needs
    // writable characters. The list must end in a null pointer.
    std::vector<char*> argv;
    for (std::string& a : arguments)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    Result result;
    // Searches PATH for a bare name such as "man"; a name with a slash is used as a path. Failure
    // is the returned number, not errno.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << arguments[0];
      return result;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Follows the shell's convention for signals: a child ended by SIGKILL (9) gives 137.
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    fs::remove(out);
    fs::remove(err);
    return result;
  }

  fs::path prefix_;
};

TEST_F(InstallationTest, EveryFileIsPlacedAndTheDesktopEntryAndManualPagesAreSound) {
  const Result installed =
      Run({CARDORA_CMAKE_COMMAND, "--install", CARDORA_BUILD_DIR, "--prefix", prefix_.string()});
  // Stops here on failure, since every later check looks at the installed files.
  ASSERT_EQ(installed.exit_status, 0) << installed.out << installed.err;

  std::vector<std::string> expected = {
      "bin/cardora-db",
      "bin/cardora-demo",
      "share/applications/cardora.desktop",
      "share/man/man1/cardora.1",
      "share/man/man1/cardora-db.1",
      "share/man/man1/cardora-demo.1",
      "share/cardora/QXSYS.FNT",
      "share/cardora/MnemoCover.gif",
      "share/cardora/arw01lt.icn",
      "share/cardora/arw01rt.icn",
      "share/cardora/QXINFO.ICN",
  };
  // The card program is expected only when the build's setting is the text "yes".
  if (std::string(CARDORA_CARD_PROGRAM) == "yes") expected.push_back("bin/cardora");
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::string icon = "share/icons/hicolor/" + name + "/apps/cardora.png";
    expected.push_back(icon);
    // The PNG's own size is the theme's.
    const std::string png = ReadFile(prefix_ / icon);
    // In a PNG the width is at bytes 16 to 19 and the height at 20 to 23, high byte first. More
    // than 24 bytes keeps the indexes below in range.
    ASSERT_GT(png.size(), 24u) << icon;
    // The low two bytes are enough for these sizes: 256 is stored as 1 and 0. The casts keep bytes
    // above 127 from turning negative where char is signed.
    EXPECT_EQ((static_cast<uint8_t>(png[18]) << 8) | static_cast<uint8_t>(png[19]), size) << icon;
    EXPECT_EQ((static_cast<uint8_t>(png[22]) << 8) | static_cast<uint8_t>(png[23]), size) << icon;
  }
  for (const std::string& file : expected)
    EXPECT_TRUE(fs::is_regular_file(prefix_ / file)) << file;
  // Every data file the build made (font file, icons, pictures) is installed.
  for (const auto& entry : fs::directory_iterator(CARDORA_TEST_DATA_DIR)) {
    const std::string ending = entry.path().extension().string();
    // The comparison is case-sensitive, so both spellings of the icon ending are listed.
    if (ending == ".FNT" || ending == ".gif" || ending == ".icn" || ending == ".ICN") {
      EXPECT_TRUE(fs::exists(prefix_ / "share/cardora" / entry.path().filename()))
          << entry.path().filename();
    }
  }
  for (const char* program : {"bin/cardora-db", "bin/cardora-demo"}) {
    EXPECT_EQ(::access((prefix_ / program).c_str(), X_OK), 0) << program;
  }

  const Result valid =
      Run({"desktop-file-validate", (prefix_ / "share/applications/cardora.desktop").string()});
  EXPECT_EQ(valid.exit_status, 0);
  // Even a warning fails the test, because the validator must print nothing on either stream.
  EXPECT_EQ(valid.out + valid.err, "");
  const std::string entry = ReadFile(prefix_ / "share/applications/cardora.desktop");
  // The line breaks on both sides make this match the whole line, so "Exec=cardora-demo" would not
  // pass.
  EXPECT_NE(entry.find("\nExec=cardora\n"), std::string::npos);
  EXPECT_NE(entry.find("\nIcon=cardora\n"), std::string::npos);

  ::setenv("MANWIDTH", "80", 1);
  for (const char* page : {"cardora.1", "cardora-db.1", "cardora-demo.1"}) {
    const Result shown =
        Run({"man", "--warnings", "-l", (prefix_ / "share/man/man1" / page).string()});
    EXPECT_EQ(shown.exit_status, 0) << page;
    // With --warnings, man reports formatting problems on the error stream, so it has to stay
    // empty.
    EXPECT_EQ(shown.err, "") << page;
    EXPECT_NE(shown.out.find("NAME"), std::string::npos) << page;
    EXPECT_NE(shown.out.find("SYNOPSIS"), std::string::npos) << page;
  }

  // Run by its full path, so a copy elsewhere on PATH cannot stand in for the installed one. The
  // usage text must come on standard output.
  const Result help = Run({(prefix_ / "bin/cardora-db").string(), "--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_NE(help.out.find("usage: cardora-db"), std::string::npos);
}

}  // namespace
