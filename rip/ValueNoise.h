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
