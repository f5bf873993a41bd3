// Outline trees as the text placement hands them over: hit-testing a point
// and normalising the orientation of a tree of a few thousand cubic
// segments (a large outer contour with holes, each hole with an island),
// and the guide lines drawn over them. Reported per call and per segment.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "rip/DTLineCanvas.h"
#include "rip/DTShape.h"
#include "rip/DTShapeProcs.h"

namespace {

// A circle of n cubic segments (each a quarter-circle-like arc piece).
std::unique_ptr<DTShape> Circle(DTPoint centre, float radius, int n, bool reversed) {
  auto s = std::make_unique<DTShape>();
  if (!shape_alloc_points(s.get(), int16_t(n))) return nullptr;
  s->flags = kDTShapeDefaultBit;
  const double step = 2 * M_PI / n * (reversed ? -1 : 1);
  const double k = 4.0 / 3.0 * std::tan(step / 4);  // control length of an arc piece
  for (int i = 0; i < n; ++i) {
    const double a = i * step, b = (i + 1) * step;
    const DTPoint p{float(centre.x + radius * std::cos(a)), float(centre.y + radius * std::sin(a))};
    const DTPoint q{float(centre.x + radius * std::cos(b)), float(centre.y + radius * std::sin(b))};
    s->points[i].flags = kDTPointCubic;
    s->points[i].anchor = p;
    s->points[i].c1 = {float(p.x - k * radius * std::sin(a)),
                       float(p.y + k * radius * std::cos(a))};
    s->points[i].c2 = {float(q.x + k * radius * std::sin(b)),
                       float(q.y - k * radius * std::cos(b))};
  }
  s->points[n] = s->points[0];
  return s;
}

// 1,000 segments outside, 8 holes of 200 and 8 islands of 50: 3,000.
std::unique_ptr<DTShape> Tree() {
  auto outer = Circle({500, 500}, 450, 1000, false);
  for (int h = 0; h < 8; ++h) {
    const double a = h * M_PI / 4;
    const DTPoint c{float(500 + 250 * std::cos(a)), float(500 + 250 * std::sin(a))};
    DTShape* hole = Circle(c, 80, 200, false).release();
    shape_add_child(outer.get(), hole);
    shape_add_child(hole, Circle(c, 30, 50, false).release());
  }
  return outer;
}
constexpr int kTreeSegments = 3000;

void BM_PointInsideTree(benchmark::State& state) {
  auto tree = Tree();
  const DTPoint probes[] = {{500, 500}, {750, 500}, {760, 510}, {10, 10}};
  int inside = 0;
  for (auto _ : state)
    for (const DTPoint& p : probes) inside += shape_point_inside(tree.get(), p) ? 1 : 0;
  benchmark::DoNotOptimize(inside);
  state.SetItemsProcessed(int64_t(state.iterations()) * 4 * kTreeSegments);
}
BENCHMARK(BM_PointInsideTree);

void BM_NormaliseTree(benchmark::State& state) {
  auto tree = Tree();
  int16_t wanted = 0;
  for (auto _ : state) {
    // Alternating makes every contour of the tree turn on each call.
    benchmark::DoNotOptimize(shape_set_orientation(tree.get(), wanted));
    wanted = int16_t(1 - wanted);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kTreeSegments);
}
BENCHMARK(BM_NormaliseTree);

void BM_ComputeTreeBounds(benchmark::State& state) {
  auto tree = Tree();
  for (auto _ : state) benchmark::DoNotOptimize(shape_compute_bounds(tree.get()));
  state.SetItemsProcessed(int64_t(state.iterations()) * kTreeSegments);
}
BENCHMARK(BM_ComputeTreeBounds);

void BM_GuideLines(benchmark::State& state) {
  std::vector<uint32_t> pixels(1024 * 1024, 0xFF000000u);
  RasterBitmap bitmap;
  init_pixmap(&bitmap, pixels.data(), 1024 * 4, 1024, 1024, 32, 4, true, 0);
  const IntRect clip{0, 0, 1024, 1024};
  const DTLineCanvas canvas{&clip, &bitmap};
  for (auto _ : state) {
    // A polyline of 64 pieces across the buffer, each about 15 pixels long.
    float x = 10.5f, y = 20.25f;
    for (int i = 0; i < 64; ++i) {
      const float nx = x + 15.3f, ny = y + ((i & 1) ? -7.1f : 9.4f);
      draw_aa_line(canvas, x, y, nx, ny, 65536.0f, 0x00FF8040u);
      x = nx;
      y = ny;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 64);
}
BENCHMARK(BM_GuideLines);

}  // namespace
