// Video Legal Colors: the limiter's row routine over rows in memory, and the
// whole command (replayed, so no dialog) through the effect frame over a
// canvas of noise, which every system darkens somewhere. Target: at least
// 150 Mpx/s (items per second below). The row case limits one row over and
// over, so the processor learns its branches; the canvas case's rows all
// differ, as a picture's do, and is the figure that counts.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/view/EditArea.h"
#include "app/effects/dialogs/VideoLegal.h"
#include "app/effects/image/VideoLegalColors.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"
#include "shown_canvas.h"

namespace {

namespace vl = bw::effectsdialogs;

using bench_canvas::noise_row;

void BM_VideoLegalRow(benchmark::State& state) {
  const auto width = int32_t(state.range(0));
  if (!vl::alloc_video_legal_tables()) {
    state.SkipWithError("no tables");
    return;
  }
  vl::build_video_legal_tables(int16_t(state.range(1)));
  uint32_t seed = 7;
  const std::vector<uint32_t> source = noise_row(width, &seed);
  std::vector<uint32_t> out(source.size());
  for (auto _ : state) {
    vl::limit_video_legal_row(source.data(), out.data(), int16_t(width));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * width);
  vl::free_video_legal_tables();
}
BENCHMARK(BM_VideoLegalRow)->ArgNames({"w", "system"})->Args({4000, 1})->Args({4000, 2});

void BM_VideoLegalCanvas(benchmark::State& state) {
  const auto width = int32_t(state.range(0)), height = int32_t(state.range(1));
  bench_canvas::ShownCanvas shown(width, height, "/bench/video_legal.rif");
  if (shown.get() == nullptr) {
    state.SkipWithError("no canvas");
    return;
  }
  shown.FillWithNoise();
  shown.Show();
  fximage::video_legal_system() = vl::kVideoLegalNtsc;
  for (auto _ : state) {
    if (!fximage::run_video_legal(true).ok()) {
      state.SkipWithError("the command failed");
      break;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * width * height);
  fximage::reset_video_legal_colors_for_tests();
}
BENCHMARK(BM_VideoLegalCanvas)
    ->ArgNames({"w", "h"})
    ->Args({4000, 3000})
    ->Args({400, 300})
    ->Unit(benchmark::kMillisecond);

}  // namespace
