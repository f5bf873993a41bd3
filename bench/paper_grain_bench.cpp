// The current paper: 240-value grain runs at random points of a 1024 x 1024
// grain, wrap points among them, as the engine reads them per dab (the
// bound is 1.5 G values a second), and installing that grain at scale 1.0
// (under 5 ms) and 1.5 (under 30 ms, the resampling included) as the
// papers palette's sliders rebuild it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/materials/paper/PaperGrain.h"
#include "app/materials/paper/materialspaper_wiring.h"
#include "rip/Tiles.h"

namespace {

constexpr int16_t kSide = 1024;
constexpr int16_t kRun = 240;

const std::vector<uint8_t>& Item() {
  static const std::vector<uint8_t> item = [] {
    std::vector<uint8_t> values(size_t(kSide) * size_t(kSide));
    uint32_t seed = 12345;
    for (uint8_t& v : values) v = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    return make_paper_grain_item(kSide, kSide, values);
  }();
  return item;
}

void Prepare(int32_t scale) {
  register_engine_globals();
  reset_materialspaper_for_tests();
  set_paper_scale(scale);
}

void BM_GrainRows(benchmark::State& state) {
  Prepare(0x10000);
  if (!install_paper_grain(Item().data(), Item().size(), "bench").ok()) {
    state.SkipWithError("install failed");
    return;
  }
  // Points anywhere on the canvas; every fourth run starts close enough to
  // the grain's last column to wrap.
  std::vector<int16_t> rows(4096), columns(4096);
  uint32_t seed = 99;
  for (size_t i = 0; i < rows.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    rows[i] = int16_t((seed >> 8) % 8192) - 4096;
    columns[i] = i % 4 == 0 ? int16_t(kSide - 1 - int16_t((seed >> 20) % kRun))
                            : int16_t(int32_t(seed >> 16) % 8192 - 4096);
  }
  std::vector<uint8_t> out(kRun);
  size_t i = 0;
  for (auto _ : state) {
    get_grain_row(rows[i], columns[i], kRun, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    i = (i + 1) & (rows.size() - 1);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRun);
  reset_materialspaper_for_tests();
}
BENCHMARK(BM_GrainRows);

void BM_InstallGrain(benchmark::State& state) {
  const auto scale = int32_t(state.range(0));
  Prepare(scale);
  for (auto _ : state) {
    if (!install_paper_grain(Item().data(), Item().size(), "bench").ok()) {
      state.SkipWithError("install failed");
      break;
    }
  }
  state.SetLabel(scale == 0x10000 ? "scale 1.0" : "scale 1.5");
  reset_materialspaper_for_tests();
}
BENCHMARK(BM_InstallGrain)->Arg(0x10000)->Arg(0x18000)->Unit(benchmark::kMillisecond);

}  // namespace
