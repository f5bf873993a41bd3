// Growth: one figure at the defaults (size 200, 8 levels) drawn into its
// coverage. Bound: 100 ms, so that a click feels immediate.
#include <benchmark/benchmark.h>

#include "app/effects/dialogs/Growth.h"

namespace {

namespace fx = bw::effectsdialogs;

void BM_GrowthFigure(benchmark::State& state) {
  fx::GrowthSettings s;
  s.tree_style = uint8_t(state.range(0));
  const QDRect clip{0, 0, 600, 600};
  fx::GrowthCoverage c;
  for (auto _ : state) {
    c.reset(clip);
    const QDRect drawn = fx::growth_figure(s, {300 << 16, 300 << 16}, &c, clip);
    benchmark::DoNotOptimize(drawn);
  }
}
BENCHMARK(BM_GrowthFigure)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
