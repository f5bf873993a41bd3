// Pen table build speed: the reference variant (radius 40, smallest size 0.2,
// size step 1.05 -> 34 sizes; angle range pi at 2-degree steps -> 91 angles;
// 3,094 pens) built with 1 thread and with every start-up thread, reporting
// the table's phase-image pixels per second. Further cases isolate the
// rendering of one large pen and the serial layout of many small ones.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <memory>
#include <numbers>

#include "BrushEngine/dabs/PenMaker.h"

namespace {

PenShape Reference() {
  PenShape s;
  s.radius = 40.0f;
  s.min_radius_fraction = 0.2f;
  s.radius_log = 1.05f;
  s.delta_angle = float(std::numbers::pi);
  s.min_angle = float(2.0 * std::numbers::pi / 180.0);
  s.thinness = 0.5f;
  s.profile = 2;  // Cubic
  return s;
}

int64_t PixelsOf(const PenTable& t) {
  int64_t n = 0;
  for (int i = 0; i < t.pen_count; ++i) {
    const pen_record* p = t.pens[i];
    for (int ph = 0; ph < p->phase_count * p->phase_count; ++ph)
      n += int64_t(p->phases[ph]->rows) * p->phases[ph]->columns;
  }
  return n;
}

void Build(benchmark::State& state, const PenShape& shape) {
  PenBuildOptions options;
  options.thread_limit = int(state.range(0));
  int64_t pixels = 0;
  for (auto _ : state) {
    std::unique_ptr<PenTable> table;
    if (build_pen_table(shape, {}, static_bristle_pattern(), options, &table) != kPenBuilt) {
      state.SkipWithError("build failed");
      return;
    }
    pixels = PixelsOf(*table);
    benchmark::DoNotOptimize(table->pens);
  }
  state.counters["pens"] = double(compute_pen_steps(shape).Count());
  state.counters["px/s"] =
      benchmark::Counter(double(pixels) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ReferenceTable(benchmark::State& state) {
  Build(state, Reference());
}
BENCHMARK(BM_ReferenceTable)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(0)  // every start-up thread
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_OneLargeWatercolourPen(benchmark::State& state) {
  PenShape s;
  s.radius = 200.0f;
  s.profile = 5;
  Build(state, s);
}
BENCHMARK(BM_OneLargeWatercolourPen)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ManySmallPens(benchmark::State& state) {
  PenShape s = Reference();
  s.radius = 3.0f;
  s.min_radius_fraction = 0.3f;
  s.radius_log = 1.02f;
  Build(state, s);
}
BENCHMARK(BM_ManySmallPens)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
