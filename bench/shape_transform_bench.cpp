// The drag feedback of the shape handles: 100 selected shapes of 100
// points each scaled or rotated by a drag of 200 pointer moves, each move
// transforming every shape from its copy, recomputing its bounds and
// invalidating the changed area. "per_move" is the time of one move, which
// is meant to stay within 2 ms (a 60 Hz drag); the copies taken at the
// press are spread over the moves.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/shapes/ShapeFeedback.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeHandleTransform.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/tools/DocEventContext.h"
#include "bench/support/bench_canvas.h"
#include "platform/toolbox/events.h"

namespace {

constexpr int kShapes = 100;
constexpr int16_t kPoints = 100;
constexpr int kMoves = 200;
constexpr int32_t kSide = 512;

struct NoFeedback : ShapeFeedbackTarget {
  void line(EditArea*, QDPoint, QDPoint, uint32_t, bool) override {}
  void marker(EditArea*, const QDRect&, int16_t, uint32_t, bool) override {}
};

// Closed polygons of kPoints anchors on circles spread over the picture,
// every one selected.
void add_shapes(canvas* doc) {
  for (int i = 0; i < kShapes; ++i) {
    auto* s = new shape();
    resize_shape_points(s, kPoints);
    s->point_count = kPoints;
    s->selected = 1;
    const double cx = 60 + (i % 10) * 40, cy = 60 + (i / 10) * 40, r = 15;
    ShapeOutlinePoint* p = shape_points(s);
    for (int k = 0; k < kPoints; ++k) {
      const double a = 2 * 3.14159265358979 * k / kPoints;
      p[k].x = p[k].c1x = int32_t((cx + r * std::cos(a)) * 65536);
      p[k].y = p[k].c1y = int32_t((cy + r * std::sin(a)) * 65536);
      p[k].flags = 1 << 16;
    }
    for (int k = 0; k < kPoints; ++k) {
      p[k].c2x = p[(k + 1) % kPoints].x;
      p[k].c2y = p[(k + 1) % kPoints].y;
    }
    rewrite_closing_copy(s);
    append_child(doc, s);
    compute_shape_bounds(s);
  }
  doc->current_floater = first_child(doc);
}

void post(uint32_t kind, int32_t x, int32_t y, uint32_t modifiers) {
  bw::platform::PointerEvent e;
  e.kind = kind;
  e.hasLocation = true;
  e.h = x;
  e.v = y;
  e.modifiers = modifiers;
  bw::platform::PostPointerEvent(e);
}

// One drag from the top-right handle of the selection's bounds.
void run_drag(canvas* doc, EditArea* view, bool rotate) {
  IntRect b{};
  selected_shapes_bounds(&b);
  const int32_t x = b.right >> 16, y = b.top >> 16;
  const uint32_t modifiers = rotate ? kModifierCommand : 0;
  for (int m = 1; m <= kMoves; ++m)
    post(bw::platform::kMouseDragged, x + m % 40, y - m % 30, modifiers);
  post(bw::platform::kMouseUp, x, y, modifiers);
  DocEventContext e;
  e.document = doc;
  e.view = view;
  e.where = {y, x};
  e.global_where = {y, x};
  e.modifiers = modifiers;
  if (rotate) {
    drag_shape_rotation(&e);
  } else {
    drag_shape_scale_handle(&e, 4);
  }
}

void BM_ShapeHandleDrag(benchmark::State& state) {
  const bool rotate = state.range(0) != 0;
  canvas* doc = bwbench::make_filled_canvas(kSide, kSide, 4096, 0xFFFFFFFF,
                                            [](int32_t, int32_t) { return 0xFFFFFFFFu; });
  static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
  set_view_transform(&doc->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
  register_shape_layer_kind();
  alloc_shape_work_buffers();
  EditArea view;
  view.document = doc;
  view.visible = QDRect{0, 0, int16_t(kSide), int16_t(kSide)};
  view.drawing = view.visible;
  doc->edit_area = &view;
  set_current_edit_area(&view);
  NoFeedback feedback;
  set_shape_feedback_target(&feedback);
  bw::platform::SetMouseCoalescingEnabled(false);
  add_shapes(doc);
  for (auto _ : state) {
    run_drag(doc, &view, rotate);
    benchmark::ClobberMemory();
  }
  state.counters["per_move"] = benchmark::Counter(
      double(kMoves), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  bw::platform::SetMouseCoalescingEnabled(true);
  set_shape_feedback_target(nullptr);
  set_current_edit_area(nullptr);
  doc->edit_area = nullptr;
  set_current_picture(nullptr);
  release_picture(doc);
}
BENCHMARK(BM_ShapeHandleDrag)->ArgName("rotate")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
