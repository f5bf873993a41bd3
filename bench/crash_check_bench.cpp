// The crash check's search of the crash logs folder, which runs on the
// check's own thread at every start: 1,000 logs, a tenth of them of other
// programs. Target: under 50 ms.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/workspace/platform/CrashCheck.h"

namespace {

namespace fs = std::filesystem;

struct CrashFolder {
  fs::path root;
  CrashFolder() {
    char pattern[] = "/tmp/bw-crash-bench-XXXXXX";
    root = mkdtemp(pattern);
    for (int i = 0; i < 1000; ++i) {
      const std::string name =
          (i % 10 == 0 ? "otherapp_" : "brushwerk_") + std::to_string(i) + ".crash";
      std::ofstream(root / name) << "Process: brushwerk\nSignal: 11 (SIGSEGV)\n";
    }
  }
  ~CrashFolder() { fs::remove_all(root); }
};

void BM_FindLatestCrashLog(benchmark::State& state) {
  static CrashFolder folder;
  for (auto _ : state) {
    const std::string latest = FindLatestCrashLog(folder.root.string(), "brushwerk");
    if (latest.empty()) state.SkipWithError("no log found");
    benchmark::DoNotOptimize(latest);
  }
}
BENCHMARK(BM_FindLatestCrashLog)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
