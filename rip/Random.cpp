#include "rip/Random.h"

#include "platform/os/clock.h"

#include <bit>

namespace {

// 2^-31, bit pattern 0x30000000.
constexpr float kScale = std::bit_cast<float>(uint32_t{0x30000000});
static_assert(kScale == 1.0f / 2147483648.0f);

int32_t CurrentTicksSigned() {
  return static_cast<int32_t>(TickCount());
}

}  // namespace

int32_t park_miller_skip(int32_t s, int32_t n) {
  constexpr int64_t kModulus = 0x7FFFFFFF;
  if (n <= 0) return s;
  // Outside 1 .. 2^31 - 2 Schrage's steps are not the product modulo 2^31 - 1.
  if (s < 1 || s >= kModulus) {
    for (int32_t i = 0; i < n; ++i) s = park_miller_step(s);
    return s;
  }
  int64_t result = s, factor = 16807;
  for (uint32_t e = uint32_t(n); e != 0; e >>= 1) {
    if (e & 1u) result = result * factor % kModulus;
    factor = factor * factor % kModulus;
  }
  return int32_t(result);
}

RandomStateA random_state_a = {0, 0};
RandomStateB random_state_b = {0.0f, 0, 0};

CRandom::CRandom() {
  const int32_t ticks = CurrentTicksSigned();
  seed_ = ticks > 0 ? ticks : kRandomFallbackSeed;
  scale_ = kScale;
  FillTable();
}

CRandom::~CRandom() = default;

void CRandom::SetSeed(int32_t seed) {
  seed_ = seed > 0 ? seed : kRandomFallbackSeed;
}

void CRandom::Reseed(int32_t seed) {
  seed_ = seed;
  FillTable();
}

int32_t CRandom::NextInt() {
  seed_ = park_miller_step(seed_);
  return seed_;
}

float CRandom::NextFloat() {
  return static_cast<float>(NextInt()) * scale_;
}

void CRandom::FillTable() {
  // The decimal constants are the ones the sequence was defined with, not
  // exactly 2/3 and 1/3; the arithmetic is in double, the entry a float.
  for (float& entry : table_) {
    const float v = NextFloat();
    entry = static_cast<float>(static_cast<double>(v) * 0.6666667 - 0.3333333);
  }
  table_position_ = 0;
}

int32_t random_seed() {
  if (!random_state_a.seeded) {
    const int32_t ticks = CurrentTicksSigned();
    random_state_a.state = ticks != 0 ? ticks : kRandomFallbackSeed;
    random_state_a.seeded = 1;
  }
  return random_state_a.state;
}

int32_t random_next() {
  random_state_a.state = park_miller_step(random_seed());
  return random_state_a.state;
}

int32_t random16() {
  random_next();
  return static_cast<int32_t>((static_cast<uint32_t>(random_state_a.state) >> 15) & 0xFFFFu);
}

namespace {

void seed_random_b() {
  if (random_state_b.seeded) return;
  const int32_t ticks = CurrentTicksSigned();
  random_state_b.state = ticks >= 1 ? ticks : kRandomFallbackSeed;
  random_state_b.seeded = 1;
  random_state_b.scale = kScale;
}

}  // namespace

int32_t random_next_b() {
  seed_random_b();
  random_state_b.state = park_miller_step(random_state_b.state);
  return random_state_b.state;
}

RandomStateB skip_random_b(int32_t n) {
  seed_random_b();
  const RandomStateB start = random_state_b;
  random_state_b.state = park_miller_skip(start.state, n);
  return start;
}

void random_b_values(RandomStateB start, float* out, int32_t n) {
  int32_t s = start.state;
  for (int32_t i = 0; i < n; ++i) {
    s = park_miller_step(s);
    out[i] = static_cast<float>(s) * start.scale;
  }
}

float random_unit() {
  const int32_t s = random_next_b();
  return static_cast<float>(s) * random_state_b.scale;
}

void ResetRandomGenerators() {
  random_state_a = {0, 0};
  random_state_b = {0.0f, 0, 0};
}
