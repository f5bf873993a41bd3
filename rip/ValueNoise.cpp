#include "rip/ValueNoise.h"

#include <cmath>

namespace {

using value_noise_detail::HashX;
using value_noise_detail::Lerp;
using value_noise_detail::Smoothstep;

uint32_t NoiseHash1(uint32_t i, uint32_t seed) {
  uint32_t h = HashX(i, seed);
  h ^= h >> 16;
  return h & 0xFFFFu;
}

uint32_t NoiseHash2(uint32_t x, uint32_t y, uint32_t seed) {
  return value_noise_detail::Hash2(HashX(x, seed), value_noise_detail::HashY(y));
}

}  // namespace

uint32_t mixer_value_noise(const gCRandom& noise, int32_t position) {
  const uint32_t seed = uint32_t(noise.seed(0));
  const uint32_t i = uint32_t(position >> 16);
  const uint32_t f = uint32_t(position) & 0xFFFFu;
  return Lerp(NoiseHash1(i, seed), NoiseHash1(i + 1u, seed), Smoothstep(f));
}

uint32_t mixer_value_noise2(const gCRandom& noise, int32_t x, int32_t y) {
  const uint32_t seed = uint32_t(noise.seed(0));
  const uint32_t ix = uint32_t(x >> 16), iy = uint32_t(y >> 16);
  const uint32_t tx = Smoothstep(uint32_t(x) & 0xFFFFu);
  const uint32_t ty = Smoothstep(uint32_t(y) & 0xFFFFu);
  const uint32_t left = Lerp(NoiseHash2(ix, iy, seed), NoiseHash2(ix, iy + 1u, seed), ty);
  const uint32_t right =
      Lerp(NoiseHash2(ix + 1u, iy, seed), NoiseHash2(ix + 1u, iy + 1u, seed), ty);
  return Lerp(left, right, tx);
}

float gaussian_falloff(float x) {
  const float s = 3.5f * x;
  return std::exp(-s * s / 2.0f);
}
