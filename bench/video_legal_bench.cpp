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

namespace {

namespace vl = bw::effectsdialogs;

std::vector<uint32_t> noise_row(int32_t width, uint32_t* seed) {
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (uint32_t& p : row) p = ((*seed = *seed * 1664525u + 1013904223u) >> 8);
  return row;
}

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
  GetTileManager()->max_tiles = 2000;
  canvas* c = NewPicture(height, width, "/bench/video_legal.rif", 0xFF000000u, false);
  if (c == nullptr) {
    state.SkipWithError("no canvas");
    return;
  }
  uint32_t seed = 1;
  for (int32_t y = 0; y < height; ++y)
    WritePictureRow(colour_plane_of(c), y, 0, width, noise_row(width, &seed).data());
  static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
  set_view_transform(&c->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
  EditArea view;
  view.document = c;
  view.visible = QDRect{0, 0, int16_t(height), int16_t(width)};
  c->edit_area = &view;
  set_current_picture(c);
  fximage::video_legal_system() = vl::kVideoLegalNtsc;
  for (auto _ : state) {
    if (!fximage::run_video_legal(true).ok()) {
      state.SkipWithError("the command failed");
      break;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * width * height);
  fximage::reset_video_legal_colors_for_tests();
  set_current_picture(nullptr);
  c->edit_area = nullptr;
  release_picture(c);
}
BENCHMARK(BM_VideoLegalCanvas)
    ->ArgNames({"w", "h"})
    ->Args({4000, 3000})
    ->Args({400, 300})
    ->Unit(benchmark::kMillisecond);

}  // namespace
