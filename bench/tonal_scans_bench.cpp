// The tonal effects' scans of the paint target: Equalize's luminance
// histogram and Correct Colors' black and white points, each one pass over
// the canvas rows. Bounds at 1000 x 750: 20 ms each.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/view/EditArea.h"
#include "app/effects/classic/ColorCurves.h"
#include "app/effects/classic/Equalize.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

namespace fx = bw::effectsclassic;

void BM_TonalScan(benchmark::State& state) {
  const auto width = int32_t(state.range(0)), height = int32_t(state.range(1));
  const bool points = state.range(2) != 0;
  GetTileManager()->max_tiles = 2000;
  canvas* c = NewPicture(height, width, "/bench/tonal.rif", 0xFF000000u, false);
  if (c == nullptr) {
    state.SkipWithError("no canvas");
    return;
  }
  std::vector<uint32_t> row(static_cast<size_t>(width));
  uint32_t seed = 1;
  for (int32_t y = 0; y < height; ++y) {
    for (uint32_t& p : row) p = 0xFF000000u | ((seed = seed * 1664525u + 1013904223u) >> 8);
    WritePictureRow(colour_plane_of(c), y, 0, width, row.data());
  }
  static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
  set_view_transform(&c->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
  EditArea view;
  view.document = c;
  view.visible = QDRect{0, 0, int16_t(height), int16_t(width)};
  c->edit_area = &view;
  set_current_picture(c);
  fx::EqualizeHistogram histogram;
  for (auto _ : state) {
    const bool ok = points ? fx::find_black_white_points() : fx::equalize_histogram(&histogram);
    if (!ok) {
      state.SkipWithError("the scan failed");
      break;
    }
    benchmark::DoNotOptimize(histogram.counts[128]);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * width * height);
  set_current_picture(nullptr);
  c->edit_area = nullptr;
  release_picture(c);
}
BENCHMARK(BM_TonalScan)
    ->ArgNames({"w", "h", "points"})
    ->Args({1000, 750, 0})
    ->Args({1000, 750, 1})
    ->Args({400, 300, 0})
    ->Args({400, 300, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
