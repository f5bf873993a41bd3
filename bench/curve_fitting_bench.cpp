// The outline fitter over a traced-looking outline: a wavy closed curve of
// n points, the last bound being 10,000 points in 200 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "app/document/selection/CurveFitting.h"
#include "app/document/selection/Frisket.h"

namespace {

frisket* wavy_outline(int n) {
  frisket* f = frisket_init();
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * M_PI * i / n;
    const double r = 1000.0 + 40.0 * std::sin(37.0 * a);
    f->points.push_back({int32_t(std::lround((1200.0 + r * std::cos(a)) * 65536.0)),
                         int32_t(std::lround((1200.0 + r * std::sin(a)) * 65536.0))});
  }
  f->points.push_back(f->points.front());
  f->point_count = int16_t(n);
  compute_frisket_bounds(f);
  return f;
}

void BM_FitOutline(benchmark::State& state) {
  const int n = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    frisket* f = wavy_outline(n);
    state.ResumeTiming();
    fit_frisket_curves(f, nullptr, false);
    benchmark::DoNotOptimize(f->control_points.data());
    state.PauseTiming();
    free_frisket(f);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FitOutline)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
