// The shipped script (resources/scripts/first_strokes.txt) played by the
// built program as ./run.sh plays it: start-up, every stroke, the saves and
// the teardown, with 1, 8 and 15 painting threads (bound on one: 2 s of
// processor time). The counters give the processor time, that time per
// stroke point the script holds, the wall time and ("x1") the speed-up of
// the wall time over the one-thread row of the same run; the program runs
// as a child process, so the whole run is measured, its own start-up
// included. (The test build's run leaves the child's leak check off: its
// leaks are its own tests' business.)
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

double children_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The wall seconds a one-thread run took (its row runs first).
double g_one_thread_wall = 0;

void BM_PlayFirstStrokes(benchmark::State& state) {
  const int threads = int(state.range(0));
  const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
  const fs::path program = here.parent_path() / "brushwerk";
  const fs::path script = here / "resources" / "scripts" / "first_strokes.txt";
  if (!fs::exists(program) || !fs::exists(script)) {
    state.SkipWithError("the program or the shipped script is missing");
    return;
  }
  int64_t points = 0;
  std::ifstream in(script);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("pnt ", 0) == 0) ++points;
  const fs::path folder =
      fs::temp_directory_path() / ("first_strokes_bench." + std::to_string(getpid()));
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string command =
        "cd " + quoted(folder.string()) +
        " && ASAN_OPTIONS=detect_leaks=0 OMP_NUM_THREADS=" + std::to_string(threads) + " " +
        quoted(program.string()) + " --headless --home " + quoted((folder / "home").string()) +
        " --script " + quoted(script.string()) + " --quit-when-idle >/dev/null 2>&1";
    const double before = children_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu += children_cpu_seconds() - before;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the script did not play");
      break;
    }
  }
  fs::remove_all(folder);
  const double runs = double(state.iterations());
  state.counters["cpu_s"] = cpu / runs;
  state.counters["points"] = double(points);
  state.counters["us_per_point"] = points > 0 ? cpu / runs / double(points) * 1e6 : 0.0;
  state.counters["wall_s"] = wall / runs;
  if (threads == 1)
    g_one_thread_wall = wall / runs;
  else if (g_one_thread_wall > 0 && wall > 0)
    state.counters["x1"] = g_one_thread_wall / (wall / runs);
}
BENCHMARK(BM_PlayFirstStrokes)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(8)
    ->Arg(15)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
