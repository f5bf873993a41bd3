// The float-plane blur and the serigraphy affinity on 12-megapixel planes,
// the float blur over a 256 x 256 dialog preview, and woodcut's palette
// mapping. The blur costs n + 1 column-and-row passes for a radius between
// 2^n and 2^(n+1), so radius 12 is four. Targets: the float blur at radius
// 12 under 1 s, the 256 x 256 preview under 10 ms, the L*a*b* affinity (one
// double precision cube root per channel) at least 20 Mpx/s, and
// map_row_to_palette at 256 colours at least 15 Mpx/s on photographic rows
// (every pixel a cache miss) and 200 Mpx/s on flat ones (cache hits), and
// the anti-aliased threshold of a float plane at least 100 Mpx/s.
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/effects/image/ColorAffinity.h"
#include "app/effects/image/FloatFilters.h"
#include "app/effects/image/PictureRects.h"
#include "app/effects/image/Woodcut.h"
#include "rip/PicDB.h"
#include "rip/TilePictureRef.h"
#include "rip/Tiles.h"

namespace {

bool started() {
  // The tile store's budget, as start-up sets it.
  static const bool ok = StartRasterLibrary();
  return ok;
}

void fill_floats(TilePicture* p, int32_t rows, int32_t cols, uint32_t seed) {
  std::vector<uint32_t> row(static_cast<size_t>(cols));
  for (int32_t y = 0; y < rows; ++y) {
    for (auto& w : row) {
      seed = seed * 1664525u + 1013904223u;
      w = std::bit_cast<uint32_t>(float(seed >> 8) / float(1u << 24));
    }
    WritePictureRow(p, y, 0, cols, row.data());
  }
}

void BM_FloatPyramidBlur(benchmark::State& state) {
  if (!started()) {
    state.SkipWithError("no tile store");
    return;
  }
  const auto cols = int16_t(state.range(0)), rows = int16_t(state.range(1));
  const auto radius = float(state.range(2));
  TilePictureRef plane, scratch;
  plane.Create(nullptr, cols, rows, int32_t(0xFF000000u), kPixelARGB, 0, 0.0, 0.0);
  scratch.Create(nullptr, cols, rows, int32_t(0xFF000000u), kPixelARGB, 0, 0.0, 0.0);
  fill_floats(plane.GetPicture(), rows, cols, 3);
  fximage::FloatFilterState filter;
  for (auto _ : state) {
    fximage::float_pyramid_blur(&filter, plane.GetPicture(), scratch.GetPicture(),
                                QDRect{0, 0, rows, cols}, radius, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * cols * rows);
}
BENCHMARK(BM_FloatPyramidBlur)
    ->Args({4000, 3000, 12})
    ->Args({256, 256, 12})
    ->Unit(benchmark::kMillisecond);

// A picture's soft tones: a slow wave across the plane, so most cells lie
// wholly on one side of the cut and the edges between them are lines.
void fill_smooth(TilePicture* p, int32_t rows, int32_t cols) {
  std::vector<uint32_t> row(static_cast<size_t>(cols));
  for (int32_t y = 0; y < rows; ++y) {
    for (int32_t x = 0; x < cols; ++x)
      row[size_t(x)] =
          std::bit_cast<uint32_t>(float(0.5 + 0.5 * std::sin(x / 37.0) * std::cos(y / 23.0)));
    WritePictureRow(p, y, 0, cols, row.data());
  }
}

// The threshold works in place, so each pass gets its floats back untimed:
// noise (every cell an edge, the worst case) or soft tones.
void BM_ThresholdFloatRect(benchmark::State& state) {
  if (!started()) {
    state.SkipWithError("no tile store");
    return;
  }
  const auto cols = int16_t(state.range(0)), rows = int16_t(state.range(1));
  TilePictureRef plane;
  plane.Create(nullptr, cols, rows, int32_t(0xFF000000u), kPixelARGB, 0, 0.0, 0.0);
  for (auto _ : state) {
    state.PauseTiming();
    if (state.range(2) != 0)
      fill_smooth(plane.GetPicture(), rows, cols);
    else
      fill_floats(plane.GetPicture(), rows, cols, 5);
    state.ResumeTiming();
    fximage::ThresholdFloatRectToGrey(plane, QDRect{0, 0, rows, cols}, 0.5f, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * cols * rows);
}
BENCHMARK(BM_ThresholdFloatRect)
    ->ArgNames({"w", "h", "smooth"})
    ->Args({4000, 3000, 0})
    ->Args({4000, 3000, 1})
    ->Unit(benchmark::kMillisecond);

void BM_ColorAffinityPlane(benchmark::State& state) {
  if (!started()) {
    state.SkipWithError("no tile store");
    return;
  }
  const auto cols = int16_t(state.range(0)), rows = int16_t(state.range(1));
  TilePictureRef picture;
  picture.Create(nullptr, cols, rows, 0, kPixelARGB, 0, 0.0, 0.0);
  std::vector<uint32_t> row(static_cast<size_t>(cols));
  fximage::set_affinity_reference(0x00C04020);
  const fximage::AffinityWeights weights{0.5f, 0.5f, 0.5f, 0.5f};
  for (auto _ : state) {
    // Photographic data: no two neighbours alike, so the row cache never
    // hits.
    state.PauseTiming();
    uint32_t seed = 9;
    for (int32_t y = 0; y < rows; ++y) {
      for (auto& w : row) w = (seed = seed * 1664525u + 1013904223u) & 0x00FFFFFFu;
      WritePictureRow(picture.GetPicture(), y, 0, cols, row.data());
    }
    state.ResumeTiming();
    fximage::color_affinity_plane(picture.GetPicture(), QDRect{0, 0, rows, cols}, weights, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * cols * rows);
}
BENCHMARK(BM_ColorAffinityPlane)
    ->Args({4000, 3000})
    ->Args({256, 256})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// range(0): 1 photographic (random colours), 0 flat (runs of four).
void BM_MapRowToPalette(benchmark::State& state) {
  const bool photographic = state.range(0) != 0;
  constexpr int32_t kWidth = 4000;
  std::vector<uint32_t> match(256), fill(256);
  uint32_t seed = 11;
  for (size_t i = 0; i < 256; ++i) {
    match[i] = (seed = seed * 1664525u + 1013904223u) & 0x00FFFFFFu;
    fill[i] = ~match[i] & 0x00FFFFFFu;
  }
  std::vector<uint32_t> source(kWidth), row(kWidth);
  for (int32_t i = 0; i < kWidth; ++i) {
    seed = seed * 1664525u + 1013904223u;
    source[size_t(i)] = photographic ? seed & 0x00FFFFFFu : match[size_t(i / 1000)];
  }
  // One cache for the whole pass, as the write-back keeps it across rows.
  fximage::PaletteCache cache;
  for (auto _ : state) {
    row = source;
    fximage::map_row_to_palette(row.data(), kWidth, match.data(), fill.data(), 256, &cache);
    benchmark::DoNotOptimize(row.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kWidth);
}
BENCHMARK(BM_MapRowToPalette)->Arg(1)->Arg(0);

}  // namespace
