// The drag feedback of the shape selection over 100 shapes of 100 curved
// sides each, every anchor selected (a 10 x 10 grid of rings 60 pixels
// across): one mouse move of the selected points (the marked segments
// erased, the points moved, the segments drawn again; the bound: 2 ms a
// move), the release that invalidates the old and the new bounds, and the
// rubber band applied in point mode over half the scene.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/shapes/ShapeFeedback.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePointMove.h"
#include "app/shapes/ShapeRubberBand.h"
#include "app/shapes/ShapeSelection.h"
#include "support/bench_shapes.h"

namespace {

using bwbench::kShapePx;
using bwbench::shape_fixed;

constexpr int kShapes = 100;
constexpr int16_t kPoints = 100;
constexpr int kColumns = 10;
constexpr double kRadius = 30, kCell = 80;

// A closed ring of kPoints curved sides around (cx, cy), every anchor
// selected.
shape* ring(double cx, double cy) {
  shape* s = bwbench::new_closed_shape(kPoints);
  ShapeOutlinePoint* p = shape_points(s);
  const double step = 2 * std::numbers::pi / kPoints;
  const auto at = [&](int i, double* x, double* y) {
    const double a = i * step;
    *x = cx + kRadius * std::cos(a);
    *y = cy + kRadius * std::sin(a);
  };
  for (int i = 0; i < kPoints; ++i) {
    double x, y, nx, ny;
    at(i, &x, &y);
    at((i + 1) % kPoints, &nx, &ny);
    const double a = i * step, b = (i + 1) * step, h = kRadius * step / 3;
    p[i].flags = (1 << 16) | kPointSelected;
    p[i].x = shape_fixed(x);
    p[i].y = shape_fixed(y);
    p[i].c1x = shape_fixed(x - std::sin(a) * h);
    p[i].c1y = shape_fixed(y + std::cos(a) * h);
    p[i].c2x = shape_fixed(nx + std::sin(b) * h);
    p[i].c2y = shape_fixed(ny - std::cos(b) * h);
  }
  rewrite_closing_copy(s);
  compute_shape_bounds(s);
  return s;
}

// Counts what the feedback would draw, so that the drawing's cost is the
// flattening and clipping, not a window's pixels.
struct CountingTarget : ShapeFeedbackTarget {
  long lines = 0;
  void line(EditArea*, QDPoint, QDPoint, uint32_t, bool) override { ++lines; }
  void marker(EditArea*, const QDRect&, int16_t, uint32_t, bool) override {}
};

struct Scene : bwbench::ShapeScene {
  CountingTarget target;
  Scene() {
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    document.width = 800;
    document.height = 800;
    set_view_transform(&document.view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view.drawing = QDRect{0, 0, 800, 800};
    set_shape_feedback_target(&target);
    bwbench::for_each_grid_cell(kShapes, kColumns, kCell, [this](double cx, double cy) {
      append_child(&document, ring(cx, cy));
    });
    mark_moved_segments(&document);
  }
  ~Scene() { set_shape_feedback_target(nullptr); }
};

Scene& scene() {
  static Scene s;
  return s;
}

// One pointer position of the drag: the feedback erased, every selected
// point moved, the marked segments drawn again.
void BM_DragSelectedPointsMove(benchmark::State& state) {
  Scene& sc = scene();
  SelectedPointsDrag drag(&sc.view, &sc.document);
  const long lines_before = sc.target.lines;
  int32_t sign = 1;
  for (auto _ : state) {
    drag.move_by(LongPoint{sign * kShapePx, sign * kShapePx / 2});
    sign = -sign;
  }
  state.counters["lines"] =
      benchmark::Counter(double(sc.target.lines - lines_before) / double(state.iterations()));
  state.SetItemsProcessed(state.iterations() * kShapes * kPoints);
}
BENCHMARK(BM_DragSelectedPointsMove)->Unit(benchmark::kMillisecond);

// The release: the bounds of the moved shapes recomputed and the old and the
// new area invalidated.
void BM_DragSelectedPointsRelease(benchmark::State& state) {
  Scene& sc = scene();
  for (auto _ : state) {
    const IntRect old_bounds = marked_shapes_bounds(&sc.document);
    recompute_marked_bounds(&sc.document);
    invalidate_moved_bounds(&sc.view, old_bounds);
    invalidate_moved_bounds(&sc.view, marked_shapes_bounds(&sc.document));
  }
  state.SetItemsProcessed(state.iterations() * kShapes * kPoints);
}
BENCHMARK(BM_DragSelectedPointsRelease)->Unit(benchmark::kMillisecond);

void BM_RubberBandPointMode(benchmark::State& state) {
  Scene& sc = scene();
  const IntRect band{0, 0, 400 * kShapePx, 800 * kShapePx};
  for (auto _ : state) {
    begin_point_selection(true, true, &sc.document);
    select_points_in_rect(&sc.document, band);
  }
  state.SetItemsProcessed(state.iterations() * kShapes * kPoints);
}
BENCHMARK(BM_RubberBandPointMode)->Unit(benchmark::kMillisecond);

}  // namespace
