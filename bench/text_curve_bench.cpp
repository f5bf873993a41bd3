// Bending text along its baseline curve: every outline point of every glyph
// goes through MapPoint at each relayout, so a paragraph of curved text maps
// tens of thousands of points. Cases: 100,000 points along a four-segment
// curve in the bend and rigid styles, and rebuilding the curve's polyline
// after an edit. Target: 100,000 bent points within 5 ms, a rebuild within
// 0.1 ms (optimised build).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/text/DTCurveTransformation.h"

namespace {

void MakeWave(DTCurveTransformation* c) {
  c->AddNode(QDPoint{60, 400});
  c->AddNode(QDPoint{-40, 600});
  c->AddNode(QDPoint{80, 800});
  c->SetMode(kCurveModeBend);
}

std::vector<DTPoint> TextPoints(int n, float length) {
  std::vector<DTPoint> points;
  points.reserve(size_t(n));
  for (int i = 0; i < n; ++i)
    points.push_back(DTPoint{length * float(i) / float(n), float(i % 37) - 30.0f});
  return points;
}

void BM_BendPoints(benchmark::State& state) {
  DTCurveTransformation c;
  MakeWave(&c);
  c.SetMode(uint8_t(state.range(0)));
  const std::vector<DTPoint> points = TextPoints(100000, polyline_last_length(c.Polyline()));
  for (auto _ : state) {
    float sum = 0;
    for (const DTPoint& p : points) {
      const DTPoint q = c.MapPoint(p, DTPoint{p.x, 0});
      sum += q.x + q.y;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(points.size()));
}
BENCHMARK(BM_BendPoints)->ArgName("mode")->Arg(kCurveModeBend)->Arg(kCurveModeRigid);

void BM_RebuildAfterEdit(benchmark::State& state) {
  DTCurveTransformation c;
  MakeWave(&c);
  c.SelectNode(2);
  int16_t h = 400;
  for (auto _ : state) {
    h = h == 400 ? 410 : 400;
    benchmark::DoNotOptimize(c.MoveHandleTo(2, QDPoint{-40, h}, false, false));
  }
}
BENCHMARK(BM_RebuildAfterEdit);

}  // namespace
