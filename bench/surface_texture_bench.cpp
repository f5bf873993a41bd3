// Apply Surface Texture over a whole noise canvas (heights from the
// picture's luminance, direct or softened by radius 3), over the 256 x 256
// square of the dialog's preview, and the light set's shading call alone
// with 1 and 8 lights (items are pixels or shaded colours); the passes
// alone: the heights of a row, the box passes of the softening, and the
// 256 x 256 applied-texture swatch. Bounds: the whole run with 1 light
// >= 20 Mpx/s, with 8 lights >= 8 Mpx/s; the height pass >= 200 Mpx/s; each
// box pass (row and column) >= 300 Mpx/s; the preview and the swatch
// < 20 ms each, so that the dialog follows its values at 30 Hz or better.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/effects/image/StylisePasses.h"
#include "app/effects/image/SurfaceTexture.h"
#include "rip/PicDB.h"
#include "rip/Renderer.h"
#include "rip/Tiles.h"

namespace {

canvas* NoiseCanvas(int32_t width, int32_t height) {
  canvas* c = NewPicture(int16_t(height), int16_t(width), "/bench/surface.rif", 0xFF000000u, false);
  if (c == nullptr) return nullptr;
  uint32_t seed = 1;
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (int32_t y = 0; y < height; ++y) {
    for (uint32_t& p : row) p = ((seed = seed * 1664525u + 1013904223u) >> 8);
    WritePictureRow(colour_plane_of(c), y, 0, width, row.data());
  }
  return c;
}

// Lights beyond the first, spread over the upper half of the sphere.
void AddLights(int count) {
  Renderer::CEmap& lights = fximage::surface_light_set();
  for (int i = 1; i < count; ++i) {
    const float direction[3] = {float(i % 3) - 1.0f, float(i % 2), 1.0f};
    const float colour[3] = {1.0f, 0.9f, 0.8f};
    lights.add_light(0.6f, direction, colour, 8);
  }
  lights.compute_map();
}

void BM_SurfaceTexture(benchmark::State& state) {
  const auto width = int32_t(state.range(0)), height = int32_t(state.range(1));
  const int lights = int(state.range(2));
  const bool soft = state.range(3) != 0;
  GetTileManager()->max_tiles = 4000;
  canvas* c = NoiseCanvas(width, height);
  if (c == nullptr) {
    state.SkipWithError("no canvas");
    return;
  }
  AddLights(lights);
  const QDRect r{0, 0, int16_t(height), int16_t(width)};
  for (auto _ : state) {
    const float mean =
        soft ? fximage::apply_surface_texture_softened(c, r, 100, fximage::kSurfaceFromLuminance,
                                                       nullptr, 3 << 16, false, nullptr)
             : fximage::apply_surface_texture_direct(c, r, 100, fximage::kSurfaceFromLuminance,
                                                     nullptr, false, nullptr);
    if (mean == 0.0f) {
      state.SkipWithError("the run failed");
      break;
    }
    benchmark::DoNotOptimize(mean);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * width * height);
  release_picture(c);
  fximage::reset_surface_texture_for_tests();
}
BENCHMARK(BM_SurfaceTexture)
    ->ArgNames({"w", "h", "lights", "soft"})
    ->Args({4000, 3000, 1, 0})
    ->Args({4000, 3000, 8, 0})
    ->Args({4000, 3000, 1, 1})
    ->Args({400, 300, 1, 1})
    ->Args({400, 300, 8, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The dialog's preview: 256 x 256 of a large canvas, softened, the picture
// left alone.
void BM_SurfaceTexturePreview(benchmark::State& state) {
  const auto side = int32_t(state.range(0));
  canvas* c = NoiseCanvas(1600, 1200);
  if (c == nullptr) {
    state.SkipWithError("no canvas");
    return;
  }
  const QDRect square{400, 600, int16_t(400 + side), int16_t(600 + side)};
  fximage::SurfaceRunOptions options;
  fximage::EffectPreview preview;
  options.preview = &preview;
  for (auto _ : state) {
    const float mean = fximage::apply_surface_texture_softened(
        c, square, 100, fximage::kSurfaceFromLuminance, nullptr, 3 << 16, false, nullptr, options);
    benchmark::DoNotOptimize(mean);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
  release_picture(c);
  fximage::reset_surface_texture_for_tests();
}
BENCHMARK(BM_SurfaceTexturePreview)
    ->ArgNames({"side"})
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The light set's shading of one colour by one normal, the shading pass's
// inner call.
void BM_SurfaceShade(benchmark::State& state) {
  AddLights(int(state.range(0)));
  const Renderer::CEmap& lights = fximage::surface_light_set();
  uint8_t record[Renderer::kPhotvecentBytes];
  Renderer::make_photvecent(0.4f, 0.6f, 0.25f, record);
  std::vector<int16_t> normals(4096 * 2);
  uint32_t seed = 7;
  for (int16_t& n : normals) n = int16_t(((seed = seed * 1664525u + 1013904223u) >> 20) - 2048);
  const uint16_t colour[3] = {2000, 1500, 1000};
  uint32_t sum = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < normals.size(); i += 2)
      sum += lights.xrender_shade(&normals[i], record, colour);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(normals.size() / 2));
  fximage::reset_surface_texture_for_tests();
}
BENCHMARK(BM_SurfaceShade)->ArgNames({"lights"})->Arg(1)->Arg(8);

// The height pass: every row's heights from the picture's luminance.
void BM_SurfaceHeightRows(benchmark::State& state) {
  const int32_t width = 4000, height = 3000;
  GetTileManager()->max_tiles = 4000;
  canvas* c = NoiseCanvas(width, height);
  if (c == nullptr) {
    state.SkipWithError("no canvas");
    return;
  }
  std::vector<int16_t> row(static_cast<size_t>(width) + 1);
  for (auto _ : state) {
    for (int32_t y = 0; y < height; ++y)
      if (!fximage::surface_height_row(c, y, 0, width, fximage::kSurfaceFromLuminance, row.data(),
                                       false)) {
        state.SkipWithError("a row could not be read");
        break;
      }
    benchmark::DoNotOptimize(row.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * width * height);
  release_picture(c);
}
BENCHMARK(BM_SurfaceHeightRows)->Unit(benchmark::kMillisecond);

// The softening at 2.0: one box pass of radius 2 along the rows and one
// along the columns; items count each pixel once per pass.
void BM_SurfaceSoftenPasses(benchmark::State& state) {
  const int16_t width = 4000, height = 3000;
  std::vector<int32_t> words(size_t(width) * size_t(height));
  uint32_t seed = 3;
  for (int32_t& w : words) w = int32_t(((seed = seed * 1664525u + 1013904223u) >> 24) * 64);
  const QDRect area{0, 0, height, width};
  const QDRect rect{8, 8, int16_t(height - 8), int16_t(width - 8)};
  for (auto _ : state) {
    fximage::soften_height_words(words.data(), area, rect, 2 << 16, false);
    benchmark::DoNotOptimize(words.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 2 * width * height);
}
BENCHMARK(BM_SurfaceSoftenPasses)->Unit(benchmark::kMillisecond);

// The applied-texture swatch: the current settings over a 256 x 256
// picture, as the swatch renderer asks for it.
void BM_AppliedTextureSwatch(benchmark::State& state) {
  canvas* c = NoiseCanvas(256, 256);
  if (c == nullptr) {
    state.SkipWithError("no canvas");
    return;
  }
  fximage::surface_texture_settings().source = fximage::kSurfaceFromLuminance;
  fximage::surface_texture_settings().softness = 3 << 16;
  for (auto _ : state)
    if (!fximage::apply_surface_texture_to_picture(c)) {
      state.SkipWithError("nothing was shaded");
      break;
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * 256 * 256);
  release_picture(c);
  fximage::reset_surface_texture_for_tests();
}
BENCHMARK(BM_AppliedTextureSwatch)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
