// A click over 1,000 shapes of 50 curved sides each (a 40 x 25 grid of
// rings 60 pixels across): the outline hit test of every shape (the bound:
// 2 ms a click), the anchor search of the document's layers, the curve hit
// of a segment drag and the layer adjuster's pick (the same bound), and the
// fill and stroke tests the document's point sampling makes. The click lies
// between the rings, so nothing stops a search early.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/selection/LayerAdjuster.h"
#include "app/shapes/ShapeCurveEdit.h"
#include "app/shapes/ShapeDistance.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/ShapeStrokes.h"
#include "support/bench_shapes.h"

namespace {

using bwbench::kShapePx;
using bwbench::shape_fixed;

constexpr int kShapes = 1000;
constexpr int16_t kPoints = 50;
constexpr int kColumns = 40;
constexpr double kRadius = 30, kCell = 80;

// A closed ring of kPoints curved sides around (cx, cy), alternately 10 %
// in and out so that every side bends.
shape* ring(double cx, double cy) {
  shape* s = bwbench::new_closed_shape(kPoints);
  ShapeOutlinePoint* p = shape_points(s);
  const double step = 2 * std::numbers::pi / kPoints;
  for (int i = 0; i < kPoints; ++i) {
    const double a = i * step, r = kRadius * (i % 2 != 0 ? 1.1 : 0.9);
    const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
    const double tx = -std::sin(a) * r * step / 3, ty = std::cos(a) * r * step / 3;
    p[i].flags = 1 << 16;
    p[i].x = shape_fixed(x);
    p[i].y = shape_fixed(y);
    p[i].c1x = shape_fixed(x + tx);
    p[i].c1y = shape_fixed(y + ty);
    const int j = (i + 1) % kPoints;
    const double b = j * step, rj = kRadius * (j % 2 != 0 ? 1.1 : 0.9);
    p[i].c2x = shape_fixed(cx + rj * std::cos(b) + std::sin(b) * rj * step / 3);
    p[i].c2y = shape_fixed(cy + rj * std::sin(b) - std::cos(b) * rj * step / 3);
  }
  rewrite_closing_copy(s);
  compute_shape_bounds(s);
  return s;
}

struct Scene : bwbench::ShapeScene {
  std::vector<shape*> shapes;
  LongPoint click{shape_fixed(kCell * 0.5 + kCell / 2), shape_fixed(kCell * 0.5 + kCell / 2)};
  Scene() {
    bwbench::for_each_grid_cell(kShapes, kColumns, kCell, [this](double cx, double cy) {
      shape* s = ring(cx, cy);
      append_child(&document, s);
      shapes.push_back(s);
    });
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void BM_ShapeHitTestClick(benchmark::State& state) {
  Scene& sc = scene();
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (shape* s : sc.shapes) hits += shape_hit_test(s, sc.click, 5 * kShapePx, false) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = hits;
  state.SetItemsProcessed(state.iterations() * kShapes);
}
BENCHMARK(BM_ShapeHitTestClick)->Unit(benchmark::kMillisecond);

void BM_FindShapePointAt(benchmark::State& state) {
  Scene& sc = scene();
  for (auto _ : state) benchmark::DoNotOptimize(find_shape_point_at(&sc.document, sc.click));
  state.SetItemsProcessed(state.iterations() * kShapes);
}
BENCHMARK(BM_FindShapePointAt)->Unit(benchmark::kMillisecond);

// The curve hit of a segment drag: between the rings (0) every shape's
// bounds refuse the click; at a ring's centre (1) that ring is walked whole.
void BM_FindCurveHit(benchmark::State& state) {
  Scene& sc = scene();
  const LongPoint at =
      state.range(0) == 0 ? sc.click : LongPoint{shape_fixed(kCell / 2), shape_fixed(kCell / 2)};
  for (auto _ : state) {
    CurveHit hit;
    benchmark::DoNotOptimize(find_curve_hit(&sc.document, at, 2 * kShapePx, &hit));
  }
  state.SetItemsProcessed(state.iterations() * kShapes);
}
BENCHMARK(BM_FindCurveHit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The layer adjuster's pick over the rings, neither filled nor stroked, so
// a ring under the click is tested on its path as drawn: between the rings
// (0) every ring's bounds refuse it; at a ring's centre (1) that ring's
// path is walked whole.
void BM_FindLayerAtPoint(benchmark::State& state) {
  Scene& sc = scene();
  register_shape_layer_kind();
  const int16_t at = int16_t(state.range(0) == 0 ? kCell : kCell / 2);
  for (auto _ : state) {
    cruiser* item = nullptr;
    benchmark::DoNotOptimize(find_layer_at_point(&sc.document, QDPoint{at, at}, &item));
  }
  state.SetItemsProcessed(state.iterations() * kShapes);
}
BENCHMARK(BM_FindLayerAtPoint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One picture point sampled against every shape's fill (0) or stroke (1).
void BM_ShapeFillAndStrokeTests(benchmark::State& state) {
  Scene& sc = scene();
  const bool stroke = state.range(0) != 0;
  for (auto _ : state) {
    int inside = 0;
    for (shape* s : sc.shapes)
      inside += (stroke ? point_on_stroke(sc.click, s) : point_in_shape(sc.click, s)) ? 1 : 0;
    benchmark::DoNotOptimize(inside);
  }
  state.SetItemsProcessed(state.iterations() * kShapes);
}
BENCHMARK(BM_ShapeFillAndStrokeTests)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
