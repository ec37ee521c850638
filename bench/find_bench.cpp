// What `cardora-db find` costs on a box of 10,000 cards: words in the first
// and in the last line, in other letter case, a word in no card and two
// words, each as a whole command (open, the walk in id order, close), against
// `list`, the same walk without the search. The cards are made at start in a
// temporary directory, removed at the end.

#include <stdlib.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tools/cardora_db.h"

namespace {

namespace fs = std::filesystem;
using cardora::tools::RunCardoraDb;

constexpr int kCards = 10000;

class Box {
 public:
  Box() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/cardora-find-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    db_ = (dir_ / "cards.dat").string();
    // Names, streets and towns drawn at random; every card ends in a line
    // of its own, so that a word can be looked for in the last line.
    const std::vector<std::string> names = {"Smith",  "Jones", "Müller", "Nowak", "García",
                                            "Dubois", "Rossi", "Jansen", "Berg",  "Kowalski"};
    const std::vector<std::string> towns = {"Leeds", "Zürich", "Lyon", "Gdansk",
                                            "Porto", "Bath",   "Graz", "Turin"};
    std::mt19937 random(7);
    std::string csv = "id,picture,text\r\n";
    for (int n = 0; n < kCards; ++n) {
      const std::string& name = names[random() % names.size()];
      csv += std::to_string(100000 + n) + ",,\"" + name + " " + std::to_string(n) + "\n" +
             std::to_string(random() % 200) + " Long Road\n" + towns[random() % towns.size()] +
             "\n\nTel: 555 " + std::to_string(random() % 10000) + "\n" +
             (n == kCards / 2 ? "the one card" : "no mark") + "\"\r\n";
    }
    std::istringstream in(csv);
    std::ostringstream out, err;
    if (RunCardoraDb({"create", db_}, in, out, err) != 0 ||
        RunCardoraDb({"import", db_, "-"}, in, out, err) != 0) {
      std::fprintf(stderr, "cannot make the box: %s\n", err.str().c_str());
      std::abort();
    }
  }
  ~Box() { fs::remove_all(dir_); }
  const std::string& db() const { return db_; }

 private:
  fs::path dir_;
  std::string db_;
};

const Box& TheBox() {
  static Box box;
  return box;
}

void Run(benchmark::State& state, std::vector<std::string> arguments, int expected_status) {
  arguments.insert(arguments.begin() + 1, TheBox().db());
  for (auto _ : state) {
    std::istringstream in;
    std::ostringstream out, err;
    if (RunCardoraDb(arguments, in, out, err) != expected_status) {
      state.SkipWithError(err.str().c_str());
      return;
    }
    benchmark::DoNotOptimize(out.str());
  }
  state.SetItemsProcessed(state.iterations() * kCards);  // cards a second
}

void BM_ListWalk(benchmark::State& state) {
  Run(state, {"list"}, 0);
}
void BM_FindFirstLine(benchmark::State& state) {
  Run(state, {"find", "smith"}, 0);
}
void BM_FindOtherCase(benchmark::State& state) {
  Run(state, {"find", "ZÜRICH"}, 0);
}
void BM_FindLastLine(benchmark::State& state) {
  Run(state, {"find", "one card"}, 0);
}
void BM_FindNothing(benchmark::State& state) {
  Run(state, {"find", "nowhere"}, 1);
}
void BM_FindCount(benchmark::State& state) {
  Run(state, {"find", "long road", "--count"}, 0);
}

BENCHMARK(BM_ListWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindFirstLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindOtherCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindLastLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNothing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindCount)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
