// What the tools' tests share: a private temporary directory, whole-file
// reads and writes, the result of a program they ran, and cardora-db run as
// a program.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace cardora::tools::testing {

struct Result {
  int exit_status = -1;
  std::string out;
  std::string err;
};

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const std::string& data) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << data;
}

// One line on standard error, and it names the program.
inline void ExpectOneLineMessage(const Result& result) {
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_EQ(result.err.rfind("cardora-db: ", 0), 0u) << result.err;
}

// The file's bytes and its modification time.
inline std::pair<std::string, int64_t> Snapshot(const std::string& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  return {ReadFile(path),
          static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

// A fixture with a directory of its own under $TMPDIR (or /tmp), removed
// with everything in it after the test.
class TemporaryDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/cardora-tools-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path Path(const std::string& name) const { return dir_ / name; }

  std::filesystem::path dir_;
};

// A small file system of its own at path for as long as it lives (a tmpfs
// of size, e.g. "1m"), when this test may mount one: mounted() says. Fill
// takes all its room but a little.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::filesystem::path& path, const std::string& size) : path_(path) {
    std::filesystem::create_directories(path);
    mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount(path_.c_str());
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return mounted_; }
  std::filesystem::path Filler() const { return path_ / "filler"; }
  void Fill() const {
    std::ofstream filler(Filler(), std::ios::binary);
    const std::string chunk(4096, 'f');
    while (filler.write(chunk.data(), chunk.size())) {
    }
  }

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
};

// Runs the program cardora-db the way users and scripts run it: standard
// input from a file, the outputs into files of the test's directory (tag
// tells the runs apart, so that several may run at once), optionally with a
// limit on the size of the files it writes and as another user.
class CardoraDbProgramTest : public TemporaryDirectoryTest {
 protected:
  // uid 0 in as_user: as this program's own user.
  pid_t Start(const std::vector<std::string>& arguments, const std::string& input, int tag,
              rlim_t file_limit = RLIM_INFINITY, uid_t as_user = 0) {
    const std::filesystem::path in = Path("in." + std::to_string(tag));
    WriteFile(in, input);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (file_limit != RLIM_INFINITY) {
        const struct rlimit limit = {file_limit, file_limit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      const int in_fd = ::open(in.c_str(), O_RDONLY);
      const int out_fd =
          ::open(Path("out." + std::to_string(tag)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err_fd =
          ::open(Path("err." + std::to_string(tag)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(in_fd, 0);
      ::dup2(out_fd, 1);
      ::dup2(err_fd, 2);
      for (int fd : {in_fd, out_fd, err_fd}) {
        if (fd > 2) ::close(fd);
      }
      if (as_user != 0 &&
          (::setgroups(0, nullptr) != 0 || ::setgid(as_user) != 0 || ::setuid(as_user) != 0)) {
        ::_exit(126);
      }
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(CARDORA_DB_PROGRAM));
      for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(CARDORA_DB_PROGRAM, argv.data());
      ::_exit(127);
    }
    return pid;
  }

  Result Finish(pid_t pid, int tag) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    Result result;
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadFile(Path("out." + std::to_string(tag)));
    result.err = ReadFile(Path("err." + std::to_string(tag)));
    return result;
  }

  Result Run(const std::vector<std::string>& arguments, const std::string& input = "") {
    return Finish(Start(arguments, input, 0), 0);
  }

  std::string Db() const { return Path("cards.dat").string(); }
};

}  // namespace cardora::tools::testing
