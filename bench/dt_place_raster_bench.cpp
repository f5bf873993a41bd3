// Rasterising placed outlines at 1 MP: a tree of 3,000 cubic segments (a
// large outer contour with 8 holes, each with an island) filling most of a
// 1000 x 1000 buffer, into 32-bit pixels through the normal kernel, into an
// 8-bit coverage bitmap, and bent through a placement. Reported per call
// and per segment.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "rip/DTPlaceRaster.h"
#include "rip/DTShapeProcs.h"

namespace {

std::unique_ptr<DTShape> Circle(DTPoint centre, float radius, int n) {
  auto s = std::make_unique<DTShape>();
  if (!shape_alloc_points(s.get(), int16_t(n))) return nullptr;
  s->flags = kDTShapeDefaultBit;
  const double step = 2 * M_PI / n;
  const double k = 4.0 / 3.0 * std::tan(step / 4) * radius;
  for (int i = 0; i < n; ++i) {
    const double a = i * step, b = (i + 1) * step;
    const DTPoint p{float(centre.x + radius * std::cos(a)), float(centre.y + radius * std::sin(a))};
    const DTPoint q{float(centre.x + radius * std::cos(b)), float(centre.y + radius * std::sin(b))};
    s->points[i] = DTShapePoint{kDTPointCubic,
                                p,
                                {float(p.x - k * std::sin(a)), float(p.y + k * std::cos(a))},
                                {float(q.x + k * std::sin(b)), float(q.y - k * std::cos(b))}};
  }
  s->points[n] = s->points[0];
  return s;
}

// 1,000 segments outside, 8 holes of 200 and 8 islands of 50: 3,000. The
// holes are wound against the outer contour so non-zero winding leaves them.
std::unique_ptr<DTShape> Tree() {
  auto outer = Circle({500, 500}, 480, 1000);
  outer->fill_colour = 0x00336699;
  for (int h = 0; h < 8; ++h) {
    const double a = h * M_PI / 4;
    const DTPoint c{float(500 + 260 * std::cos(a)), float(500 + 260 * std::sin(a))};
    DTShape* hole = Circle(c, 90, 200).release();
    shape_reverse_contour(hole);
    shape_add_child(outer.get(), hole);
    shape_add_child(hole, Circle(c, 35, 50).release());
  }
  shape_compute_bounds(outer.get());
  return outer;
}
constexpr int kTreeSegments = 3000;
constexpr int kSide = 1000;

DTMatrix Identity() {
  DTMatrix m;
  set_affine_transform(&m, 1, 0, 0, 1, 0, 0);
  return m;
}

// A gentle wave across the buffer, as text on a curve bends its outlines.
class WavePlacement : public DTPointPlacement {
 public:
  DTPoint MapPoint(DTPoint p, DTPoint) const override {
    return {p.x, p.y + 8.0f * std::sin(p.x * 0.01f)};
  }
};

void BM_RenderPlacedShapePixels(benchmark::State& state) {
  auto tree = Tree();
  std::vector<uint32_t> pixels(size_t(kSide) * kSide, 0xFFFFFFFFu);
  RasterBitmap buffer;
  init_pixmap(&buffer, pixels.data(), kSide * 4, kSide, kSide, 32, 4, true, 0);
  CScanConverter sc;
  const IntRect clip{0, 0, kSide, kSide};
  const bool bent = state.range(0) != 0;
  WavePlacement wave;
  const DTPlacementMap map{bent ? &wave : nullptr, {0, 0}, {0, 0}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        render_placed_shape(&sc, tree.get(), 0, &map, Identity(), buffer, clip, false, false));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kTreeSegments);
}
BENCHMARK(BM_RenderPlacedShapePixels)
    ->ArgName("bent")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

void BM_RenderPlacedCoverage(benchmark::State& state) {
  auto tree = Tree();
  std::vector<uint8_t> bytes(size_t(kSide) * kSide, 0);
  RasterBitmap bitmap;
  init_pixmap(&bitmap, bytes.data(), kSide, kSide, kSide, 8, 1, true, 0);
  CScanConverter sc;
  const IntRect clip{0, 0, kSide, kSide};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        render_placed_coverage(&sc, tree.get(), nullptr, Identity(), bitmap, clip));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kTreeSegments);
}
BENCHMARK(BM_RenderPlacedCoverage)->Unit(benchmark::kMillisecond);

}  // namespace
