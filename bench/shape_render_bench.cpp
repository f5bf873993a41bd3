// The shape rasteriser composited into a view buffer: the fill of a curved
// 64-segment blob covering size x size pixels, and the stroke (width 20,
// round joins) of a closed 1,000-segment zigzag across the same buffer.
// Targets at 2,000 pixels: the fill within 10 ms, the stroke within 25 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePoints.h"
#include "app/shapes/ShapeRender.h"

namespace {

constexpr double kFixed = 65536.0;

int32_t fixed(double v) {
  return int32_t(v * kFixed);
}

// n anchors round a circle, each side a cubic bulging out with it.
std::unique_ptr<shape> blob(int32_t size, int n) {
  auto s = std::make_unique<shape>();
  resize_shape_points(s.get(), int16_t(n));
  s->point_count = int16_t(n);
  ShapeOutlinePoint* p = shape_points(s.get());
  const double r = size / 2.0, c = size / 2.0, k = 4.0 / 3.0 * std::tan(M_PI / (2 * n));
  for (int i = 0; i < n; ++i) {
    const double a0 = 2 * M_PI * i / n, a1 = 2 * M_PI * (i + 1) / n;
    p[i].flags = 1 << 16;
    p[i].x = fixed(c + r * std::cos(a0));
    p[i].y = fixed(c + r * std::sin(a0));
    p[i].c1x = fixed(c + r * (std::cos(a0) - k * std::sin(a0)));
    p[i].c1y = fixed(c + r * (std::sin(a0) + k * std::cos(a0)));
    p[i].c2x = fixed(c + r * (std::cos(a1) + k * std::sin(a1)));
    p[i].c2y = fixed(c + r * (std::sin(a1) - k * std::cos(a1)));
  }
  rewrite_closing_copy(s.get());
  s->flags |= kFloaterShapeFilled;
  s->fill_colour = 0x00336699u;
  compute_shape_bounds(s.get());
  return s;
}

std::unique_ptr<shape> zigzag(int32_t size, int n) {
  auto s = std::make_unique<shape>();
  resize_shape_points(s.get(), int16_t(n));
  s->point_count = int16_t(n);
  ShapeOutlinePoint* p = shape_points(s.get());
  for (int i = 0; i < n; ++i) {
    const double x = 20 + (size - 40) * double(i) / n, y = i % 2 == 0 ? 20 : size - 20;
    p[i].flags = 1 << 16;
    p[i].x = p[i].c1x = int32_t(x * kFixed);
    p[i].y = p[i].c1y = int32_t(y * kFixed);
  }
  for (int i = 0; i < n; ++i) {
    p[i].c2x = p[(i + 1) % n].x;
    p[i].c2y = p[(i + 1) % n].y;
  }
  rewrite_closing_copy(s.get());
  s->flags |= kFloaterShapeStroked;
  s->stroke_width = 20 << 16;
  s->cap_join = 0x11;  // round caps and joins
  s->stroke_colour = 0x00993366u;
  compute_shape_bounds(s.get());
  return s;
}

void run(benchmark::State& state, shape* s, int32_t size, bool stroke) {
  std::vector<uint32_t> view(size_t(size) * size, 0xFFFFFFFFu);
  fixed_xform xf;
  fixed_xform_identity(&xf);
  const QDRect all{0, 0, int16_t(size), int16_t(size)};
  for (auto _ : state) {
    render_shape_pass(s, xf, view.data(), size, size, all, stroke);
    benchmark::DoNotOptimize(view.data());
  }
  reset_shape_geometry_for_tests();
}

void BM_FillBlob(benchmark::State& state) {
  const auto size = int32_t(state.range(0));
  auto s = blob(size, 64);
  run(state, s.get(), size, false);
}
BENCHMARK(BM_FillBlob)->Arg(256)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_StrokeZigzag(benchmark::State& state) {
  const auto size = int32_t(state.range(0));
  auto s = zigzag(size, 1000);
  run(state, s.get(), size, true);
}
BENCHMARK(BM_StrokeZigzag)->Arg(256)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
