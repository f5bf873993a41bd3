// Colour sets: redrawing the palette's 256 squares of 32 x 32 pixels with
// variability (one varied sample per pixel, about 262,000 random numbers and
// HLS round trips; target at most 25 ms), posterizing 1024-pixel rows onto a
// 256-colour set, and writing and opening a 256-colour file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/colour/ColorSet.h"
#include "app/colour/ColorSetCommands.h"
#include "app/colour/ColorSetFile.h"
#include "app/colour/ColorSetPalette.h"
#include "rip/Random.h"

namespace {

void make_set(bool varied) {
  reset_color_set_for_tests();
  NewEmptyColorSet();
  for (uint32_t i = 0; i < 256; ++i)
    AddColorSetEntry("Colour " + std::to_string(i), (i * 0x9E3779u) & 0xFFFFFFu, kNoAlternateColour,
                     varied, varied, 0x1000, 0x2000, 0x3000);
  set_color_set_modified(false);
}

void BM_PaletteRedrawWithVariability(benchmark::State& state) {
  make_set(true);
  ResetRandomGenerators();
  std::vector<uint32_t> square(32 * 32);
  for (auto _ : state) {
    for (int32_t i = 0; i < 256; ++i) DrawColorSetCell(i, square.data(), i == 3);
    benchmark::DoNotOptimize(square.data());
  }
}
BENCHMARK(BM_PaletteRedrawWithVariability)->Unit(benchmark::kMillisecond);

void BM_PosterizeRows(benchmark::State& state) {
  make_set(false);
  std::vector<uint32_t> row(1024);
  for (auto _ : state) {
    for (int32_t y = 0; y < 64; ++y) {
      for (size_t x = 0; x < row.size(); ++x)
        row[x] = uint32_t((x * 7 + size_t(y) * 13) * 0x10101u);
      PosterizeCache cache;
      posterize_row(row.data(), int32_t(row.size()), &cache);
    }
    benchmark::DoNotOptimize(row.data());
  }
}
BENCHMARK(BM_PosterizeRows)->Unit(benchmark::kMillisecond);

void BM_WriteAndOpenFile(benchmark::State& state) {
  make_set(true);
  const std::string path =
      (std::filesystem::temp_directory_path() / "bw_bench_color_set.txt").string();
  for (auto _ : state) {
    write_color_set_file(path);
    set_color_set_modified(false);
    OpenColorSetFile(path);
    set_color_set_modified(false);
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_WriteAndOpenFile)->Unit(benchmark::kMillisecond);

}  // namespace
