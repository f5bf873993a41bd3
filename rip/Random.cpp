#include "rip/Random.h"

#include "platform/clock.h"

#include <bit>

namespace {

// 2^-31, bit pattern 0x30000000.
constexpr float kScale = std::bit_cast<float>(uint32_t{0x30000000});
static_assert(kScale == 1.0f / 2147483648.0f);

int32_t CurrentTicksSigned() {
  return static_cast<int32_t>(TickCount());
}

}  // namespace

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

int32_t random_next_b() {
  if (!random_state_b.seeded) {
    const int32_t ticks = CurrentTicksSigned();
    random_state_b.state = ticks >= 1 ? ticks : kRandomFallbackSeed;
    random_state_b.seeded = 1;
    random_state_b.scale = kScale;
  }
  random_state_b.state = park_miller_step(random_state_b.state);
  return random_state_b.state;
}

float random_unit() {
  const int32_t s = random_next_b();
  return static_cast<float>(s) * random_state_b.scale;
}

void ResetRandomGenerators() {
  random_state_a = {0, 0};
  random_state_b = {0.0f, 0, 0};
}
