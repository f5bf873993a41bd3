// Value noise over a hashed integer lattice, shared by the brush models and
// the colour mixer: one-dimensional along a 16.16 position and
// two-dimensional over a 16.16 (X, Y), both smoothstep-interpolated between
// 16-bit lattice hashes. The hashes take the first seed word of a gCRandom,
// so two sources with the same seed give the same field. Pure integer
// arithmetic (32-bit wrap-around): the same on every machine and thread.
#pragma once

#include <cstdint>

#include "rip/Random.h"

class gCRandom : public IRandomInitializer {
 public:
  gCRandom() = default;
  virtual ~gCRandom() = default;
  gCRandom(int32_t first, int32_t second) : seed_{first, second} {}
  // Stores the value and its sign extension.
  virtual void Seed(int32_t value) {
    seed_[0] = value;
    seed_[1] = value < 0 ? -1 : 0;
  }
  int32_t seed(int index) const { return seed_[index & 1]; }

 private:
  int32_t seed_[2] = {0, 0};
};

namespace value_noise_detail {

// The smoothstep weight of a 16-bit fraction, in 16.16.
inline uint32_t Smoothstep(uint32_t f) {
  return (((f * f) >> 16) * (0x30000u - 2u * f)) >> 16;
}

inline uint32_t Lerp(uint32_t h0, uint32_t h1, uint32_t t) {
  return (h0 + (((h1 - h0) * t) >> 16)) & 0xFFFFu;
}

inline uint32_t HashX(uint32_t x, uint32_t seed) {
  return ((x * 214013u + seed) * 0xD5B132B9u + 0x41C618B1u) * (x + 0x9E3779B9u);
}

inline uint32_t HashY(uint32_t y) {
  return (y * 214013u + 0x9E3779B9u) * (y + 0x9E3779B9u);
}

// The lattice hash at (x, y) from HashX(x) and HashY(y).
inline uint32_t Hash2(uint32_t hx, uint32_t hy) {
  uint32_t h = (hy * hx) ^ hx;
  h ^= h >> 16;
  return h & 0xFFFFu;
}

}  // namespace value_noise_detail

// The two-dimensional noise (mixer_value_noise2) along one X for many Y:
// the X lattice's hashes and weight are worked out once.
class ValueNoiseAtX {
 public:
  ValueNoiseAtX(const gCRandom& noise, int32_t x)
      : left_(value_noise_detail::HashX(uint32_t(x >> 16), uint32_t(noise.seed(0)))),
        right_(value_noise_detail::HashX(uint32_t(x >> 16) + 1u, uint32_t(noise.seed(0)))),
        tx_(value_noise_detail::Smoothstep(uint32_t(x) & 0xFFFFu)) {}
  uint32_t operator()(int32_t y) const {
    using namespace value_noise_detail;
    const uint32_t iy = uint32_t(y >> 16);
    const uint32_t ty = Smoothstep(uint32_t(y) & 0xFFFFu);
    const uint32_t top = HashY(iy), bottom = HashY(iy + 1u);
    return Lerp(Lerp(Hash2(left_, top), Hash2(left_, bottom), ty),
                Lerp(Hash2(right_, top), Hash2(right_, bottom), ty), tx_);
  }

 private:
  uint32_t left_, right_, tx_;
};

// The noise at a 16.16 position along a line: 0..65535.
uint32_t mixer_value_noise(const gCRandom& noise, int32_t position);
// The noise at a 16.16 (X, Y): 0..65535.
uint32_t mixer_value_noise2(const gCRandom& noise, int32_t x, int32_t y);
// The one-dimensional noise under the brush models' name.
inline uint32_t value_noise_1d(const gCRandom& noise, int32_t position) {
  return mixer_value_noise(noise, position);
}
// A bell from 1 at 0 to about 0.002 at +-1: exp(-(3.5 x)^2 / 2).
float gaussian_falloff(float x);
// The brush models' name for the two-dimensional noise.
inline uint32_t value_noise_2d(const gCRandom& noise, int32_t x, int32_t y) {
  return mixer_value_noise2(noise, x, y);
}
