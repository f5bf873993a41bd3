// Combining two outlines of 1,000 edges that cross 200 times (a circle and a
// circle with 100 waves on it), by union and by intersection. Meant to stay
// within 20 ms: edges are culled by their boxes before the exact test.
#include <benchmark/benchmark.h>

#include <cmath>

#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selectionops/FrisketBoolean.h"

namespace {

constexpr int kEdges = 1000;

frisket* wavy_circle(double radius, double wave) {
  frisket* f = frisket_init();
  for (int i = 0; i < kEdges; ++i) {
    const double a = 2 * M_PI * (i + 0.5) / kEdges;
    const double r = radius + wave * std::sin(100 * a);
    f->points.push_back({int32_t(r * std::cos(a) * 65536), int32_t(r * std::sin(a) * 65536)});
  }
  f->points.push_back(f->points.front());
  f->point_count = kEdges;
  set_frisket_orientation(f, kFrisketBooleanDirection);
  return f;
}

void BM_CombineFrisketPair(benchmark::State& state) {
  frisket* a = wavy_circle(500, 0);
  frisket* b = wavy_circle(500, 20);
  const auto op = FrisketOp(state.range(0));
  for (auto _ : state) {
    ListLinks result;
    list_init(&result);
    bool crossed = false;
    benchmark::DoNotOptimize(combine_frisket_pair(op, a, b, &result, &crossed));
    free_frisket_list(&result);
  }
  free_frisket(a);
  free_frisket(b);
}
BENCHMARK(BM_CombineFrisketPair)
    ->ArgName("op")
    ->Arg(int(FrisketOp::kUnion))
    ->Arg(int(FrisketOp::kIntersection))
    ->Unit(benchmark::kMillisecond);

}  // namespace
