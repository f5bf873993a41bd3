// Selection paths of a document of 1,000 shape layers of 100 points each,
// every other point selected (a text of about 110 KB): building the full
// path, and applying it (deselecting everything, then reading the text).
// Each is meant to stay within 10 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapePoints.h"
#include "app/shapes/ShapeSelectionPath.h"
#include "bench/support/bench_canvas.h"

namespace {

constexpr int kShapes = 1000;
constexpr int16_t kPoints = 100;

canvas* document_of_shapes() {
  canvas* doc = bwbench::make_filled_canvas(64, 64, 64, 0xFFFFFFFFu,
                                            [](int32_t, int32_t) { return 0xFFFFFFFFu; });
  register_shape_layer_kind();
  for (int i = 0; i < kShapes; ++i) {
    auto* s = new shape();
    s->kind = kFloaterShape;
    resize_shape_points(s, kPoints);
    s->point_count = kPoints;
    ShapeOutlinePoint* p = shape_points(s);
    for (int k = 0; k < kPoints; ++k) {
      p[k].flags = (1 << 16) | (k % 2 == 0 ? kPointSelected : 0);
      p[k].x = p[k].c1x = p[k].c2x = (k % 50) << 16;
      p[k].y = p[k].c1y = p[k].c2y = (k / 50) << 16;
    }
    rewrite_closing_copy(s);
    append_child(doc, s);
  }
  return doc;
}

void BM_BuildFullSelectionPath(benchmark::State& state) {
  canvas* doc = document_of_shapes();
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = build_full_selection_path();
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = double(bytes);
  set_current_picture(nullptr);
  release_picture(doc);
}
BENCHMARK(BM_BuildFullSelectionPath)->Unit(benchmark::kMillisecond);

void BM_ApplyFullSelectionPath(benchmark::State& state) {
  canvas* doc = document_of_shapes();
  const std::string text = build_full_selection_path();
  for (auto _ : state) benchmark::DoNotOptimize(apply_full_selection_path(text));
  set_current_picture(nullptr);
  release_picture(doc);
}
BENCHMARK(BM_ApplyFullSelectionPath)->Unit(benchmark::kMillisecond);

}  // namespace
