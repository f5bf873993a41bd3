// The current weave as a fill source: rows of a 1024-pixel-wide fill drawn
// flat (at least 300 Mpx/s) and shaded (at least 150 Mpx/s) through the
// fill protocol, and the drawdown of a 4000 x 3000 fill (under 20 ms).
#include <benchmark/benchmark.h>

#include <vector>

#include "app/materials/Weave.h"

namespace {

std::unique_ptr<WeaveRecord> Weave(int16_t style) {
  std::unique_ptr<WeaveRecord> weave = new_weave();
  weave->style = style;
  // Colours on their own repeats, so the warp's colour changes per end.
  weave->warp.colour_text = "[K 3, R 2, B 5] -> 400";
  weave->weft.colour_text = "[W 4, Y 3] -> 400";
  weave->warp_gap = weave->weft_gap = 2;
  expand_weave(*weave);
  return weave;
}

void BM_FillRows(benchmark::State& state) {
  set_current_weave(Weave(int16_t(state.range(0))));
  weave_fill_begin(0, 0, 1024, 1024);
  std::vector<uint32_t> row(1024);
  int32_t y = 0;
  for (auto _ : state) {
    weave_fill_row(y, 0, 1024, row.data());
    benchmark::DoNotOptimize(row.data());
    y = (y + 1) & 1023;
  }
  weave_fill_end();
  set_current_weave(nullptr);
  state.SetItemsProcessed(int64_t(state.iterations()) * 1024);
}
BENCHMARK(BM_FillRows)->ArgName("style")->DenseRange(kWeaveFlat, kWeaveShaded);

void BM_Drawdown(benchmark::State& state) {
  std::unique_ptr<WeaveRecord> weave = Weave(kWeaveFlat);
  for (auto _ : state) {
    weave->drawdown.clear();
    weave->ends_to_render = 4000;
    weave->picks_to_render = 3000;
    benchmark::DoNotOptimize(build_drawdown(*weave));
  }
}
BENCHMARK(BM_Drawdown)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
