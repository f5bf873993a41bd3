#include "rip/FixedMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

TEST(FixedArithmetic, EdgeCases) {
  EXPECT_EQ(fix_ratio(1, 2), 0x8000);
  EXPECT_EQ(fix_ratio(-3, 2), -0x18000);
  EXPECT_EQ(fix_ratio(5, 0), INT32_MAX);
  EXPECT_EQ(fix_ratio(-5, 0), INT32_MIN);
  EXPECT_EQ(fix_ratio(0, 0), INT32_MAX);
  EXPECT_EQ(fix_div(0x30000, 0x20000), 0x18000);
  EXPECT_EQ(fix_div(7, 0), 0);
  EXPECT_EQ(frac_div(12345, 0), INT32_MIN);
  EXPECT_EQ(frac_div(0x40000000, 0x40000000), 0x40000000);
  EXPECT_EQ(frac_mul(0x40000000, 0x40000000), 0x40000000);
  EXPECT_EQ(frac_mul(0x20000000, -0x40000000), -0x20000000);
  EXPECT_EQ(frac_sqrt(0x40000000), 0x40000000);
  EXPECT_EQ(frac_sqrt(0x10000000), 0x20000000);
  EXPECT_EQ(frac_sqrt(0xFFFFFFFFu), INT32_MIN);  // sqrt(4.0) does not fit 2.30
}

TEST(FixedArithmetic, FixedMulTruncatesTowardZero) {
  EXPECT_EQ(fixed_mul(3, 0x8000), 1);
  EXPECT_EQ(fixed_mul(-3, 0x8000), -1);
  EXPECT_EQ(fixed_mul(0x20000, 0x30000), 0x60000);
  EXPECT_EQ(fixed_mul(0x7FFFFFFF, 0x7FFFFFFF), INT32_MIN);  // does not fit
}

TEST(FixedArithmetic, PowExpLogSaturate) {
  EXPECT_EQ(fixed_pow(20, 0x10000), 0);
  EXPECT_EQ(fixed_pow(-0x10000, 0x20000), 0);
  EXPECT_EQ(fixed_pow(0x20000, 0x20000), 0x40000);
  EXPECT_EQ(fixed_pow(0x100000, 0x40000), 0x7FFFFFFF);  // 16^4 = 65536
  EXPECT_EQ(fixed_log(0), INT32_MIN);
  EXPECT_EQ(fixed_log(-5), INT32_MIN);
  EXPECT_EQ(fixed_log(0x10000), 0);
  EXPECT_EQ(fixed_exp(0x100000), 0x7FFFFFFF);
  EXPECT_EQ(fixed_exp(0), 0x10000);
  // r * 65536 + 0.5 truncated toward zero: ln(0.5) * 65536 = -45426.09 -> -45425
  EXPECT_EQ(fixed_log(0x8000), -45425);
}

TEST(FloatConversions, RoundingRules) {
  EXPECT_EQ(floor_float_to_short(-1.5f), -2);
  EXPECT_EQ(ceil_float_to_short(-1.5f), -1);
  EXPECT_EQ(floor_float_to_short(2.0f), 2);
  EXPECT_EQ(ceil_float_to_short(2.25f), 3);
  EXPECT_EQ(round_float_to_short(-1.5f), -2);
  EXPECT_EQ(round_float_to_short(2.5f), 3);
  EXPECT_EQ(round_float_to_short(70000.0f), int16_t(70000 & 0xFFFF));
  EXPECT_EQ(round_float_to_short_d(-0.49999997f), -1);  // the double sum rounds to -1.0f
  EXPECT_EQ(floor_double_to_short(-0.25), -1);
  EXPECT_EQ(ceil_double_to_short(0.25), 1);
  EXPECT_EQ(round_double_to_short(-2.5), -3);
  EXPECT_EQ(round_float_nearest(2.5f), 2);
  EXPECT_EQ(round_float_nearest(3.5f), 4);
  EXPECT_EQ(round_float_nearest(-2.5f), -2);
  EXPECT_EQ(floor_float_to_int(2.5f), 2);
  EXPECT_EQ(floor_float_to_int(-2.5f), -3);
  EXPECT_EQ(ceil_float_to_int(2.5f), 3);
  EXPECT_EQ(ceil_float_to_int(-2.5f), -2);
  EXPECT_EQ(round_float_to_int(-0.4f), 0);
  EXPECT_EQ(round_float_to_int(-0.5f), -1);
  EXPECT_EQ(round_float_to_int(1e20f), INT32_MIN);
}

TEST(FloatConversions, SingleAndDoubleHalfDiffer) {
  // 0.49999997f + 0.5f rounds to 1.0 in single precision, but not in double.
  EXPECT_EQ(round_float_to_short(0.49999997f), 1);
  EXPECT_EQ(round_float_to_short_d(0.49999997f), 1);  // the double sum rounds back to 1.0f
  EXPECT_EQ(round_double_to_short(0.49999997f), 0);
}

TEST(DoubleToIntRounded, TiesToEven) {
  EXPECT_EQ(double_to_int_rounded(0.5), 0);
  EXPECT_EQ(double_to_int_rounded(1.5), 2);
  EXPECT_EQ(double_to_int_rounded(-1.5), -2);
  EXPECT_EQ(double_to_int_rounded(2147483647.0), 2147483647);
  EXPECT_EQ(double_to_int_rounded(-2147483648.0), INT32_MIN);
  EXPECT_EQ(double_to_int_rounded(std::nan("")), 0);
}

TEST(FixedDistance, TableLengths) {
  EXPECT_EQ(fixed_distance(0, 0), 0);
  EXPECT_EQ(fixed_distance(3, 0), 0x30000);
  EXPECT_EQ(fixed_distance(-7, 0), 0x70000);
  EXPECT_EQ(fixed_distance(0, -7), 0x70000);
  EXPECT_NEAR(fixed_distance(1, 1), 92682, 2);
  const int32_t five = fixed_distance(3, 4);
  EXPECT_LT(five, 0x50000);
  EXPECT_GT(five, 0x50000 - 100);
  EXPECT_EQ(fixed_distance(4, 3), five);
  EXPECT_EQ(fixed_distance(-3, -4), five);
}

TEST(FixedDistance, SaturatesBeyondSixteenSixteen) {
  EXPECT_EQ(fixed_distance(32767, 0), 32767 * 65536);
  EXPECT_EQ(fixed_distance(23171, 23171), 0x7FFFFFFF);
  EXPECT_EQ(fixed_distance(-32768, -32768), 0x7FFFFFFF);
  EXPECT_EQ(fixed_distance(-32768, 0), 0x7FFFFFFF);
}

// A run gives each pixel's single length, wrapping at 16 bits as one call
// takes its argument.
TEST(FixedDistance, RunsGiveTheSingleLengths) {
  for (const int32_t dx : {-40, -3, 32700}) {
    for (const int16_t dy : {int16_t(0), int16_t(-5), int16_t(30000)}) {
      int32_t run[100];
      fixed_distance_run(dx, dy, 100, run);
      for (int32_t i = 0; i < 100; ++i)
        ASSERT_EQ(run[i], fixed_distance(int16_t(dx + i), dy)) << dx << " " << dy << " " << i;
    }
  }
}

TEST(FixedDistance, TablesBuildOnceUnderConcurrentFirstUse) {
  std::vector<std::thread> threads;
  std::vector<int32_t> results(8);
  for (size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&results, i] { results[i] = fixed_distance(300, 400); });
  for (auto& t : threads) t.join();
  for (int32_t r : results) EXPECT_EQ(r, results[0]);
  EXPECT_NEAR(results[0], 500 * 65536, 500 * 65536 / 1000);
}

TEST(IntDistance, Lengths) {
  EXPECT_EQ(int_distance(100, 7), 100);
  EXPECT_EQ(int_distance(-7, -100), 100);
  EXPECT_NEAR(int_distance(3000, 4000), 5000, 1);
  EXPECT_NEAR(int_distance(-4000, 3000), 5000, 1);
  EXPECT_NEAR(int_distance(0x10000 * 3, 0x10000 * 4), 0x50000, 2);
  EXPECT_EQ(int_distance(0, 0), 0);
  EXPECT_EQ(int_distance(INT32_MIN, INT32_MIN), INT32_MIN);  // does not fit
}

TEST(FastRsqrtStep, OneNewtonStepOfReciprocalRoot) {
  for (double a : {0.25, 1.0, 2.0, 100.0, 12345.0}) {
    EXPECT_NEAR(fast_rsqrt(a, 0.5f, 3.0f), 1.0 / std::sqrt(a), 1e-6 / std::sqrt(a)) << a;
  }
}

TEST(FloorDivision, RoundsTowardMinusInfinity) {
  struct Case {
    int32_t a, b, q, r;
  };
  for (const Case& c : {Case{7, 3, 2, 1}, Case{-7, 3, -3, 2}, Case{-6, 3, -2, 0}, Case{0, 5, 0, 0},
                        Case{-1, 240, -1, 239}, Case{INT32_MIN, 2, INT32_MIN / 2, 0}}) {
    EXPECT_EQ(floor_div(c.a, c.b), c.q) << c.a << " / " << c.b;
    EXPECT_EQ(floor_mod(c.a, c.b), c.r) << c.a << " mod " << c.b;
  }
  EXPECT_EQ(floor_div(int64_t{-5000000000}, int64_t{3}), int64_t{-1666666667});
}
