// Maze generation over about a million cells (a 2048 x 2048 target at
// thickness 1), bounded at 2 s; the rejection sampling of links and the
// relabelling of the smaller set are what it measures.
#include <benchmark/benchmark.h>

#include "app/effects/dialogs/Maze.h"

namespace {

void BM_BuildMaze(benchmark::State& state) {
  const auto cells = int32_t(state.range(0));
  bw::effectsdialogs::MazeSettings settings;
  settings.seed = 4711;
  for (auto _ : state) {
    bw::effectsdialogs::Maze maze;
    Status solution;
    const Status built = bw::effectsdialogs::build_maze(settings, cells, cells, &maze, &solution);
    if (!built.ok()) state.SkipWithError("no maze");
    benchmark::DoNotOptimize(maze.blocks.data());
  }
}
BENCHMARK(BM_BuildMaze)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
