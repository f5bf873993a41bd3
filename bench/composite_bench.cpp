// Throughput of the row compositing kernels: every method row x variant on a
// 4,096-pixel row that stays in cache (12 bytes a pixel: destination read,
// source read, destination write). Items are pixels, so the rate reads as
// pixels per second.
//
// Expectations: the integer kernels are compute-bound with no per-pixel flag
// tests; normal, alpha and multiply should be the fastest. The
// onto_transparent kernels divide per pixel in floating point; in their
// vector form they should stay within 3x the other variants of their row
// (the scalar reference is 20-60x); normal and normal at full opacity, whose
// other variants are nearly memcpy, work four vectors a step without the
// channel limits to stay there. The rows with a vector form
// (rip/CompositeKernelsSimd.h) also run their scalar reference
// ("scalar/..."), and memcpy of the same row is the limit.
#include "rip/CompositeKernels.h"
#include "rip/CompositeMethods.h"
#include "rip/RIPGlobals.h"
#include "rip/Renderer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRow = 4096;

const char* const kRowNames[kCompositeRowCount] = {
    "normal",           "dye_absorption", "hls_color",
    "invert",           "multiply",       "lighter_luminance",
    "lightness_to_hue", "dissolve",       "screen",
    "overlay",          "soft_light",     "hard_light",
    "darken",           "lighten",        "difference",
    "hsv_hue",          "hsv_saturation", "hsv_color",
    "hsv_value",        "dye_blend",      "normal_full_opacity"};

const char* const kVariantNames[kCompositeVariantCount] = {"plain",
                                                           "masked",
                                                           "inverse_masked",
                                                           "onto_transparent",
                                                           "alpha",
                                                           "alpha_masked",
                                                           "alpha_inverse_masked",
                                                           "coverage",
                                                           "coverage_masked",
                                                           "coverage_inverse_masked"};

std::vector<uint32_t> Pixels(uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<uint32_t> v(kRow);
  for (auto& p : v) p = gen();
  return v;
}

void BM_Kernel(benchmark::State& state, CompositeRow row, CompositeVariant variant, bool scalar) {
  SetDyeTables(GetRIPGlobals(), Renderer::getAbsorptionTable(), Renderer::getDensityTable());
  const uint16_t opacity = row == CompositeRow::normal_full_opacity ? 0xFFFF : 0xC000;
  SetCompositeOpacity(GetRIPGlobals(), opacity);
  const CompositeKernel kernel =
      scalar ? CompositeKernelScalar(row, variant) : CompositeKernelFor(row, variant);
  const std::vector<uint32_t> src = Pixels(1);
  const std::vector<uint32_t> base = Pixels(2);
  std::vector<uint32_t> dst = base;
  int64_t rows = 0;
  for (auto _ : state) {
    // onto_transparent converges toward opaque pixels; restart the row now
    // and then so every variant keeps working on mixed inputs.
    if ((rows & 63) == 0) {
      state.PauseTiming();
      dst = base;
      state.ResumeTiming();
    }
    dissolve_seed(0, static_cast<int32_t>(rows));
    kernel(dst.data(), src.data(), static_cast<int16_t>(kRow));
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
    ++rows;
  }
  state.SetItemsProcessed(rows * kRow);
  state.SetBytesProcessed(rows * kRow * 12);
}

const bool kRegistered = [] {
  for (int r = 0; r < kCompositeRowCount; ++r) {
    for (int v = 0; v < kCompositeVariantCount; ++v) {
      const std::string name = std::string("composite/") + kRowNames[r] + "/" + kVariantNames[v];
      benchmark::RegisterBenchmark(name.c_str(), BM_Kernel, CompositeRow(r), CompositeVariant(v),
                                   false);
      // The scalar reference beside each vector form.
      if (CompositeKernelScalar(CompositeRow(r), CompositeVariant(v)) !=
          CompositeKernelFor(CompositeRow(r), CompositeVariant(v))) {
        const std::string scalar = std::string("scalar/") + kRowNames[r] + "/" + kVariantNames[v];
        benchmark::RegisterBenchmark(scalar.c_str(), BM_Kernel, CompositeRow(r),
                                     CompositeVariant(v), true);
      }
    }
  }
  return true;
}();

// The limit: the same row read and written by memcpy (8 bytes a pixel moved;
// bytes are counted as for the kernels, 12 a pixel, so the rates compare).
void BM_MemcpyRow(benchmark::State& state) {
  const std::vector<uint32_t> src = Pixels(1);
  std::vector<uint32_t> dst(kRow);
  int64_t rows = 0;
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), sizeof(uint32_t) * kRow);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
    ++rows;
  }
  state.SetItemsProcessed(rows * kRow);
  state.SetBytesProcessed(rows * kRow * 12);
}
BENCHMARK(BM_MemcpyRow);

}  // namespace
