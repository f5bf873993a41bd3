// Digital-oil brush speed (one thread: the model paints on the painting
// thread alone). A brush of radius 100 (220 bristles) paints a 1000-pixel
// stroke from input points 3 pixels apart, with and without the overlap
// check against the last 16 footprints: stroke points, stamps and deposited
// pixels per second. Also one stamp of the 200-pixel brush (pick-up and
// footprint fill) on its own.
#include <benchmark/benchmark.h>

#include <memory>

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "BrushEngine/models/digital_oil/DigitalOilTool.h"
#include "BrushEngine/stroke/ClassicStroke.h"
#include "dab_bench_scene.h"
#include "rip/Random.h"

namespace {

constexpr float kRadius = 100.0f;

struct OilScene {
  dab_bench::Scene scene{4.0f};
  engine_context context;
  std::unique_ptr<CDigitalOilTool> oil;

  OilScene() {
    brush_variant& v = scene.variant;
    v.dab_type = 26;
    v.radius = kRadius;
    v.min_radius_fraction = 1.0f;
    v.opacity = 1.0f;
    v.angle_animator = 1;  // None
    v.oil_load = 0.5f;
    v.oil_blend = 0.5f;
    v.oil_profile = 8;
    scene.dab.mask_mode = 1;
    // The scene's layer starts transparent: the paint may cover it.
    scene.dab.write_layer_transparency = 1;
    init_engine_context(&context);
    context.colour = 0x00804020;
    oil.reset(static_cast<CDigitalOilTool*>(new_digital_oil_tool(21, &context)));
    oil->set_planes_drawn(false, true);
    oil->Reset();
  }
  ~OilScene() {
    oil.reset();
    delete context.random;
  }
  static stroke_point Point(float x, float y) {
    stroke_point p;
    p.x = int32_t(x * 65536.0f);
    p.y = int32_t(y * 65536.0f);
    p.pressure = 0x10000;
    return p;
  }
};

// The painted span pixels of the last footprint.
int64_t FootprintPixels(const CFootprint& f) {
  int64_t n = 0;
  for (int32_t i = 0; i < f.row_count; ++i) {
    const CFootprint::Span& s = f.RowSpan(i);
    n += s.last_x >= s.first_x ? s.last_x - s.first_x + 1 : 0;
  }
  return n;
}

void BM_DigitalOilStroke(benchmark::State& state) {
  OilScene s;
  const bool overlap = state.range(0) != 0;
  int64_t points = 0, stamps = 0, pixels = 0;
  for (auto _ : state) {
    CDigitalOilTool& oil = *s.oil;
    oil.Attach(s.scene.target, s.scene.target, nullptr);
    oil.SetCheckOverlapForTests(overlap);
    stroke_point previous = OilScene::Point(1000.0f, 1500.0f);
    oil.PaintSegment(nullptr, &previous, 1, 0, 0);
    for (float x = 1003.0f; x <= 2000.0f; x += 3.0f) {
      const stroke_point p = OilScene::Point(x, 1500.0f);
      const int32_t before = oil.stamp_count();
      oil.PaintSegment(&previous, &p, 0, 0, 0);
      if (oil.stamp_count() != before) pixels += FootprintPixels(oil.footprint());
      previous = p;
      ++points;
    }
    stamps += oil.stamp_count();
    IntRect r{};
    oil.EndStroke(&r);
  }
  state.counters["points/s"] = benchmark::Counter(double(points), benchmark::Counter::kIsRate);
  state.counters["stamps/s"] = benchmark::Counter(double(stamps), benchmark::Counter::kIsRate);
  state.counters["pixels/s"] = benchmark::Counter(double(pixels), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DigitalOilStroke)->Arg(0)->Arg(1)->ArgName("overlap")->Unit(benchmark::kMillisecond);

// One ordinary stamp of the 200-pixel brush, moving 12 pixels each time.
void BM_DigitalOilStamp(benchmark::State& state) {
  OilScene s;
  CDigitalOilTool& oil = *s.oil;
  oil.Attach(s.scene.target, s.scene.target, nullptr);
  stroke_point previous = OilScene::Point(300.0f, 1500.0f);
  oil.PaintSegment(nullptr, &previous, 1, 0, 0);
  for (float x = 303.0f; x <= 330.0f; x += 3.0f) {
    const stroke_point p = OilScene::Point(x, 1500.0f);
    oil.PaintSegment(&previous, &p, 0, 0, 0);
    previous = p;
  }
  const OilPoint start = oil.stamp_position();
  OilPoint c = start;
  int64_t stamps = 0, pixels = 0;
  for (auto _ : state) {
    c.x += 12.0f;
    if (c.x > 3700.0f) {
      // Back to the start of a fresh stroke, untimed.
      state.PauseTiming();
      IntRect end{};
      oil.EndStroke(&end);
      oil.Attach(s.scene.target, s.scene.target, nullptr);
      previous = OilScene::Point(300.0f, 1500.0f);
      oil.PaintSegment(nullptr, &previous, 1, 0, 0);
      for (float x = 303.0f; x <= 330.0f; x += 3.0f) {
        const stroke_point p = OilScene::Point(x, 1500.0f);
        oil.PaintSegment(&previous, &p, 0, 0, 0);
        previous = p;
      }
      c = start;
      c.x += 12.0f;
      state.ResumeTiming();
    }
    IntRect r = empty_brush_rect();
    oil.Stamp(c, &r);
    pixels += FootprintPixels(oil.footprint());
    ++stamps;
  }
  IntRect r{};
  oil.EndStroke(&r);
  state.counters["stamps/s"] = benchmark::Counter(double(stamps), benchmark::Counter::kIsRate);
  state.counters["pixels/s"] = benchmark::Counter(double(pixels), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DigitalOilStamp)->Unit(benchmark::kMicrosecond);

}  // namespace
