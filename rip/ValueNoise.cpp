#include "rip/ValueNoise.h"

#include <cmath>

namespace {

// The smoothstep weight of a 16-bit fraction, in 16.16.
uint32_t NoiseSmoothstep(uint32_t f) {
  return (((f * f) >> 16) * (0x30000u - 2u * f)) >> 16;
}

uint32_t NoiseLerp(uint32_t h0, uint32_t h1, uint32_t t) {
  return (h0 + (((h1 - h0) * t) >> 16)) & 0xFFFFu;
}

uint32_t NoiseHashX(uint32_t x, uint32_t seed) {
  return ((x * 214013u + seed) * 0xD5B132B9u + 0x41C618B1u) * (x + 0x9E3779B9u);
}

uint32_t NoiseHash1(uint32_t i, uint32_t seed) {
  uint32_t h = NoiseHashX(i, seed);
  h ^= h >> 16;
  return h & 0xFFFFu;
}

uint32_t NoiseHash2(uint32_t x, uint32_t y, uint32_t seed) {
  const uint32_t h1 = NoiseHashX(x, seed);
  const uint32_t h2 = (y * 214013u + 0x9E3779B9u) * (y + 0x9E3779B9u);
  uint32_t h = (h2 * h1) ^ h1;
  h ^= h >> 16;
  return h & 0xFFFFu;
}

}  // namespace

uint32_t mixer_value_noise(const gCRandom& noise, int32_t position) {
  const uint32_t seed = uint32_t(noise.seed(0));
  const uint32_t i = uint32_t(position >> 16);
  const uint32_t f = uint32_t(position) & 0xFFFFu;
  return NoiseLerp(NoiseHash1(i, seed), NoiseHash1(i + 1u, seed), NoiseSmoothstep(f));
}

uint32_t mixer_value_noise2(const gCRandom& noise, int32_t x, int32_t y) {
  const uint32_t seed = uint32_t(noise.seed(0));
  const uint32_t ix = uint32_t(x >> 16), iy = uint32_t(y >> 16);
  const uint32_t tx = NoiseSmoothstep(uint32_t(x) & 0xFFFFu);
  const uint32_t ty = NoiseSmoothstep(uint32_t(y) & 0xFFFFu);
  const uint32_t left = NoiseLerp(NoiseHash2(ix, iy, seed), NoiseHash2(ix, iy + 1u, seed), ty);
  const uint32_t right =
      NoiseLerp(NoiseHash2(ix + 1u, iy, seed), NoiseHash2(ix + 1u, iy + 1u, seed), ty);
  return NoiseLerp(left, right, tx);
}

float gaussian_falloff(float x) {
  const float s = 3.5f * x;
  return std::exp(-s * s / 2.0f);
}
