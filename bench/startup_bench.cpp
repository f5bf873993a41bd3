// Warm start-up of the real program: `brushwerk --headless --quit-when-idle`
// with a home folder an earlier run has made, spawned and waited for, beside
// a program that loads the same shared libraries and does nothing (the part
// of a start no code of ours can shorten). Target: the do-nothing program's
// time over ours at least 0.6. The ratio row runs the two alternately, so
// that a machine whose load changes during the run slows both alike.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace startup_bench_detail {

struct ChildRun {
  bool ok = false;
  double wall_seconds = 0;
  // The child's own processor time, user and system.
  double cpu_seconds = 0;
};

// Spawns `argv` with its output thrown away and waits for it.
ChildRun run_child(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return run;
  run.wall_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpu_seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// The home folder every run of the program shares, made by a first run
// that is not measured; removed when the benchmark ends.
class WarmHome {
 public:
  WarmHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bw-startup-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    ready_ = run_child(arguments()).ok;
  }
  ~WarmHome() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  WarmHome(const WarmHome&) = delete;
  WarmHome& operator=(const WarmHome&) = delete;

  bool ready() const { return ready_; }
  // BRUSHWERK_STARTUP_PROGRAM names another build of the program to
  // measure (an older one, say) in place of this build's.
  std::vector<std::string> arguments() const {
    const char* other = std::getenv("BRUSHWERK_STARTUP_PROGRAM");
    return {other != nullptr && *other != '\0' ? other : BW_STARTUP_PROGRAM, "--headless", "--home",
            path_, "--quit-when-idle"};
  }

 private:
  std::string path_;
  bool ready_ = false;
};

const WarmHome& warm_home() {
  static const WarmHome home;
  return home;
}

std::vector<std::string> idle_arguments() {
  return {BW_STARTUP_IDLE_PROGRAM};
}

void time_runs(benchmark::State& state, const std::vector<std::string>& args) {
  double cpu = 0;
  for (auto _ : state) {
    const ChildRun run = run_child(args);
    if (!run.ok) {
      state.SkipWithError("the program did not run to a clean exit");
      return;
    }
    state.SetIterationTime(run.wall_seconds);
    cpu += run.cpu_seconds;
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpu * 1e3, benchmark::Counter::kAvgIterations);
}

void BM_WarmStartup(benchmark::State& state) {
  if (!warm_home().ready()) {
    state.SkipWithError("the first run, which makes the home folder, failed");
    return;
  }
  time_runs(state, warm_home().arguments());
}
BENCHMARK(BM_WarmStartup)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_IdleProgram(benchmark::State& state) {
  time_runs(state, idle_arguments());
}
BENCHMARK(BM_IdleProgram)->UseManualTime()->Unit(benchmark::kMillisecond);

// Ours and the yardstick alternately; the time is ours, the counters both
// wall times and the ratio (target: ratio >= 0.6).
void BM_WarmStartupAgainstIdle(benchmark::State& state) {
  if (!warm_home().ready()) {
    state.SkipWithError("the first run, which makes the home folder, failed");
    return;
  }
  double ours = 0;
  double idle = 0;
  for (auto _ : state) {
    const ChildRun yardstick = run_child(idle_arguments());
    const ChildRun run = run_child(warm_home().arguments());
    if (!run.ok || !yardstick.ok) {
      state.SkipWithError("a program did not run to a clean exit");
      return;
    }
    state.SetIterationTime(run.wall_seconds);
    ours += run.wall_seconds;
    idle += yardstick.wall_seconds;
  }
  state.counters["ours_ms"] = benchmark::Counter(ours * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["idle_ms"] = benchmark::Counter(idle * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = ours > 0 ? idle / ours : 0;
}
BENCHMARK(BM_WarmStartupAgainstIdle)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace startup_bench_detail
