// The colour-model effects' kernels, one HLS record conversion each way per
// pixel: Adjust Colors through the effect frame over a whole canvas, and the
// selected-colour shift and Color Select's mask bytes over rows in memory.
// Bounds at 4000 x 3000: 1.5 s each; a dialog's preview (200 x 200) 30 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/view/EditArea.h"
#include "app/effects/classic/AdjustColors.h"
#include "app/effects/classic/ColorSelect.h"
#include "app/effects/classic/HlsShift.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"
#include "shown_canvas.h"

namespace {

namespace fx = bw::effectsclassic;

using bench_canvas::noise_row;

void BM_AdjustColorsCanvas(benchmark::State& state) {
  const auto width = int32_t(state.range(0)), height = int32_t(state.range(1));
  bench_canvas::ShownCanvas shown(width, height, "/bench/hls.rif");
  if (shown.get() == nullptr) {
    state.SkipWithError("no canvas");
    return;
  }
  shown.FillWithNoise();
  shown.Show();
  fx::adjust_colors_values().using_choice = int16_t(state.range(2));
  for (auto _ : state) {
    // Shifts that move every record, so no pixel takes the short way.
    if (!fx::adjust_colors_with(0.125, 0.25, -0.25, false).ok()) {
      state.SkipWithError("the kernel failed");
      break;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * width * height);
  fx::reset_adjust_colors_for_tests();
}
BENCHMARK(BM_AdjustColorsCanvas)
    ->ArgNames({"w", "h", "using"})
    ->Args({4000, 3000, 1})
    ->Args({4000, 3000, 3})
    ->Args({400, 300, 1})
    ->Args({400, 300, 3})
    ->Unit(benchmark::kMillisecond);

// The selected-colour shift (the preview's work too at 200 x 200).
void BM_SelectedColoursRows(benchmark::State& state) {
  const auto width = int32_t(state.range(0)), height = int32_t(state.range(1));
  auto shift = std::make_unique<fx::HlsShift>();
  fx::build_hls_shift(shift.get(), 16384, 32768, -16384);
  auto members = std::make_unique<fx::MembershipTables>();
  fx::build_membership_tables(members.get(), 0x3366CC,
                              fx::ColourRange{65536, 32768, 65536, 32768, 65536, 32768});
  fx::HlsShiftRun run;
  run.shift = shift.get();
  run.members = members.get();
  uint32_t seed = 3;
  const std::vector<uint32_t> source = noise_row(width, &seed);
  std::vector<uint32_t> row;
  for (auto _ : state) {
    for (int32_t y = 0; y < height; ++y) {
      row = source;
      fx::shift_pixel_row(run, int16_t(y), 0, row.data(), width);
      benchmark::DoNotOptimize(row.data());
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * width * height);
}
BENCHMARK(BM_SelectedColoursRows)
    ->ArgNames({"w", "h"})
    ->Args({4000, 3000})
    ->Args({200, 200})
    ->Unit(benchmark::kMillisecond);

void BM_ColorSelectBytes(benchmark::State& state) {
  const auto width = int32_t(state.range(0)), height = int32_t(state.range(1));
  auto members = std::make_unique<fx::MembershipTables>();
  fx::build_membership_tables(members.get(), 0x3366CC,
                              fx::ColourRange{13107, 65536, 65536, 65536, 65536, 65536});
  uint32_t seed = 5;
  const std::vector<uint32_t> source = noise_row(width, &seed);
  std::vector<uint8_t> bytes(static_cast<size_t>(width), 0);
  for (auto _ : state) {
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x)
        bytes[size_t(x)] = fx::color_select_byte(*members, source[size_t(x)], false, false);
      benchmark::DoNotOptimize(bytes.data());
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * width * height);
}
BENCHMARK(BM_ColorSelectBytes)
    ->ArgNames({"w", "h"})
    ->Args({4000, 3000})
    ->Args({200, 200})
    ->Unit(benchmark::kMillisecond);

}  // namespace
