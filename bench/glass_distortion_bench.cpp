// Glass Distortion over a whole noise canvas: the map built from the
// picture's luminance, softened (radius 3) or not, then 1 or 20 samples per
// pixel. Bounds at 4000 x 3000: 1 sample, interpolated, >= 25 Mpx/s; 20
// samples >= 2 Mpx/s (items are pixels).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/effects/image/GlassDistortion.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

void BM_GlassDistortion(benchmark::State& state) {
  const auto width = int32_t(state.range(0)), height = int32_t(state.range(1));
  GetTileManager()->max_tiles = 4000;
  canvas* c = NewPicture(int16_t(height), int16_t(width), "/bench/glass.rif", 0xFF000000u, false);
  if (c == nullptr) {
    state.SkipWithError("no canvas");
    return;
  }
  uint32_t seed = 1;
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (int32_t y = 0; y < height; ++y) {
    for (uint32_t& p : row) p = ((seed = seed * 1664525u + 1013904223u) >> 8);
    WritePictureRow(colour_plane_of(c), y, 0, width, row.data());
  }
  fximage::GlassDistortionSettings s;
  s.source = fximage::kGlassFromLuminance;
  s.nsamples = int16_t(state.range(2));
  s.quality = 2;
  s.soften = state.range(3) != 0 ? 3 << 16 : 0;
  s.map = s.nsamples > 1 ? fximage::kGlassAlongDirection : fximage::kGlassAlongGradient;
  fximage::GlassRun run;
  run.target = c;
  run.rect = QDRect{0, 0, int16_t(height), int16_t(width)};
  for (auto _ : state) {
    float used = 0.0f;
    const bool done = s.soften != 0 ? fximage::glass_distortion_soft(run, s, nullptr, &used)
                                    : fximage::glass_distortion_plain(run, s, nullptr, &used);
    if (!done) {
      state.SkipWithError("the distortion failed");
      break;
    }
    benchmark::DoNotOptimize(used);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * width * height);
  release_picture(c);
  fximage::reset_glass_distortion_for_tests();
}
BENCHMARK(BM_GlassDistortion)
    ->ArgNames({"w", "h", "samples", "soft"})
    ->Args({4000, 3000, 1, 0})
    ->Args({4000, 3000, 1, 1})
    ->Args({4000, 3000, 20, 0})
    ->Args({400, 300, 1, 1})
    ->Args({400, 300, 20, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
