#include "rip/FixedMath.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "platform/os/trig.h"

namespace {

constexpr double kMathOne = 65536.0;
constexpr double kFractOne = 1073741824.0;  // 2^30
constexpr int32_t kMinInt32 = INT32_MIN;

// Saturation shared by fixed_pow, fixed_exp and fixed_log.
int32_t SaturateToFixed(double r) {
  if (r > 32767.9999847) return 0x7FFFFFFF;
  if (r < -32768.0) return kMinInt32;
  return truncate_to_int32(r * kMathOne + 0.5);
}

int16_t LowShort(int32_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>(v));
}

}  // namespace

int32_t truncate_to_int32(double x) {
  // The same answer as the processor's truncating conversion: out of range
  // and NaN give the "integer indefinite" 0x80000000.
  if (!(x > -2147483649.0 && x < 2147483648.0)) return kMinInt32;
  return static_cast<int32_t>(x);
}

int32_t double_to_int_rounded(double x) {
  if (!std::isfinite(x)) return 0;
  const double sum = x + 6755399441055744.0;
  return static_cast<int32_t>(static_cast<uint32_t>(std::bit_cast<uint64_t>(sum)));
}

int32_t fixed_mul(int32_t a, int32_t b) {
  return truncate_to_int32(double(a) * double(b) / kMathOne);
}

int32_t fix_div(int32_t a, int32_t b) {
  return double_to_fixed(double(a) / double(b));
}

int32_t frac_mul(int32_t a, int32_t b) {
  return truncate_to_int32(double(a) * double(b) / kFractOne);
}

int32_t frac_div(int32_t a, int32_t b) {
  return truncate_to_int32(double(a) / double(b) * kFractOne);
}

int32_t frac_sqrt(uint32_t x) {
  const float xf = static_cast<float>(x);
  return truncate_to_int32(std::sqrt(double(xf)) * 32768.0);
}

int32_t fixed_pow(int32_t x, int32_t y) {
  if (x <= 20) return 0;
  return SaturateToFixed(std::pow(double(x) / kMathOne, double(y) / kMathOne));
}

int32_t fixed_exp(int32_t x) {
  return SaturateToFixed(std::exp(double(x) / kMathOne));
}

int32_t fixed_log(int32_t x) {
  if (x <= 0) return kMinInt32;
  return SaturateToFixed(std::log(double(x) / kMathOne));
}

// --- fixed_distance ---------------------------------------------------------

namespace {

struct DistanceTables {
  // atan(i / 4096) in 1/65536 of a full turn (0 .. 8192).
  std::array<uint16_t, 4097> angle;
  // Fractional part of sec(j * (pi/4) / 8192) in 16.16.
  std::array<uint16_t, 8193> secant;
};

DistanceTables g_distance_tables;
std::once_flag g_distance_tables_once;

void BuildDistanceTables() {
  for (int32_t i = 0; i <= 4096; ++i) {
    const int32_t atan = FixATan2(0x10000, i * 16);
    g_distance_tables.angle[size_t(i)] =
        static_cast<uint16_t>(truncate_to_int32(double(atan) / 411776.0 * kMathOne));
  }
  for (int32_t j = 0; j <= 8192; ++j) {
    const int32_t cosine = FracCos((j * 51472) >> 13);
    const int32_t secant = truncate_to_int32(kFractOne / double(cosine) * kMathOne);
    g_distance_tables.secant[size_t(j)] = static_cast<uint16_t>(secant);
  }
}

}  // namespace

void fixed_distance_init_tables() {
  std::call_once(g_distance_tables_once, BuildDistanceTables);
}

int32_t fixed_distance(int16_t dx, int16_t dy) {
  const int32_t a = std::abs(int32_t(dx));
  const int32_t b = std::abs(int32_t(dy));
  const int32_t big = a > b ? a : b;
  const int32_t small = a > b ? b : a;
  if (big == 0) return 0;
  fixed_distance_init_tables();
  const uint16_t angle = g_distance_tables.angle[size_t((small * 4096) / big)];
  const int64_t length = int64_t(big) * (65536 + int64_t(g_distance_tables.secant[angle]));
  // Beyond 16.16 range (larger component above about 23170) the length
  // saturates instead of wrapping around.
  return length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(length);
}

namespace {

template <bool kRatios>
void distance_run(int32_t dx, int16_t dy, int32_t n, int32_t* out, int32_t* ratios) {
  fixed_distance_init_tables();
  const DistanceTables& t = g_distance_tables;
  const int32_t b = std::abs(int32_t(dy));
  for (int32_t i = 0; i < n; ++i) {
    const int32_t a = std::abs(int32_t(int16_t(dx + i)));
    const int32_t big = a > b ? a : b;
    const int32_t small = a > b ? b : a;
    if (big == 0) {
      out[i] = 0;
      if constexpr (kRatios) ratios[i] = 0;
      continue;
    }
    const int32_t ratio = (small * 4096) / big;
    if constexpr (kRatios) ratios[i] = ratio;
    const uint16_t angle = t.angle[size_t(ratio)];
    const int64_t length = int64_t(big) * (65536 + int64_t(t.secant[angle]));
    out[i] = length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(length);
  }
}

}  // namespace

void fixed_distance_run(int32_t dx, int16_t dy, int32_t n, int32_t* out) {
  distance_run<false>(dx, dy, n, out, nullptr);
}

void fixed_distance_run(int32_t dx, int16_t dy, int32_t n, int32_t* out, int32_t* ratios) {
  distance_run<true>(dx, dy, n, out, ratios);
}

int32_t int_distance(int32_t dx, int32_t dy) {
  const int64_t a = std::llabs(int64_t(dx));
  const int64_t b = std::llabs(int64_t(dy));
  const int64_t big = a > b ? a : b;
  const int64_t small = a > b ? b : a;
  if (small < 8) return static_cast<int32_t>(big > 0x7FFFFFFF ? kMinInt32 : big);
  const int32_t r = truncate_to_int32(double(small) / double(big) * kFractOne);
  const int32_t s = truncate_to_int32(double(r) * double(r) / kFractOne);
  const uint32_t radicand = static_cast<uint32_t>(s) + 0x40000000u;
  const int32_t q = truncate_to_int32(std::sqrt(double(radicand)) * 32768.0);
  return truncate_to_int32(double(big) * double(q) / kFractOne);
}

float fast_rsqrt(double a, float b, float c) {
  const uint64_t bits = std::bit_cast<uint64_t>(a);
  const uint32_t hi = (static_cast<uint32_t>(bits >> 32) >> 1) + 0x1FF80000u;
  const float d =
      static_cast<float>(std::bit_cast<double>((uint64_t(hi) << 32) | (bits & 0xFFFFFFFFu)));
  const float af = static_cast<float>(a);
  const float d2 = d * d;
  const float e = (c * d2 + af) / (d * (af * c + d2));
  const double ed = e;
  return static_cast<float>(double(b) * ed * (double(c) - a * ed * ed));
}

// --- Floating point to integers ----------------------------------------------

int16_t floor_float_to_short(float v) {
  int16_t n = LowShort(truncate_to_int32(v));
  if (float(n) > v) --n;
  return n;
}

int16_t ceil_float_to_short(float v) {
  int16_t n = LowShort(truncate_to_int32(v));
  if (v > float(n)) ++n;
  return n;
}

int16_t round_float_to_short(float v) {
  const float r = v < 0.0f ? v - 0.5f : v + 0.5f;
  return LowShort(truncate_to_int32(r));
}

int16_t round_float_to_short_d(float v) {
  const double r = v < 0.0f ? double(v) - 0.5 : double(v) + 0.5;
  return LowShort(truncate_to_int32(static_cast<float>(r)));
}

int16_t floor_double_to_short(double v) {
  int16_t n = LowShort(truncate_to_int32(v));
  if (double(n) > v) --n;
  return n;
}

int16_t ceil_double_to_short(double v) {
  int16_t n = LowShort(truncate_to_int32(v));
  if (v > double(n)) ++n;
  return n;
}

int16_t round_double_to_short(double v) {
  const double r = v < 0.0 ? v - 0.5 : v + 0.5;
  return LowShort(truncate_to_int32(r));
}

int32_t round_float_nearest(float v) {
  return double_to_int_rounded(double(v));
}

int32_t floor_float_to_int(float v) {
  const int32_t n = round_float_nearest(v);
  return double(n) > double(v) ? static_cast<int32_t>(uint32_t(n) - 1u) : n;
}

int32_t ceil_float_to_int(float v) {
  const int32_t n = round_float_nearest(v);
  return double(v) > double(n) ? static_cast<int32_t>(uint32_t(n) + 1u) : n;
}

int32_t round_float_to_int(float v) {
  const float r = v < 0.0f ? v - 0.5f : v + 0.5f;
  return truncate_to_int32(r);
}
