// Apply Surface Texture over a whole noise canvas (heights from the
// picture's luminance, direct or softened by radius 3), over the 256 x 256
// square of the dialog's preview, and the light set's shading call alone
// with 1 and 8 lights (items are pixels or shaded colours). Bounds: the
// whole run with 1 light >= 20 Mpx/s, with 8 lights >= 8 Mpx/s; the preview
// < 20 ms, so that the dialog follows its values at 30 Hz or better.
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

}  // namespace
