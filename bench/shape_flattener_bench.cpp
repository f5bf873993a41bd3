// The shapes' adaptive flattener on typical cubics: a gentle arc, an S
// curve, a tight loop closed on itself and a straight side, at a quarter
// pixel (the bound: 0.3 us a segment, no allocation, at most 513 points),
// and a whole closed path walked in point mode.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/shapes/ShapeGeometry.h"

namespace {

constexpr int32_t kPx = 65536;

struct Cubic {
  LongPoint p0, c1, c2, p3;
};

constexpr Cubic kCubics[] = {
    {{0, 0}, {30 * kPx, -40 * kPx}, {90 * kPx, -40 * kPx}, {120 * kPx, 0}},
    {{0, 0}, {60 * kPx, -80 * kPx}, {60 * kPx, 80 * kPx}, {120 * kPx, 0}},
    {{0, 0}, {-50 * kPx, 80 * kPx}, {50 * kPx, 80 * kPx}, {0, 0}},
    {{0, 0}, {0, 0}, {120 * kPx, 40 * kPx}, {120 * kPx, 40 * kPx}},
};

void BM_FlattenSegment(benchmark::State& state) {
  alloc_shape_work_buffers();
  const Cubic& c = kCubics[state.range(0)];
  int points = 0;
  for (auto _ : state) {
    points = flatten_segment(c.p0, c.c1, c.c2, c.p3, kPx / 4);
    benchmark::DoNotOptimize(points);
  }
  state.counters["points"] = points;
}
BENCHMARK(BM_FlattenSegment)->DenseRange(0, 3)->ArgName("cubic");

// A closed path of 64 curved sides, its bounds computed (a point-mode walk
// flattening every side).
void BM_ComputeShapeBounds(benchmark::State& state) {
  alloc_shape_work_buffers();
  auto s = std::make_unique<shape>();
  constexpr int16_t n = 64;
  resize_shape_points(s.get(), n);
  s->point_count = n;
  ShapeOutlinePoint* p = shape_points(s.get());
  for (int i = 0; i < n; ++i) {
    const int32_t x = (i % 8) * 40 * kPx, y = (i / 8) * 40 * kPx;
    p[i].flags = 1 << 16;
    p[i].x = x;
    p[i].y = y;
    p[i].c1x = x + 10 * kPx;
    p[i].c1y = y - 20 * kPx;
    p[i].c2x = x + 30 * kPx;
    p[i].c2y = y + 20 * kPx;
  }
  rewrite_closing_copy(s.get());
  for (auto _ : state) {
    compute_shape_bounds(s.get());
    benchmark::DoNotOptimize(s->outline_bounds[0]);
  }
}
BENCHMARK(BM_ComputeShapeBounds);

}  // namespace
