// The surface effects over a whole canvas through the effect frame: Quick
// Warp (a copy of the rows, then one bilinear sample per pixel) and Express
// Texture. Bound at 4000 x 3000: Quick Warp 2 s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/dialogs/ApplyLighting.h"
#include "app/effects/dialogs/ApplyMarbling.h"
#include "app/effects/dialogs/ExpressTexture.h"
#include "app/effects/dialogs/QuickWarp.h"
#include "app/effects/image/DistortLayer.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

namespace fxd = bw::effectsdialogs;

// A current noise canvas in an edit area for the run of one benchmark.
class NoiseCanvas {
 public:
  NoiseCanvas(int32_t width, int32_t height) {
    GetTileManager()->max_tiles = 4000;
    canvas_ = NewPicture(height, width, "/bench/surface.rif", 0xFF000000u, false);
    if (canvas_ == nullptr) return;
    uint32_t seed = 1;
    std::vector<uint32_t> row(static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
      for (uint32_t& p : row) p = ((seed = seed * 1664525u + 1013904223u) >> 8);
      WritePictureRow(colour_plane_of(canvas_), y, 0, width, row.data());
    }
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&canvas_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = canvas_;
    view_.visible = QDRect{0, 0, int16_t(height), int16_t(width)};
    canvas_->edit_area = &view_;
    set_current_picture(canvas_);
  }
  ~NoiseCanvas() {
    if (canvas_ == nullptr) return;
    set_current_picture(nullptr);
    canvas_->edit_area = nullptr;
    release_picture(canvas_);
  }
  NoiseCanvas(const NoiseCanvas&) = delete;
  NoiseCanvas& operator=(const NoiseCanvas&) = delete;
  bool ok() const { return canvas_ != nullptr; }

 private:
  canvas* canvas_ = nullptr;
  EditArea view_;
};

void BM_QuickWarp(benchmark::State& state) {
  NoiseCanvas c(int32_t(state.range(0)), int32_t(state.range(1)));
  if (!c.ok()) {
    state.SkipWithError("no canvas");
    return;
  }
  fxd::quick_warp_values() = {int16_t(state.range(2)), 0.3, 0.7};
  for (auto _ : state) {
    if (!fxd::do_quick_warp(true).ok()) {
      state.SkipWithError("the warp failed");
      break;
    }
    state.PauseTiming();
    undo_command(true);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0) * state.range(1));
  fxd::reset_quick_warp_for_tests();
}
BENCHMARK(BM_QuickWarp)
    ->ArgNames({"w", "h", "type"})
    ->Args({4000, 3000, fxd::kWarpSwirl})
    ->Args({4000, 3000, fxd::kWarpRipple})
    ->Args({400, 300, fxd::kWarpSphere})
    ->Unit(benchmark::kMillisecond);

void BM_ExpressTexture(benchmark::State& state) {
  NoiseCanvas c(int32_t(state.range(0)), int32_t(state.range(1)));
  if (!c.ok()) {
    state.SkipWithError("no canvas");
    return;
  }
  fxd::express_texture_values() = {2, 0.5, 0.3, 2.0};
  for (auto _ : state) {
    if (!fxd::do_express_texture(true).ok()) {
      state.SkipWithError("the effect failed");
      break;
    }
    state.PauseTiming();
    undo_command(true);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0) * state.range(1));
  fxd::reset_express_texture_for_tests();
}
BENCHMARK(BM_ExpressTexture)
    ->ArgNames({"w", "h"})
    ->Args({4000, 3000})
    ->Args({400, 300})
    ->Unit(benchmark::kMillisecond);

void BM_ApplyLighting(benchmark::State& state) {
  NoiseCanvas c(int32_t(state.range(0)), int32_t(state.range(1)));
  if (!c.ok()) {
    state.SkipWithError("no canvas");
    return;
  }
  std::vector<fxd::LightSource> lights;
  for (int k = 0; k < state.range(2); ++k) {
    fxd::LightSource l;
    l.x = 0.1f * float(k);
    l.y = 0.5f;
    l.vx = 0.6f;
    l.vy = 0.0f;
    l.vz = 0.8f;
    lights.push_back(l);
  }
  for (auto _ : state) {
    fxd::lighting_state().lights = lights;
    if (!fxd::do_apply_lighting().ok()) {
      state.SkipWithError("the lighting failed");
      break;
    }
    state.PauseTiming();
    undo_command(true);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0) * state.range(1));
  fxd::reset_lighting_for_tests();
}
BENCHMARK(BM_ApplyLighting)
    ->ArgNames({"w", "h", "lights"})
    ->Args({4000, 3000, 10})
    ->Args({400, 300, 10})
    ->Unit(benchmark::kMillisecond);

// The dialog's redraw while a handle is dragged: the whole preview (its
// largest picture, 284 x 220) lit again by ten lights.
void BM_LightingPreviewRedraw(benchmark::State& state) {
  constexpr int32_t kWidth = 284, kHeight = 220;
  fxd::LightingState lit;
  for (int k = 0; k < 10; ++k) {
    fxd::LightSource l;
    l.x = 0.1f * float(k);
    l.vx = 0.6f;
    l.vz = 0.8f;
    lit.lights.push_back(l);
  }
  std::vector<uint32_t> source(size_t(kWidth) * kHeight, 0xFF808080u), pixels;
  for (auto _ : state) {
    pixels = source;
    for (int32_t y = 0; y < kHeight; ++y)
      fxd::light_pixel_row(lit, 0, 0, kWidth, kHeight, y, 0, pixels.data() + size_t(y) * kWidth,
                           kWidth);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_LightingPreviewRedraw)->Unit(benchmark::kMillisecond);

void BM_ApplyMarbling(benchmark::State& state) {
  NoiseCanvas c(int32_t(state.range(0)), int32_t(state.range(0)));
  if (!c.ok()) {
    state.SkipWithError("no canvas");
    return;
  }
  fxd::MarblingRecipe recipe;
  recipe.quality = int16_t(state.range(1));
  for (int k = 0; k < 3; ++k) {
    fxd::MarblingStep s;
    s.horizontal = k != 1;
    s.pull = k == 2 ? -2.0f : 1.5f;
    s.waviness = 0.5f + float(k);
    s.spacing = 0.1f;
    recipe.steps.push_back(s);
  }
  for (auto _ : state) {
    if (!fxd::do_apply_marbling(recipe).ok()) {
      state.SkipWithError("the marbling failed");
      break;
    }
    state.PauseTiming();
    undo_command(true);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0) * state.range(0));
}
BENCHMARK(BM_ApplyMarbling)
    ->ArgNames({"w", "quality"})
    ->Args({2000, 2})
    ->Args({2000, 4})
    ->Args({400, 2})
    ->Args({400, 4})
    ->Unit(benchmark::kMillisecond);

void BM_Distort(benchmark::State& state) {
  const auto side = int32_t(state.range(0));
  NoiseCanvas c(side + 200, side + 200);
  canvas* doc = get_current_picture();
  if (!c.ok() || doc == nullptr) {
    state.SkipWithError("no canvas");
    return;
  }
  const QDRect bounds{100, 100, int16_t(100 + side), int16_t(100 + side)};
  layer* l = new_layer_for_rect(doc, bounds, kTransparentFill);
  if (l == nullptr) {
    state.SkipWithError("no layer");
    return;
  }
  l->bounds = bounds;
  append_child(doc, l);
  doc->current_floater = l;
  fximage::DistortQuad q;
  const double s = side;
  const double corners[8] = {100 + 0.1 * s, 100,     100 + s, 100 + 0.05 * s,
                             100 + 0.9 * s, 100 + s, 100,     100 + 0.8 * s};
  std::copy(corners, corners + 8, q.corners);
  for (auto _ : state) {
    if (!fximage::distort_current_layer(q, state.range(1) != 0).ok()) {
      state.SkipWithError("the distortion failed");
      break;
    }
    state.PauseTiming();
    undo_command(true);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}
BENCHMARK(BM_Distort)
    ->ArgNames({"w", "over"})
    ->Args({2000, 1})
    ->Args({400, 1})
    ->Args({400, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
