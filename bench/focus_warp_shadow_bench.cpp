// Camera Motion Blur, Image Warp and the drop shadow's blur over whole
// pictures. Targets: a straight 50-point motion path on 12 Mpx under 5 s
// (one bilinear 12-bit sample per point and pixel, at least 150 M samples/s);
// 10 warp fields on 12 Mpx at least 40 Mpx/s; one new field moving the
// warp dialog's 256 x 256 preview grid under 3 ms; the elliptical shadow
// blur at radius 10, thinness 0.45 on a 2000 x 2000 layer under 0.4 s;
// Custom Tile's bricks on 12 Mpx with 2 smoothing passes of radius 2 under
// 1.5 s, and its tile fills alone (no smoothing), which dominate.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/image/CameraMotionBlur.h"
#include "app/effects/image/CustomTile.h"
#include "app/effects/image/DropShadow.h"
#include "app/effects/image/ImageWarp.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

std::vector<uint32_t> noise_row(int32_t width, uint32_t* seed, uint32_t mask) {
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (uint32_t& p : row) p = ((*seed = *seed * 1664525u + 1013904223u) >> 8) & mask;
  return row;
}

// A noise canvas, current in a view of its own, for the effects' runs.
struct Document {
  canvas* c = nullptr;
  EditArea view;
  Document(int32_t width, int32_t height) {
    GetTileManager()->max_tiles = 4000;
    c = NewPicture(height, width, "/bench/fx.rif", 0xFF000000u, false);
    if (c == nullptr) return;
    uint32_t seed = 1;
    for (int32_t y = 0; y < height; ++y)
      WritePictureRow(colour_plane_of(c), y, 0, width, noise_row(width, &seed, 0xFFFFFF).data());
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&c->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view.document = c;
    view.visible = QDRect{0, 0, int16_t(height), int16_t(width)};
    c->edit_area = &view;
    set_current_picture(c);
  }
  ~Document() {
    if (c == nullptr) return;
    set_current_picture(nullptr);
    c->edit_area = nullptr;
    release_picture(c);
  }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
};

void BM_PathBlur(benchmark::State& state) {
  const auto width = int32_t(state.range(0)), height = int32_t(state.range(1));
  const auto points = int32_t(state.range(2));
  Document d(width, height);
  if (d.c == nullptr) {
    state.SkipWithError("no canvas");
    return;
  }
  fximage::PathBlurSettings& s = fximage::path_blur_settings();
  s.path.clear();
  // A straight path at about 30 degrees, a pixel apart.
  for (int32_t i = 0; i < points; ++i) s.path.push_back({i * 56756, i * 32768});
  s.bias = 0.5;
  for (auto _ : state) {
    if (!fximage::run_path_blur(false).ok()) {
      state.SkipWithError("the blur failed");
      break;
    }
    undo_command(true);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * width * height * points);
  fximage::reset_camera_motion_blur_for_tests();
}
BENCHMARK(BM_PathBlur)
    ->ArgNames({"w", "h", "points"})
    ->Args({4000, 3000, 50})
    ->Args({256, 192, 50})
    ->Unit(benchmark::kMillisecond);

void BM_ImageWarp(benchmark::State& state) {
  const auto width = int32_t(state.range(0)), height = int32_t(state.range(1));
  Document d(width, height);
  if (d.c == nullptr) {
    state.SkipWithError("no canvas");
    return;
  }
  for (auto _ : state) {
    std::vector<fximage::WarpField>& fields = fximage::image_warp_settings().fields;
    fields.clear();
    for (int i = 0; i < 10; ++i) {
      using fximage::warp_to_fixed;
      fields.push_back(fximage::new_warp_field(int16_t(i % 3), warp_to_fixed(0.1 + 0.08 * i),
                                               warp_to_fixed(0.3 + 0.04 * i), warp_to_fixed(0.02),
                                               warp_to_fixed(-0.01), warp_to_fixed(0.25)));
    }
    if (!fximage::run_image_warp(false).ok()) {
      state.SkipWithError("the warp failed");
      break;
    }
    undo_command(true);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * width * height);
  fximage::reset_image_warp_for_tests();
}
BENCHMARK(BM_ImageWarp)
    ->ArgNames({"w", "h"})
    ->Args({4000, 3000})
    ->Args({256, 192})
    ->Unit(benchmark::kMillisecond);

void BM_WarpPreviewGrid(benchmark::State& state) {
  const auto side = int32_t(state.range(0));
  const fximage::WarpFrame frame = fximage::warp_frame(side, side);
  std::vector<float> grid = fximage::warp_preview_grid(frame, {}, side, side);
  using fximage::warp_to_fixed;
  const fximage::WarpField field =
      fximage::new_warp_field(1, warp_to_fixed(0.5), warp_to_fixed(0.5), warp_to_fixed(0.02),
                              warp_to_fixed(-0.01), warp_to_fixed(0.25));
  for (auto _ : state) {
    fximage::warp_grid_apply_field(&grid, field);
    benchmark::DoNotOptimize(grid.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}
BENCHMARK(BM_WarpPreviewGrid)->ArgNames({"side"})->Arg(256)->Unit(benchmark::kMicrosecond);

// The command on the whole canvas (passes 2) or the engine's tile fills on
// the same pixels without the smoothing (passes 0).
void BM_CustomTileBricks(benchmark::State& state) {
  const auto width = int32_t(state.range(0)), height = int32_t(state.range(1));
  const auto passes = int32_t(state.range(2));
  Document d(width, height);
  if (d.c == nullptr) {
    state.SkipWithError("no canvas");
    return;
  }
  fximage::CustomTileSettings& s = fximage::custom_tile_settings();
  s = fximage::CustomTileSettings{};
  s.blur_passes = passes << 16;
  s.blur_radius = 2 << 16;
  for (auto _ : state) {
    if (!fximage::run_custom_tile(false).ok()) {
      state.SkipWithError("the tiling failed");
      break;
    }
    undo_command(true);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * width * height);
  fximage::reset_custom_tile_for_tests();
}
BENCHMARK(BM_CustomTileBricks)
    ->ArgNames({"w", "h", "passes"})
    ->Args({4000, 3000, 2})
    ->Args({4000, 3000, 0})
    ->Args({256, 192, 2})
    ->Unit(benchmark::kMillisecond);

void BM_ShadowBlur(benchmark::State& state) {
  const auto side = int32_t(state.range(0));
  GetTileManager()->max_tiles = 4000;
  layer* l = new_layer(side, side, 0xFF000000u);
  if (l == nullptr) {
    state.SkipWithError("no layer");
    return;
  }
  // An opaque disc in the middle: flat runs with edges, as a silhouette is.
  std::vector<uint32_t> row(static_cast<size_t>(side));
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      const int64_t dx = x - side / 2, dy = y - side / 2;
      row[size_t(x)] = dx * dx + dy * dy < int64_t(side) * side / 9 ? 0u : 0xFF000000u;
    }
    WritePictureRow(colour_plane_of(l), y, 0, side, row.data());
  }
  for (auto _ : state) {
    if (!fximage::blur_transparency_elliptic(l, QDRect{0, 0, int16_t(side), int16_t(side)}, 10.0f,
                                             2.0f, 0.45f)
             .ok()) {
      state.SkipWithError("the blur failed");
      break;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
  release_cruiser(l);
}
BENCHMARK(BM_ShadowBlur)->ArgNames({"side"})->Arg(2000)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
