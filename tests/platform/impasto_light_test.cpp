// Impasto light factors: every vector form against the scalar reference, bit
// for bit, over random and extreme normals, several lights and reliefs.
#include "platform/impasto_light.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

TEST(ImpastoLight, EveryTargetMatchesTheScalarReference) {
  std::mt19937 rng(3);
  std::vector<uint32_t> normals(517);
  for (uint32_t& n : normals) {
    const uint32_t v = rng();
    // Small slopes most of the time, the 16-bit ends sometimes.
    n = (v & 7) == 0 ? (v & 0x80008000u) | ((v & 1) ? 0x7FFF7FFFu : 0u)
                     : (uint32_t(int16_t(v % 2001) - 1000) & 0xFFFF) |
                           (uint32_t(uint16_t(int16_t((v >> 16) % 2001) - 1000)) << 16);
  }
  normals[0] = 0;
  const Renderer::ImpastoLight lights[] = {
      {1.0, -0.408248290463863, -0.408248290463863, 0.816496580927726},
      {3.7, 0.6, -0.2, 0.7745966692414834},
      {0.25, 0.0, 0.0, 1.0},
  };
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    for (const auto& light : lights) {
      for (int count : {1, 3, 8, 17, 517}) {
        std::vector<double> lit(size_t(count), 0.0), lit_ref(size_t(count), 0.0);
        std::vector<uint8_t> up(size_t(count), 9), up_ref(size_t(count), 9);
        Renderer::impasto_light(light, normals.data(), count, lit.data(), up.data());
        Renderer::impasto_light_scalar(light, normals.data(), count, lit_ref.data(), up_ref.data());
        ASSERT_EQ(up, up_ref) << count;
        for (int i = 0; i < count; ++i) {
          if (!up[size_t(i)]) continue;
          ASSERT_EQ(std::memcmp(&lit[size_t(i)], &lit_ref[size_t(i)], sizeof(double)), 0)
              << "normal " << normals[size_t(i)] << " relief " << light.relief;
        }
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// Whole rows of impasto shading: random depth words (flat runs, repeats of
// the left and upper neighbour, every strength edge) under random colours
// (fully transparent ones too), with and without skipping transparent
// pixels, at lengths that leave every tail of a vector.
TEST(ImpastoLight, ShadedRowsMatchTheScalarReferenceOnEveryTarget) {
  std::mt19937 rng(11);
  constexpr int kLength = 301;
  const uint32_t tops[] = {0, 255, 128, 1};
  std::vector<uint32_t> cur(kLength), prev(kLength), colour(kLength);
  for (int i = 0; i < kLength; ++i) {
    uint32_t h = rng() % 4 == 0 ? 0x080000u : (rng() & 0xFFFFFFu);
    if (i > 0 && rng() % 3 == 0) h = cur[size_t(i - 1)] & 0xFFFFFFu;
    const uint32_t r = rng();
    cur[size_t(i)] = ((r & 4) ? (r >> 24) : tops[r % 4]) << 24 | h;
    prev[size_t(i)] = rng() % 3 == 0 ? cur[size_t(i)] : uint32_t(rng());
    colour[size_t(i)] = tops[rng() % 4] << 24 | (rng() & 0xFFFFFFu);
  }
  const Renderer::ImpastoLight lights[] = {
      {1.0, -0.408248290463863, -0.408248290463863, 0.816496580927726},
      {3.7, 0.6, -0.2, 0.7745966692414834},
      {100.0, 0.7, 0.7, 0.14142135623730953},
  };
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    for (const auto& light : lights) {
      for (bool skip : {false, true}) {
        for (int count : {1, 2, 9, 17, 64, kLength}) {
          std::vector<uint32_t> fast = colour, oracle = colour;
          Renderer::impasto_shade(light, fast.data(), cur.data(), prev.data(), count, skip);
          Renderer::impasto_shade_scalar(light, oracle.data(), cur.data(), prev.data(), count,
                                         skip);
          ASSERT_EQ(fast, oracle) << "count " << count << " skip " << skip << " relief "
                                  << light.relief;
        }
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

}  // namespace
