// Impasto light factors: every vector form against the scalar reference, bit
// for bit, over random and extreme normals, several lights and reliefs.
#include "rip/ImpastoLight.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>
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
      // A light almost level with the canvas: the double kernel.
      {1.0, 0.6, 0.7999374975585556, 0.01},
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

// The light factor in float: lit channels that land exactly on a step
// (a lit + 0.5 an integer in exact arithmetic, where float and double may
// round to either side) and a sweep of slopes under every channel value,
// against the scalar form. Slopes of +-192 under the light (-0.6, 0, 0.8)
// make len 1.25 and the factor 1.25 or 0.35, so channels 2, 6, 10 ... and
// 10, 30, 50 ... are ties.
TEST(ImpastoLight, FloatLightGivesTheDoubleBytesAtStepsAndOverASweep) {
  const Renderer::ImpastoLight tie_light{1.0, -0.6, 0.0, 0.8};
  double lit = 0.0;
  ASSERT_TRUE(Renderer::impasto_light_one(tie_light, 192, &lit));
  ASSERT_NEAR(2 * lit + 0.5, 3.0, 1e-12);  // the fixture meets a step
  constexpr int kTieLength = 2 * 256 * 2 + 1;
  std::vector<uint32_t> tie_depth(kTieLength), tie_colour(kTieLength);
  for (int i = 0; i < kTieLength; ++i) {
    // Heights step up and down by 192 / 256 px; strength full, then half.
    const uint32_t strength = i < kTieLength / 2 ? 0xFF000000u : 0x80000000u;
    tie_depth[size_t(i)] = strength | uint32_t(0x080000 + (i % 2) * 192 * 256);
    const uint32_t a = uint32_t(i / 2) & 0xFF;
    tie_colour[size_t(i)] = (a << 16) | (((a + 4) & 0xFF) << 8) | ((a + 8) & 0xFF);
  }
  std::mt19937 rng(5);
  constexpr int kSweep = 1 << 15;
  std::vector<uint32_t> cur(kSweep), prev(kSweep), colour(kSweep);
  for (int i = 0; i < kSweep; ++i) {
    cur[size_t(i)] = 0xFF000000u | (rng() & 0xFFFFFFu);
    // Upper neighbours near the pixel: gentle slopes as well as steep.
    const int32_t dy = int32_t(rng() % 4096) - 2048;
    prev[size_t(i)] = uint32_t(std::clamp<int32_t>(
        int32_t(cur[size_t(i)] & 0xFFFFFF) + dy * (i % 3 ? 1 : 256), 0, 0xFFFFFF));
    colour[size_t(i)] = uint32_t(i & 0xFF) * 0x010101u ^ (rng() & 0x7F7F7Fu);
  }
  const Renderer::ImpastoLight lights[] = {
      tie_light,
      {1.0, -0.408248290463863, -0.408248290463863, 0.816496580927726},
      {2.5, 0.3, -0.5, 0.8124038404635961},
  };
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    {
      std::vector<uint32_t> fast = tie_colour, oracle = tie_colour;
      Renderer::impasto_shade(tie_light, fast.data(), tie_depth.data(), tie_depth.data(),
                              kTieLength, false);
      Renderer::impasto_shade_scalar(tie_light, oracle.data(), tie_depth.data(), tie_depth.data(),
                                     kTieLength, false);
      ASSERT_EQ(fast, oracle);
    }
    for (const auto& light : lights) {
      std::vector<uint32_t> fast = colour, oracle = colour;
      Renderer::impasto_shade(light, fast.data(), cur.data(), prev.data(), kSweep, false);
      Renderer::impasto_shade_scalar(light, oracle.data(), cur.data(), prev.data(), kSweep, false);
      ASSERT_EQ(fast, oracle) << "relief " << light.relief;
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// The visibility step of a combined depth row, raised and lowered, over
// random words at lengths that leave every tail of a vector.
TEST(ImpastoLight, VisibilityMatchesTheScalarReferenceOnEveryTarget) {
  std::mt19937 rng(17);
  std::vector<uint32_t> depth(203), colour(203);
  for (size_t i = 0; i < depth.size(); ++i) {
    depth[i] = rng();
    colour[i] = i % 5 == 0 ? (rng() & 0xFFFFFFu) | (i % 10 == 0 ? 0xFF000000u : 0u) : rng();
  }
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    for (bool raises : {false, true}) {
      for (int count : {1, 7, 16, 33, 203}) {
        std::vector<uint32_t> fast = depth, oracle = depth;
        Renderer::impasto_visibility(fast.data(), colour.data(), count, raises);
        Renderer::impasto_visibility_scalar(oracle.data(), colour.data(), count, raises);
        ASSERT_EQ(fast, oracle) << count << " " << raises;
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// Full-weight depth combination: every method (and an unknown one, which
// leaves the row) over random heights near both ends of the range.
TEST(ImpastoLight, FullWeightDepthMatchesTheScalarReferenceOnEveryTarget) {
  std::mt19937 rng(23);
  std::vector<uint32_t> combined(157), depth(157);
  for (size_t i = 0; i < combined.size(); ++i) {
    const uint32_t pick = rng() % 4;
    combined[i] = pick == 0 ? (rng() & 0xFF000000u) | 0xFFFFF0u : rng();
    depth[i] = pick == 1 ? (rng() & 0xFF000000u) | 0x10u : rng();
  }
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    for (int16_t method : {1, 2, 3, 4}) {
      for (int count : {1, 5, 16, 31, 157}) {
        std::vector<uint32_t> fast = combined, oracle = combined;
        Renderer::depth_full_weight(method, fast.data(), depth.data(), count);
        Renderer::depth_full_weight_scalar(method, oracle.data(), depth.data(), count);
        ASSERT_EQ(fast, oracle) << method << " " << count;
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// Where a row's gradient changes: runs of one slope of every length, breaks
// across or down only, top bytes that must not count, every start.
TEST(ImpastoLight, GradientEndMatchesTheScalarReferenceOnEveryTarget) {
  std::mt19937 rng(29);
  constexpr int kLength = 160;
  std::vector<uint32_t> row(kLength + 1), up(kLength + 1);
  int32_t z = 0x400000;
  for (int i = 0; i <= kLength; ++i) {
    if (rng() % 23 == 0) z += int32_t(rng() % 64) - 32;  // a break across
    z += 0x800;
    row[size_t(i)] = (rng() & 0xFF000000u) | uint32_t(z);
    up[size_t(i)] = (rng() & 0xFF000000u) | uint32_t(z - (rng() % 29 == 0 ? 0x500 : 0x600));
  }
  const uint32_t* s = row.data() + 1;
  const uint32_t* above = up.data() + 1;
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    for (int from = 0; from < kLength; ++from) {
      for (const auto& [gx, gy] : {std::pair<int32_t, int32_t>{-0x800, 0x600}, {-0x801, 0x600}}) {
        const int32_t end = Renderer::impasto_gradient_end_scalar(s, above, from, kLength, gx, gy);
        ASSERT_EQ(Renderer::impasto_gradient_end(s, above, from, kLength, gx, gy), end) << from;
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

}  // namespace
