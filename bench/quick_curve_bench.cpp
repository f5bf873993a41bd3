// The quick curve's fit at the release of a drag: thinning and fitting a
// 4,999-point freehand outline (a wavering spiral a pixel and a half between
// points) into a new shape layer. Target: within 10 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapePreferences.h"
#include "app/shapes/ShapeQuickCurve.h"
#include "support/bench_canvas.h"

namespace {

struct Outline {
  std::vector<LongPoint> points;
  std::vector<int32_t> values;
  std::vector<uint8_t> corners;
};

Outline spiral(int n) {
  Outline o;
  double angle = 0;
  for (int i = 0; i < n; ++i) {
    const double r = 40 + 0.08 * i + 1.5 * std::sin(i * 0.37);
    o.points.push_back(LongPoint{int32_t((1000 + r * std::cos(angle)) * 65536),
                                 int32_t((1000 + r * std::sin(angle)) * 65536)});
    o.values.push_back(32768 + int32_t(i % 97) * 100);
    o.corners.push_back(i % 701 == 0 ? 1 : 0);
    angle += 1.5 / r;
  }
  return o;
}

void BM_FitQuickCurve(benchmark::State& state) {
  canvas* doc = bwbench::make_filled_canvas(64, 64, 64, 0xFFFFFFFFu,
                                            [](int32_t, int32_t) { return 0xFFFFFFFFu; });
  build_default_shape_settings(shape_settings());
  register_shape_layer_kind();
  const Outline source = spiral(int(state.range(0)));
  int16_t anchors = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Outline o = source;
    state.ResumeTiming();
    shape* s = fit_quick_curve(doc, 0x10000, o.points.data(), o.values.data(), o.corners.data(),
                               int32_t(o.points.size()), false);
    benchmark::DoNotOptimize(s);
    state.PauseTiming();
    if (s != nullptr) {
      anchors = s->point_count;
      unlink_floater(s);
      release_cruiser(s);
    }
    state.ResumeTiming();
  }
  state.counters["anchors"] = anchors;
  set_current_picture(nullptr);
  release_picture(doc);
}
BENCHMARK(BM_FitQuickCurve)->Arg(4999)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
