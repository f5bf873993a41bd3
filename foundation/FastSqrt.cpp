#include "foundation/FastSqrt.h"

#include <bit>
#include <cstdint>

namespace {

// Halves the exponent of x: shift the high 32 bits of its pattern right by one
// and add 0x1FF80000, keeping the low 32 bits. The result is close to sqrt(x).
float HalvedExponentGuess(double x) {
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const uint32_t hi = (static_cast<uint32_t>(bits >> 32) >> 1) + 0x1FF80000u;
  const uint64_t guess = (uint64_t(hi) << 32) | (bits & 0xFFFFFFFFu);
  return static_cast<float>(std::bit_cast<double>(guess));
}

}  // namespace

double fast_sqrt(double x) {
  if (x < 1e-38) return 0.0;
  const float s = HalvedExponentGuess(x);
  const float xf = static_cast<float>(x);
  const float s2 = s * s;
  const double r0 = (3.0 * double(s2) + double(xf)) / (double(s) * (double(s2) + 3.0 * double(xf)));
  const double r1 = 0.5 * r0 * (3.0 - r0 * (x * r0));
  const double r2 = 0.5 * r1 * (3.0 - r1 * (x * r1));
  return r2 * x;
}

double fast_rsqrt(double x, double /*unused*/, float half, float three) {
  const float s = HalvedExponentGuess(x);
  const float xf = static_cast<float>(x);
  const float s2 = s * s;
  const float r0f = (s2 * three + xf) / (s * (s2 + xf * three));
  const double r0 = r0f;
  const double r1 = double(half) * r0 * (double(three) - r0 * (x * r0));
  return double(half) * r1 * (double(three) - r1 * (x * r1));
}
