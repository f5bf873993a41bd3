// The running-sum box passes and the elliptical-kernel focus engine.
//
// Bounds: the mask's soften kernel and Super Soften over a 4000 x 3000
// picture each take at most 1.5 s at radius 3 and at radius 50, and
// t(50) / t(3) <= 1.5 (the running sums make the cost independent of the
// radius; the column passes cross every tile row). The focus engine over a
// 2000 x 2000 colour picture grows with the kernel's height, not its area:
// t(50) / t(5) <= 12, and radius 10 takes at most 1 s; motion blur at
// radius 100 is measured beside them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/SoftenKernel.h"
#include "app/effects/classic/SuperSoften.h"
#include "app/effects/dialogs/FocusFilter.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

canvas* noise_canvas(int32_t width, int32_t height) {
  GetTileManager()->max_tiles = 2000;
  canvas* c = NewPicture(height, width, "/bench/soften.rif", 0xFF000000u, false);
  if (c == nullptr) return nullptr;
  std::vector<uint32_t> row(static_cast<size_t>(width));
  uint32_t seed = 1;
  for (int32_t y = 0; y < height; ++y) {
    for (uint32_t& p : row) p = (seed = seed * 1664525u + 1013904223u);
    WritePictureRow(colour_plane_of(c), y, 0, width, row.data());
  }
  return c;
}

// args: width, height, radius, 0 the mask / 1 Super Soften.
void BM_BoxSoften(benchmark::State& state) {
  const auto width = int32_t(state.range(0)), height = int32_t(state.range(1));
  const auto radius = int32_t(state.range(2)) * 65536;
  const bool colour = state.range(3) != 0;
  canvas* c = noise_canvas(width, height);
  if (c == nullptr) {
    state.SkipWithError("no canvas");
    return;
  }
  set_current_picture(c);
  for (auto _ : state) {
    QDRect r{0, 0, int16_t(height), int16_t(width)};
    const Status done = colour ? bw::effectsclassic::super_soften_rect(&r, radius, false, c)
                               : soften_rect(&r, radius, c, false, false);
    if (!done.ok()) {
      state.SkipWithError("the passes failed");
      break;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * width * height);
  set_current_picture(nullptr);
  release_picture(c);
}
BENCHMARK(BM_BoxSoften)
    ->ArgNames({"w", "h", "r", "colour"})
    ->Args({400, 300, 3, 0})
    ->Args({400, 300, 50, 0})
    ->Args({400, 300, 3, 1})
    ->Args({4000, 3000, 3, 0})
    ->Args({4000, 3000, 50, 0})
    ->Args({4000, 3000, 3, 1})
    ->Args({4000, 3000, 50, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// args: side, radius, mode.
void BM_FocusFilter(benchmark::State& state) {
  const auto side = int32_t(state.range(0));
  const auto radius = float(state.range(1));
  const auto mode = int16_t(state.range(2));
  canvas* c = noise_canvas(side, side);
  if (c == nullptr) {
    state.SkipWithError("no canvas");
    return;
  }
  set_current_picture(c);
  const bool motion = mode == bw::effectsdialogs::kFocusMotionBlur;
  for (auto _ : state) {
    const Status done = bw::effectsdialogs::run_focus_filter(
        mode, c, QDRect{0, 0, int16_t(side), int16_t(side)}, radius, motion ? 0.5f : 1.0f,
        motion ? 0.1f : 1.0f, false);
    if (!done.ok()) {
      state.SkipWithError("the filter failed");
      break;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
  set_current_picture(nullptr);
  release_picture(c);
}
BENCHMARK(BM_FocusFilter)
    ->ArgNames({"side", "r", "mode"})
    ->Args({200, 5, 0})
    ->Args({200, 10, 2})
    ->Args({2000, 5, 0})
    ->Args({2000, 10, 0})
    ->Args({2000, 50, 0})
    ->Args({2000, 100, 3})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
