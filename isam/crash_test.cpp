// Crashes: a program killed at random moments of a run of operations, a
// file call that fails at every point of such a run (through the file
// services and through the real calls of the host), and a power loss at
// every point that drops whatever was not forced to disk. Afterwards another
// program opens the file: the integrity check finds nothing, and the file
// holds exactly the cards of a committed state (each operation, a batch
// too, wholly there or wholly absent).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "isam/core/engine_state.h"
#include "isam/core/integrity_check.h"
#include "isam/isam.h"
#include "isam/records_test_support.h"
#include "isam/services/durable_file_recorder.h"
#include "isam/services/file_services.h"
#include "isam/workload_test_support.h"
#include "platform/host/dos_errors.h"
#include "platform/host/host_files.h"

namespace cardora::isam {
namespace {

namespace fs = std::filesystem;
using testing::CardState;
using testing::Operation;

// Runs of a test: fewer under the sanitizers; CARDORA_CRASH_RUNS sets them.
int Runs(int usual) {
  if (const char* runs = std::getenv("CARDORA_CRASH_RUNS")) return std::max(1, std::atoi(runs));
#ifdef CARDORA_SANITIZED
  return std::max(usual / 4, 4);
#else
  return usual;
#endif
}

std::string Describe(const CardState& state) {
  std::string text = state.picture_index ? "[picture index] " : "";
  for (const std::string& card : state.cards)
    text += card + "; ";
  return text;
}

// The operations a log of "b j" / "e j" lines says were begun and ended:
// the last begun and the last ended (-1 for none).
void ReadLog(const std::string& path, int& begun, int& ended) {
  begun = ended = -1;
  std::ifstream log(path);
  char kind = 0;
  int j = 0;
  while (log >> kind >> j)
    (kind == 'b' ? begun : ended) = j;
}

void Log(int fd, char kind, int j) {
  const std::string line = std::string(1, kind) + " " + std::to_string(j) + "\n";
  (void)!write(fd, line.data(), line.size());
}

// Waits until the log says operation j was begun, or the child has ended.
void WaitUntilBegun(const std::string& log, pid_t child, int j) {
  for (;;) {
    int begun = 0;
    int ended = 0;
    ReadLog(log, begun, ended);
    if (begun >= j) return;
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        info.si_pid != 0) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
}

class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::EngineReset();
    const std::string base = dir_.File("base.dat");
    testing::MakeBaseFile(base);
    base_bytes_ = testing::FileBytes(base);
    fs::remove(base);
    core::EngineReset();
  }
  void TearDown() override {
    services::FileFaultSet(nullptr);
    platform::host::HostFaultSet(nullptr);
    core::EngineReset();
  }

  // A fresh copy of the base file at path, no journal beside it.
  void Fresh(const std::string& path) {
    fs::remove(path + "-journal");
    testing::WriteFileBytes(path, base_bytes_);
  }

  // The file after a crash, opened by another program: checked, and its
  // cards one of the allowed states.
  void ExpectCommitted(const std::string& path, const std::vector<CardState>& states, int first,
                       int last, const std::string& what) {
    CardState now;
    ASSERT_EQ(testing::ReadCardState(path, now), 0) << what;
    EXPECT_EQ(testing::IntegrityFindings(path), "") << what;
    bool found = false;
    for (int j = std::max(first, 0); j <= last && !found; ++j)
      found = now == states[j];
    EXPECT_TRUE(found) << what << ": states " << first << ".." << last << " allowed, the file has "
                       << Describe(now) << "\nstate " << first << ": " << Describe(states[first]);
  }

  testing::TempDirectory dir_;
  std::vector<uint8_t> base_bytes_;
};

// The run in a process of its own (with an engine started afresh), logging
// each operation as it begins and ends; the exit code is 0 when all went
// through.
int RunLogged(const std::string& path, const std::vector<Operation>& ops, int16_t level,
              const std::string& log_path, int ready_fd) {
  IsamSetDurability(level);
  const int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_TRUNC, 0600);
  int16_t slot = 0;
  if (IsamOpen(path, slot) != 0 || IsamSelectIndex(slot, "id") != 0) return 1;
  if (ready_fd >= 0) (void)!write(ready_fd, "r", 1);
  for (std::size_t j = 0; j < ops.size(); ++j) {
    Log(log, 'b', static_cast<int>(j));
    if (testing::RunOperation(slot, ops[j]) != 0) return 2;
    Log(log, 'e', static_cast<int>(j));
  }
  return IsamClose(slot) == 0 ? 0 : 3;
}

TEST_F(CrashTest, AProgramKilledAtAnyMomentLeavesTheLastCommittedState) {
  const std::vector<Operation> ops = testing::MakeWorkload(17, 50);
  const std::vector<CardState> states = testing::WorkloadStates(ops);
  const std::string path = dir_.File("cards.dat");
  const std::string log = dir_.File("log");
  // How long a whole run takes, to spread the kills over it.
  Fresh(path);
  const auto start = std::chrono::steady_clock::now();
  const pid_t whole = fork();
  if (whole == 0) {
    core::EngineReset();
    _exit(RunLogged(path, ops, kDurabilityFull, log, -1));
  }
  int status = 0;
  waitpid(whole, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const auto duration = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
  ExpectCommitted(path, states, static_cast<int>(ops.size()), static_cast<int>(ops.size()),
                  "the whole run");

  // On a network file system the program that finds the file after the
  // crash works through another client than the one killed.
  const std::string recovered = services::testing::SecondClientPath(path);
  std::mt19937 random(5);
  std::vector<int> batches;  // the operations that are batches
  for (std::size_t j = 0; j < ops.size(); ++j) {
    if (ops[j].kind == Operation::kBatchAdd || ops[j].kind == Operation::kBatchDeleteAll) {
      batches.push_back(static_cast<int>(j));
    }
  }
  int hot = 0;
  int within_batches = 0;
  const int runs = Runs(150);
  for (int run = 0; run < runs; ++run) {
    const int16_t level = run % 3 == 2 ? kDurabilityNormal : kDurabilityFull;
    Fresh(path);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      core::EngineReset();
      _exit(RunLogged(path, ops, level, log, ready[1]));
    }
    close(ready[1]);
    char byte = 0;
    (void)!read(ready[0], &byte, 1);
    close(ready[0]);
    if (run % 4 == 3 && !batches.empty()) {
      // Every fourth kill lands as a batch begins, whatever share of the
      // run's time the batches take (little, through a network client).
      WaitUntilBegun(log, child, batches[random() % batches.size()]);
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % (duration + 1)));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    int begun = 0;
    int ended = 0;
    ReadLog(log, begun, ended);
    const std::string what = "run " + std::to_string(run) + ", killed in operation " +
                             std::to_string(begun) + " (ended " + std::to_string(ended) + ")";
    // Before anything else: only read, the file is whole, or a change waits
    // to be rolled back.
    core::IntegrityReport report;
    const int16_t checked = core::IntegrityCheck(recovered, report);
    EXPECT_TRUE((checked == 0 && report.Clean()) || checked == kStatusHotJournal)
        << what << ": " << checked << " " << report.Text();
    hot += checked == kStatusHotJournal;
    if (begun >= 0 && begun > ended &&
        (ops[begun].kind == Operation::kBatchAdd ||
         ops[begun].kind == Operation::kBatchDeleteAll)) {
      ++within_batches;
    }
    const int done = begun < 0 ? 0 : (ended == begun ? begun + 1 : begun);
    ExpectCommitted(recovered, states, done, begun + 1, what);
    // A program that died in a change is not counted as an opener any more.
    if (checked == kStatusHotJournal) {
      EXPECT_EQ(testing::Word(testing::FileBytes(recovered), 12), 0) << what;
    }
    if (HasFailure()) return;
  }
  // Through two clients of a network file system the reads of every
  // operation go over the network and the commit is a small part of it, so
  // few kills land while a journal is there: the rollback from another
  // client is shown by the tests that kill a writer within its commit
  // (FileChangeTest, BatchesTest).
  if (!services::testing::AcrossTwoClients()) {
    EXPECT_GT(hot, runs / 10);
  }
  EXPECT_GT(within_batches, 0);
}

// Every file call of a run fails in turn, through the file services, and
// the real calls of the host fail with an I/O error or a full disk: each
// time the failed operation leaves no trace and says why in a status of its
// own (never "general failure").
TEST_F(CrashTest, AFileCallThatFailsAtAnyPointLeavesTheOperationOut) {
  const std::vector<Operation> ops = testing::MakeWorkload(23, 24);
  const std::vector<CardState> states = testing::WorkloadStates(ops);
  const std::string path = dir_.File("cards.dat");

  // Runs the workload with the n-th call failing; gives the number of calls
  // made (when it is below n, nothing failed).
  auto run = [&](int n, bool host, int16_t level) {
    Fresh(path);
    core::EngineReset();
    IsamSetDurability(level);
    int calls = 0;
    if (host) {
      platform::host::HostFaultSet([&](platform::host::HostCall call, int) {
        if (++calls != n) return 0;
        return call == platform::host::HostCall::kWrite && n % 2 == 0 ? ENOSPC : EIO;
      });
    } else {
      services::FileFaultSet([&](services::FileCall call, int16_t) {
        return ++calls == n ? (call == services::FileCall::kRead ? int16_t{30} : int16_t{29})
                            : int16_t{0};
      });
    }
    int16_t slot = 0;
    int failed = -1;
    int16_t status = IsamOpen(path, slot);
    if (status == 0) status = IsamSelectIndex(slot, "id");
    for (std::size_t j = 0; status == 0 && j < ops.size(); ++j) {
      status = testing::RunOperation(slot, ops[j]);
      if (status != 0) failed = static_cast<int>(j);
    }
    services::FileFaultSet(nullptr);
    platform::host::HostFaultSet(nullptr);
    const std::string what = std::string(host ? "host" : "services") + " call " +
                             std::to_string(n) + " failing, status " + std::to_string(status) +
                             " in operation " + std::to_string(failed);
    EXPECT_NE(status, platform::host::kDosGeneralFailure) << what;
    core::EngineReset();
    const int expected = failed < 0 ? (status == 0 ? static_cast<int>(ops.size()) : 0) : failed;
    ExpectCommitted(path, states, expected, expected, what);
    return calls;
  };
  for (bool host : {false, true}) {
    const int total = run(1 << 30, host, kDurabilityFull);
    ASSERT_GT(total, 200);
    const int step = std::max(1, total / Runs(host ? 150 : 300));
    for (int n = 1; n <= total; n += step) {
      run(n, host, n % 3 == 0 ? kDurabilityNormal : kDurabilityFull);
      if (HasFailure()) return;
    }
  }
}

// A power loss at any moment of a run at the full level: every write that
// was not forced to disk is lost (or, every other time, any part of them
// survives), and yet the file recovers to a committed state (the last
// committed change may be lost with the directory entry of its deleted
// journal, never half of one).
TEST_F(CrashTest, APowerLossAtAnyMomentRecoversToACommittedState) {
  const std::vector<Operation> ops = testing::MakeWorkload(31, 24);
  const std::vector<CardState> states = testing::WorkloadStates(ops);
  const std::string disk = dir_.File("disk");
  const std::string after = dir_.File("after");
  const std::string log = dir_.File("log");
  auto run = [&](int n) {
    fs::remove_all(disk);
    fs::remove_all(after);
    fs::create_directories(disk);
    fs::create_directories(after);
    Fresh(disk + "/cards.dat");
    const pid_t child = fork();
    if (child == 0) {
      core::EngineReset();
      services::DurableFileRecorder recorder(disk);
      int calls = 0;
      // Every other run lets a part of what was not forced through.
      const uint32_t seed = n % 2 == 0 ? 0 : static_cast<uint32_t>(n);
      services::FileFaultSet([&](services::FileCall, int16_t) -> int16_t {
        if (++calls == n) _exit(recorder.Materialise(after, seed) ? 0 : 7);
        return 0;
      });
      const int code = RunLogged(disk + "/cards.dat", ops, kDurabilityFull, log, -1);
      if (!recorder.Materialise(after, seed)) _exit(7);
      _exit(code == 0 ? 1 : 8);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    EXPECT_TRUE(code == 0 || code == 1) << "call " << n << ": " << code;
    int begun = 0;
    int ended = 0;
    ReadLog(log, begun, ended);
    core::EngineReset();
    ExpectCommitted(
        after + "/cards.dat", states, ended, begun + 1,
        "power lost at call " + std::to_string(n) + " in operation " + std::to_string(begun));
    return code;
  };
  // The number of calls of a whole run.
  int total = 0;
  {
    Fresh(dir_.File("count.dat"));
    core::EngineReset();
    services::FileFaultSet([&](services::FileCall, int16_t) {
      ++total;
      return int16_t{0};
    });
    int16_t slot = 0;
    ASSERT_EQ(IsamOpen(dir_.File("count.dat"), slot), 0);
    ASSERT_EQ(IsamSelectIndex(slot, "id"), 0);
    for (const Operation& op : ops)
      ASSERT_EQ(testing::RunOperation(slot, op), 0);
    services::FileFaultSet(nullptr);
  }
  std::mt19937 random(3);
  const int runs = Runs(120);
  for (int i = 0; i < runs; ++i) {
    run(1 + static_cast<int>(random() % static_cast<uint32_t>(total)));
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace cardora::isam
