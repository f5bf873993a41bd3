// Make Paper: a screen grain of about a million pixels (P = 1,025 at spacing
// 32 turned by atan(8 / 31); bound 150 ms), and a tile past what a paper
// library can hold (P = 9,997), refused before any of its memory is asked
// for or any work done.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "app/materials/MakePaper.h"
#include "rip/Tiles.h"

namespace {

void BM_MakePaperMegapixel(benchmark::State& state) {
  const auto spacing = float(std::sqrt(1025.0));
  const auto angle = float(std::atan2(8.0, 31.0));
  for (auto _ : state) {
    screen_request request{1, angle, spacing};
    const std::vector<uint8_t> grain = synthesize_screen_grain(&request, spot_function(1));
    if (grain.size() != 22 + size_t(1025) * 1025) {
      state.SkipWithError("no grain");
      break;
    }
    benchmark::DoNotOptimize(grain.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 1025 * 1025);
}
BENCHMARK(BM_MakePaperMegapixel)->Unit(benchmark::kMillisecond);

void BM_MakePaperTooLargeIsRefusedFirst(benchmark::State& state) {
  const auto spacing = float(std::sqrt(9997.0));
  const auto angle = float(std::atan2(14.0, 99.0));
  for (auto _ : state) {
    float a = angle;
    const Result<std::vector<uint8_t>> grain = make_paper_grain(1, spacing, &a);
    if (grain.ok()) {
      state.SkipWithError("a tile past the library's limit was made");
      break;
    }
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_MakePaperTooLargeIsRefusedFirst)->Unit(benchmark::kMicrosecond);

}  // namespace
