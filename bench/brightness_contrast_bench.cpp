// The classic effects' row kernel: Brightness/Contrast over a whole canvas
// and through a feathered selection (each row mixed with the one before by
// the selection mask). Bounds at 4000 x 3000: 0.4 s whole, 0.6 s with the
// selection.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/view/EditArea.h"
#include "app/effects/classic/BrightnessContrast.h"
#include "app/effects/classic/ToneTables.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

namespace fx = bw::effectsclassic;

void BM_BrightnessContrastRows(benchmark::State& state) {
  const auto width = int32_t(state.range(0)), height = int32_t(state.range(1));
  const bool selection = state.range(2) != 0;
  // Room for the whole canvas in memory, as the application's budget gives
  // a picture of this size.
  GetTileManager()->max_tiles = 2000;
  canvas* c = NewPicture(height, width, "/bench/bc.rif", 0xFF000000u, false);
  if (c == nullptr) {
    state.SkipWithError("no canvas");
    return;
  }
  // Noise, and with the selection a mask ramp: unselected at the left,
  // selected at the right, so every weight occurs.
  std::vector<uint32_t> row(static_cast<size_t>(width));
  uint32_t seed = 1;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const uint32_t m = selection ? uint32_t(255 - x * 255 / width) : 255u;
      row[size_t(x)] = (m << 24) | (seed >> 8);
    }
    WritePictureRow(colour_plane_of(c), y, 0, width, row.data());
  }
  if (selection) {
    c->selection_active = 1;
    c->has_marquee = 1;
    c->marquee_rect = QDRect{0, 0, int16_t(height), int16_t(width)};
  }
  static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
  set_view_transform(&c->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
  EditArea view;
  view.document = c;
  view.visible = QDRect{0, 0, int16_t(height), int16_t(width)};
  c->edit_area = &view;
  set_current_picture(c);
  fx::compute_brightness_contrast_table(fx::kBrightnessContrastLimit / 2, 20000,
                                        fx::tone_curve_table());
  fx::copy_tone_curve_to_display_tables();
  for (auto _ : state) {
    const Status done = fx::brightness_contrast_kernel(0);
    if (!done.ok()) {
      state.SkipWithError("the kernel failed");
      break;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * width * height);
  fx::reset_tone_tables();
  set_current_picture(nullptr);
  c->edit_area = nullptr;
  release_picture(c);
}
BENCHMARK(BM_BrightnessContrastRows)
    ->ArgNames({"w", "h", "selection"})
    ->Args({4000, 3000, 0})
    ->Args({4000, 3000, 1})
    ->Args({400, 300, 0})
    ->Args({400, 300, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
