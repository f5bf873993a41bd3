// Pseudo-random numbers of the painting core.
//
// Every generator here is the Park-Miller minimal standard generator
// (multiplier 16807, modulus 2^31 - 1) evaluated with Schrage's decomposition,
// in three forms:
//   - CRandom, owned by brushes and brush controls; the script recorder stores
//     its seed with a session and playback sets it back;
//   - process-wide generator A (random_seed / random_next / random16);
//   - process-wide generator B (random_next_b / random_unit).
// The state words of A and B are plain process-wide records: the script
// recorder, playback, the bristle brushes and the watercolour code read and
// write them directly to save, restore or fix a sequence.
//
// Nothing here is synchronised. Parallel regions use the per-thread random
// data (rip/RandomData.h) instead.
#pragma once

#include <cstdint>

// The seed used whenever no usable seed is at hand.
inline constexpr int32_t kRandomFallbackSeed = 0x1234567;

// One step of the generator. From any state in 1 .. 2147483646 the result
// stays in that range; 0 steps to 2147483647, which then repeats.
constexpr int32_t park_miller_step(int32_t s) {
  const int32_t hi = s / 127773;
  const int32_t lo = s % 127773;
  int32_t t = 16807 * lo - 2836 * hi;  // cannot overflow for any int32 state
  if (t <= 0) t += 0x7FFFFFFF;
  return t;
}

// `n` steps at once: the state n calls of park_miller_step give (n <= 0
// keeps it). A state in 1 .. 2147483646 takes a modular power (Schrage's
// steps are the product by 16807 modulo 2^31 - 1 there); any other one
// takes the n steps.
int32_t park_miller_skip(int32_t s, int32_t n);

// Empty marker base of every class whose random state can be reseeded.
class IRandomInitializer {};

class CRandom : public IRandomInitializer {
 public:
  static constexpr int kTableSize = 191;

  // Seeds from the tick count (the fallback seed when that is not above 0 as
  // a signed value) and fills the table, which advances the state 191 steps.
  CRandom();
  virtual ~CRandom();

  CRandom(const CRandom&) = default;
  CRandom& operator=(const CRandom&) = default;

  // state := seed when seed > 0, else the fallback seed. The table is kept.
  void SetSeed(int32_t seed);

  // state := seed as given (0 and negative values are kept), then refills the
  // table from it.
  virtual void Reseed(int32_t seed);

  // One step; returns the new state.
  int32_t NextInt();

  // NextInt() times 2^-31 in single precision: in (0, 1].
  float NextFloat();

  // The current state, unchanged (what the script recorder stores).
  int32_t GetSeed() const { return seed_; }

  // Inspection of the table that construction and Reseed fill.
  float TableEntry(int i) const { return table_[i]; }
  int16_t TablePosition() const { return table_position_; }

 private:
  void FillTable();

  int32_t seed_ = kRandomFallbackSeed;
  int16_t table_position_ = 0;
  float scale_ = 0.0f;
  float table_[kTableSize] = {};
};

// Process-wide generator A: state and a flag telling whether it is seeded.
struct RandomStateA {
  int32_t state;
  uint8_t seeded;
};
extern RandomStateA random_state_a;

// Process-wide generator B: scale (2^-31 once seeded), state and flag.
struct RandomStateB {
  float scale;
  int32_t state;
  uint8_t seeded;
};
extern RandomStateB random_state_b;

// Generator A. random_seed seeds from the tick count when the flag is clear
// (the fallback seed when the tick count is exactly 0) and returns the state.
int32_t random_seed();
// One step from random_seed(); stores and returns the new state.
int32_t random_next();
// random_next(), then bits 15..30 of the state: 0 .. 65535.
int32_t random16();

// Generator B. Seeds on first use from the tick count (the fallback seed when
// that is below 1 as a signed value), then one step; stores and returns it.
int32_t random_next_b();
// random_next_b() times the scale in single precision: in (0, 1].
float random_unit();
// Moves generator B on as n calls of random_next_b would (seeding it first
// as the first of them would) and returns its record from before: the
// values those calls of random_unit would have given can be made later by
// random_b_values.
RandomStateB skip_random_b(int32_t n);
// The n values of random_unit from the record `start`; generator B is not
// touched.
void random_b_values(RandomStateB start, float* out, int32_t n);

// Puts both process-wide generators back to their unseeded start (tests).
void ResetRandomGenerators();
