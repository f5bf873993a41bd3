// The stroke of a 10,000-vertex flattened path: building its friskets and
// testing a point on it, for an open wavy line and a closed 10,000-gon, with
// mitred and round joins. Argument: the join (0 miter, 1 round).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "app/document/selection/Frisket.h"
#include "app/document/selectionops/ShapeStroke.h"

namespace {

constexpr int32_t kPx = 65536;
constexpr int kVertices = 10000;

std::vector<LongPoint> wavy_line() {
  std::vector<LongPoint> points;
  for (int i = 0; i < kVertices; ++i) {
    const double x = i * 0.2, y = 300.0 + 40.0 * std::sin(i * 0.05);
    points.push_back({int32_t(x * kPx), int32_t(y * kPx)});
  }
  return points;
}

std::vector<LongPoint> polygon() {
  std::vector<LongPoint> points;
  for (int i = 0; i <= kVertices; ++i) {
    const double a = 2.0 * std::numbers::pi * (i % kVertices) / kVertices;
    points.push_back({int32_t((500.0 + 400.0 * std::cos(a)) * kPx),
                      int32_t((500.0 + 400.0 * std::sin(a)) * kPx)});
  }
  return points;
}

StrokeStyle style(int64_t join) {
  StrokeStyle s;
  s.width = 6 * kPx;
  s.style = uint8_t(kStrokeCapRound | (join == 0 ? kStrokeJoinMiter : kStrokeJoinRound) << 4);
  s.miter_limit = 4 * kPx;
  return s;
}

void run_build(benchmark::State& state, const std::vector<LongPoint>& points, bool closed) {
  const StrokeSubpath path{points.data(), int32_t(points.size()), closed};
  const StrokeStyle s = style(state.range(0));
  for (auto _ : state) {
    ListLinks out;
    list_init(&out);
    Status status = stroke_to_friskets(&path, 1, s, &out);
    benchmark::DoNotOptimize(status);
    free_frisket_list(&out);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
}

void run_hit(benchmark::State& state, const std::vector<LongPoint>& points, bool closed,
             LongPoint p) {
  const StrokeSubpath path{points.data(), int32_t(points.size()), closed};
  const StrokeStyle s = style(state.range(0));
  for (auto _ : state) {
    bool hit = point_on_stroke(p, &path, 1, s);
    benchmark::DoNotOptimize(hit);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
}

void BM_StrokeToFrisketsOpen(benchmark::State& state) {
  run_build(state, wavy_line(), false);
}
void BM_StrokeToFrisketsClosed(benchmark::State& state) {
  run_build(state, polygon(), true);
}
void BM_PointOnStrokeOpen(benchmark::State& state) {
  run_hit(state, wavy_line(), false, {1000 * kPx, 300 * kPx});
}
void BM_PointOnStrokeClosed(benchmark::State& state) {
  run_hit(state, polygon(), true, {900 * kPx, 500 * kPx});
}

}  // namespace

BENCHMARK(BM_StrokeToFrisketsOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeToFrisketsClosed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointOnStrokeOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointOnStrokeClosed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
