// The stroke point filter on every pointer sample of a brush stroke: 1M
// samples of a straight, uniform drag through the filter's decisions (the
// alike test, the two straight-run tests, holding or releasing the run).
// No stroke is in progress, so a released point costs no painting: this
// measures the filter alone. Target: 20 ms per 1M samples.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/tools/StrokePointFilter.h"

namespace {

using namespace Quarn::Brushwerk::Tools;

void BM_StraightDragThroughTheFilter(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<stroke_point> samples(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    stroke_point& p = samples[static_cast<size_t>(i)];
    p.x = (10 << 16) + (i % 40000) * 32768;  // half a pixel a sample
    p.y = 20 << 16;
    p.pressure = 40000;
    p.tilt = 20000;
    p.bearing = 30000;
    p.wheel = 65536;
    p.rotation = 1000;
  }
  for (auto _ : state) {
    reset_point_filter_for_tests();
    StrokePointFilter& f = point_filter_state();
    f.committed = samples[0];
    f.enabled = true;
    for (int i = 1; i < n; ++i) point_filter_add(samples[static_cast<size_t>(i)]);
    benchmark::DoNotOptimize(f.run_end);
    point_filter_clear();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_StraightDragThroughTheFilter)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
