// The current gradient: rebuilding its table (4097 colours of a
// control-point ramp with HLS segments, under 0.5 ms) and drawing rows of a
// 1024-pixel-wide fill by type (linear at least 1 Gpx/s; circular, radial
// and spiral at least 150 Mpx/s), and every row of a 4000 x 3000 fill (under
// 100 ms).
#include <benchmark/benchmark.h>

#include <vector>

#include "app/materials/GradientRamp.h"
#include "app/materials/GradientRender.h"

namespace {

GradientRamp HlsPoints() {
  GradientRamp ramp;
  ramp.kind = kControlPointRamp;
  ramp.count = 3;
  ramp.points = {RampPoint{0, 0, 0xFF2020, 0}, RampPoint{0, 0x8000, 0x20FF20, 0x8000},
                 RampPoint{0, 0x10000, 0x2020FF, 0x10000}};
  ramp.segments = {RampSegment{0, kBlendHueIncreasing, 0x8000},
                   RampSegment{0, kBlendHueDecreasing, 0x8000}};
  return ramp;
}

void BM_BuildRampTable(benchmark::State& state) {
  set_current_gradient_ramp(HlsPoints());
  for (auto _ : state) {
    gradient_options().ramp_dirty = 1;
    build_gradient_ramp_table();
    benchmark::DoNotOptimize(gradient_ramp_table());
  }
}
BENCHMARK(BM_BuildRampTable)->Unit(benchmark::kMicrosecond);

void BM_RenderRows(benchmark::State& state) {
  GradientRamp ramp = HlsPoints();
  ramp.type = int16_t(state.range(0));
  set_current_gradient_ramp(ramp);
  build_gradient_ramp_table();
  GradientFillRegion region;
  region.bottom = 1024;
  region.right = 1024;
  region.centre_h = region.centre_v = 512;
  setup_gradient_geometry(region);
  std::vector<uint32_t> row(1024);
  int32_t y = 0;
  for (auto _ : state) {
    render_gradient_row(row.data(), 0, y, 1024);
    benchmark::DoNotOptimize(row.data());
    y = (y + 1) & 1023;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 1024);
}
BENCHMARK(BM_RenderRows)->ArgName("type")->DenseRange(0, 3);

void BM_FullFillRows(benchmark::State& state) {
  GradientRamp ramp = HlsPoints();
  ramp.type = int16_t(state.range(0));
  set_current_gradient_ramp(ramp);
  build_gradient_ramp_table();
  GradientFillRegion region;
  region.bottom = 3000;
  region.right = 4000;
  region.centre_h = 2000;
  region.centre_v = 1500;
  setup_gradient_geometry(region);
  std::vector<uint32_t> row(4000);
  for (auto _ : state) {
    for (int32_t y = 0; y < 3000; ++y) {
      render_gradient_row(row.data(), 0, y, 4000);
      benchmark::DoNotOptimize(row.data());
    }
  }
}
BENCHMARK(BM_FullFillRows)->ArgName("type")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
