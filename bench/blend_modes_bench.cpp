// Throughput of the blend-mode row kernels and of the 16-bit row blenders on
// a 4,096-pixel row that stays in cache: destination read and write, source
// read (12 bytes a pixel) plus one coverage byte or value. Items are pixels,
// so the rate reads as pixels per second.
//
// Expectations: the separable modes are a handful of integer operations per
// channel; the two HLS modes and the four HSV modes are dominated by their
// colour conversions (the HLS modes convert their sources and destinations
// in vector lanes and stay within twice the HSV modes' time); dissolve by
// its random draws. At o = 0x10000 the normal mode takes its shortcuts and
// is the fastest.
#include "rip/BlendModes.h"
#include "rip/MaskPaint.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int kRow = 4096;

const char* const kModeNames[kBlendModeCount] = {
    "normal",   "hls_colour", "invert",  "lighter_luminance", "lightness_to_hue", "dissolve",
    "multiply", "screen",     "overlay", "soft_light",        "hard_light",       "darken",
    "lighten",  "difference", "hsv_hue", "hsv_saturation",    "hsv_colour",       "hsv_value"};

template <class T>
std::vector<T> Random(uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<T> v(kRow);
  for (auto& p : v) p = static_cast<T>(gen());
  return v;
}

void BlendMasked(benchmark::State& state) {
  const auto mode = static_cast<int16_t>(state.range(0));
  const auto opacity = static_cast<int32_t>(state.range(1));
  auto dest = Random<uint32_t>(1);
  const auto source = Random<uint32_t>(2);
  const auto mask = Random<uint8_t>(3);
  for (auto _ : state) {
    argb_row_blend_masked(mode, opacity, dest.data(), source.data(), mask.data(), kRow);
    benchmark::DoNotOptimize(dest.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRow);
  state.SetLabel(kModeNames[mode]);
}

void PaintCoverage(benchmark::State& state) {
  const auto mode = static_cast<int16_t>(state.range(0));
  auto dest = Random<uint32_t>(1);
  auto coverage = Random<int32_t>(4);
  for (auto& v : coverage) v &= 0x1FFFF;
  for (auto _ : state) {
    argb_row_paint_coverage(mode, 0x10000, dest.data(), 0x00336699u, coverage.data(), kRow);
    benchmark::DoNotOptimize(dest.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRow);
  state.SetLabel(kModeNames[mode]);
}

void Rgb555BlendMasked(benchmark::State& state) {
  const auto mode = static_cast<int16_t>(state.range(0));
  const auto opacity = static_cast<int32_t>(state.range(1));
  auto dest = Random<uint16_t>(1);
  const auto source = Random<uint16_t>(2);
  const auto mask = Random<uint8_t>(3);
  for (auto _ : state) {
    rgb555_row_blend_masked(mode, opacity, dest.data(), source.data(), mask.data(), kRow);
    benchmark::DoNotOptimize(dest.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRow);
}

void BehindMasked(benchmark::State& state) {
  auto dest = Random<uint32_t>(1);
  const auto source = Random<uint32_t>(2);
  const auto mask = Random<uint8_t>(3);
  for (auto _ : state) {
    argb_row_behind_masked(0x10000, dest.data(), source.data(), mask.data(), kRow);
    benchmark::DoNotOptimize(dest.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRow);
}

void AllModes(benchmark::internal::Benchmark* b) {
  for (int mode = 0; mode < kBlendModeCount; ++mode) {
    b->Args({mode, 0x10000});
    b->Args({mode, 0x8000});
  }
}

}  // namespace

BENCHMARK(BlendMasked)->Apply(AllModes);
BENCHMARK(PaintCoverage)->DenseRange(0, kBlendModeCount - 1);
BENCHMARK(Rgb555BlendMasked)
    ->Args({kRgb555Normal, 0x10000})
    ->Args({kRgb555Normal, 0x8000})
    ->Args({kRgb555Multiply, 0x10000});
BENCHMARK(BehindMasked);
