// Colour matching, which runs on every displayed row of a managed document
// and every tile of a conversion: a matrix-shaper RGB profile to the display
// (at least 100 Mpx/s), the same through a CMYK proofing profile's grids (at
// least 30 Mpx/s), a 12-megapixel layer converted (under 0.3 s) and a
// transform built with the settings it reads (under 5 ms).
#include <benchmark/benchmark.h>

#include <vector>

#include "app/colour/management/CMProfiles.h"
#include "platform/os/colour_profiles.h"
#include "tests/app/colour/management/cm_fixtures.h"

namespace {

namespace bp = bw::platform;

std::vector<uint32_t> Pixels(size_t n) {
  std::vector<uint32_t> pixels(n);
  for (size_t i = 0; i < n; ++i) pixels[i] = uint32_t(i * 2654435761u) | 0xFF000000u;
  return pixels;
}

std::string GammaBytes() {
  std::string bytes;
  bp::ColourProfile::GammaRGB(1.8)->Save(&bytes);
  return bytes;
}

void MatchToDisplay(benchmark::State& state, size_t width, size_t rows) {
  const std::string bytes = GammaBytes();
  cm_fixtures::Profile source;
  cm_fixtures::Transform display;
  if (!source->OpenData(bytes.data(), bytes.size()) || !display->BuildForDisplay(source.p, 0)) {
    state.SkipWithError("no display world");
    return;
  }
  std::vector<uint32_t> pixels = Pixels(width * rows);
  for (auto _ : state) {
    apply_cm_transform_to_pixels(nullptr, display.t, pixels.data(), width * 4, rows);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(width * rows));
}

void BM_MatchRowsToDisplay(benchmark::State& state) {
  MatchToDisplay(state, 1024, 64);
}
BENCHMARK(BM_MatchRowsToDisplay);

void BM_ProofRowsToDisplay(benchmark::State& state) {
  const std::string proof_bytes = cm_fixtures::proof_cmyk_bytes();
  const std::string source_bytes = GammaBytes();
  auto source = bp::ColourProfile::FromMemory(source_bytes.data(), source_bytes.size());
  auto proof = bp::ColourProfile::FromMemory(proof_bytes.data(), proof_bytes.size());
  auto display = bp::ColourProfile::StandardRGB();
  if (source == nullptr || proof == nullptr || display == nullptr) {
    state.SkipWithError("no profiles");
    return;
  }
  auto world =
      bp::ColourTransform::CreateMatching(*source, *display, bp::RenderingIntent::kPerceptual,
                                          proof.get(), bp::RenderingIntent::kRelativeColorimetric);
  if (world == nullptr) {
    state.SkipWithError("no proof world");
    return;
  }
  std::vector<uint32_t> pixels = Pixels(1024 * 64);
  for (auto _ : state) {
    world->Match(pixels.data(), pixels.data(), pixels.size());
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}
BENCHMARK(BM_ProofRowsToDisplay);

void BM_ConvertTwelveMegapixels(benchmark::State& state) {
  MatchToDisplay(state, 4000, 3000);
}
BENCHMARK(BM_ConvertTwelveMegapixels)->Unit(benchmark::kMillisecond);

void BM_BuildDisplayTransform(benchmark::State& state) {
  const std::string bytes = GammaBytes();
  cm_fixtures::Profile source;
  if (!source->OpenData(bytes.data(), bytes.size())) {
    state.SkipWithError("no profile");
    return;
  }
  for (auto _ : state) {
    cm_fixtures::Transform display;
    benchmark::DoNotOptimize(display->BuildForDisplay(source.p, 0));
  }
}
BENCHMARK(BM_BuildDisplayTransform)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
