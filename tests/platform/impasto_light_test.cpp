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

}  // namespace
