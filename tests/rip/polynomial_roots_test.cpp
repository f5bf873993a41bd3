// The root solvers: the cases their formulas are known by, every root of a
// table of quartics put back into its polynomial, and the hard cases:
// a leading coefficient of 0, a tiny one, double roots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "rip/PolynomialRoots.h"

namespace polynomial_roots_test {
namespace {

using namespace bw::rip;
using cplx = std::complex<double>;

// |p(z)| for coefficients highest power first, relative to the sum of
// the terms' sizes, so that large roots and coefficients weigh alike.
double residual(const std::vector<double>& c, cplx z) {
  cplx v = 0;
  double size = 0;
  for (double k : c) {
    v = v * z + k;
    size = size * std::abs(z) + std::fabs(k);
  }
  return size > 0 ? std::abs(v) / size : std::abs(v);
}

TEST(PolynomialRoots, TheCubicsOfTheirFormulas) {
  double re[3], im[2];
  // Three real roots from the trigonometric branch, to its eight digits.
  ASSERT_EQ(solve_cubic(1, -6, 11, -6, re, im), 3);
  EXPECT_NEAR(re[0], 3, 1e-12);
  EXPECT_NEAR(re[1], 1.0000000022, 1e-10);
  EXPECT_NEAR(re[2], 1.9999999978, 1e-10);
  EXPECT_NE(re[1], 1.0);
  // One real root and a complex pair from Cardano's.
  ASSERT_EQ(solve_cubic(1, 0, 0, -1, re, im), 1);
  EXPECT_NEAR(re[0], 1, 1e-15);
  EXPECT_NEAR(re[1], -0.5, 1e-15);
  EXPECT_EQ(re[2], re[1]);
  EXPECT_NEAR(im[0], 0.8660254037844386, 1e-15);
  EXPECT_EQ(im[1], -im[0]);
  // A zero constant: 0 first, then the quadratic's roots.
  ASSERT_EQ(solve_cubic(2, -6, 4, 0, re, im), 3);
  EXPECT_EQ(re[0], 0);
  EXPECT_DOUBLE_EQ(re[1], 2);
  EXPECT_DOUBLE_EQ(re[2], 1);
  ASSERT_EQ(solve_cubic(1, 0, 1, 0, re, im), 1);
  EXPECT_EQ(im[0], 1);
  EXPECT_EQ(im[1], -1);
  // A discriminant of exactly 0: the double root given twice.
  ASSERT_EQ(solve_cubic(1, 0, -3, 2, re, im), 2);
  EXPECT_NEAR(re[0], -2, 1e-12);
  EXPECT_NEAR(re[1], 1, 1e-12);
  EXPECT_EQ(re[2], re[1]);
}

TEST(PolynomialRoots, QuadraticsAndLines) {
  double r1 = 0, r2 = 0, i1 = 0, i2 = 0;
  ASSERT_EQ(solve_quadratic(1, -3, 2, &r1, &r2, &i1, &i2), 2);
  EXPECT_EQ(r1, 2);
  EXPECT_EQ(r2, 1);
  ASSERT_EQ(solve_quadratic(1, 2, 5, &r1, &r2, &i1, &i2), 0);
  EXPECT_EQ(r1, -1);
  EXPECT_EQ(r2, -1);
  EXPECT_EQ(i1, 2);
  EXPECT_EQ(i2, -2);
  ASSERT_EQ(solve_quadratic(4, 2, 0, &r1, &r2, &i1, &i2), 2);
  EXPECT_EQ(r1, 0);
  EXPECT_EQ(r2, -0.5);
  double root = 7;
  EXPECT_TRUE(solve_linear(4, 2, &root));
  EXPECT_EQ(root, -0.5);
}

TEST(PolynomialRoots, ALeadingZeroAnswersMinusOneAndWritesNothing) {
  constexpr double kUntouched = 12345.0;
  double root = kUntouched, r1 = kUntouched, r2 = kUntouched, i1 = kUntouched, i2 = kUntouched;
  EXPECT_FALSE(solve_linear(0, 3, &root));
  EXPECT_EQ(solve_quadratic(0, 1, 2, &r1, &r2, &i1, &i2), -1);
  double re[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
  double im[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
  EXPECT_EQ(solve_cubic(0, 1, 2, 3, re, im), -1);
  EXPECT_EQ(solve_cubic(0, 1, 2, 0, re, im), -1);
  EXPECT_EQ(solve_quartic(0, 1, 2, 3, 4, re, im), -1);
  EXPECT_EQ(solve_quartic(0, 1, 2, 3, 0, re, im), -1);
  for (double v : {root, r1, r2, i1, i2, re[0], re[1], re[2], re[3], im[0], im[1], im[2], im[3]})
    EXPECT_EQ(v, kUntouched);
}

TEST(PolynomialRoots, ATinyLeadingCoefficientIsSolvedAsItStands) {
  // a x^3 + x^2 - 3x + 2: one root near -1 / a, the others near 1 and 2.
  // The large root keeps its accuracy however small a is; the closed form
  // loses the small ones as a shrinks (at 1e-9 they are a false complex
  // pair), which the header tells callers.
  double re[3], im[2];
  ASSERT_EQ(solve_cubic(1e-3, 1, -3, 2, re, im), 3);
  std::vector<double> roots(re, re + 3);
  std::sort(roots.begin(), roots.end());
  EXPECT_NEAR(roots[0], -1002.993, 1e-3);
  EXPECT_NEAR(roots[1], 1.001, 1e-4);
  EXPECT_NEAR(roots[2], 1.992, 1e-3);
  for (const double a : {1e-6, 1e-9, 1e-12}) {
    ASSERT_GE(solve_cubic(a, 1, -3, 2, re, im), 1) << a;
    EXPECT_NEAR(*std::min_element(re, re + 3) * a, -1, 1e-5) << a;
  }
}

TEST(PolynomialRoots, DoubleRootsComeOutCloseTogether) {
  // (x - 1)^2 (x - 2) and (x + 3)^2 (x - 5): the discriminant is 0 only up
  // to rounding, so the double root may split, into reals or a pair with a
  // tiny imaginary part; either way each part lies close to it.
  struct Case {
    double b, c, d;
    double single, twice;
  };
  for (const Case& k : {Case{-4, 5, -2, 2, 1}, Case{1, -21, -45, 5, -3}}) {
    double re[3], im[2];
    const int n = solve_cubic(1, k.b, k.c, k.d, re, im);
    EXPECT_GE(n, 1);
    EXPECT_NEAR(re[0], n == 1 ? k.single : re[0], 1e-6);
    int near_single = 0, near_twice = 0;
    for (int i = 0; i < 3; ++i) {
      near_single += std::fabs(re[i] - k.single) < 1e-6;
      near_twice += std::fabs(re[i] - k.twice) < 1e-6;
    }
    EXPECT_EQ(near_single, 1) << k.b;
    EXPECT_EQ(near_twice, 2) << k.b;
    EXPECT_LT(std::fabs(im[0]), 1e-6);
  }
  // A quartic with a double root: (x - 1)^2 (x + 2)(x - 4).
  double re[4], im[4];
  solve_quartic(1, -4, -3, 14, -8, re, im);
  for (int i = 0; i < 4; ++i) {
    EXPECT_LT(std::fabs(im[i]), 1e-6) << i;
    EXPECT_LT(residual({1, -4, -3, 14, -8}, cplx(re[i], im[i])), 1e-6) << re[i];
  }
}

TEST(PolynomialRoots, EveryQuarticRootSolvesItsPolynomialRealsFirstPairsSideBySide) {
  struct Case {
    const char* what;
    std::vector<double> c;
    int real;
  };
  const Case cases[] = {
      {"four real", {1, -10, 35, -50, 24}, 4},
      {"two real and a pair", {1, -5, 7, -5, 6}, 2},
      {"two pairs", {1, 0, 0, 0, 1}, 0},
      {"a quadratic in x^2", {1, 0, -5, 0, 4}, 4},
      {"a quadratic in x^2 with complex roots", {1, 0, 1, 0, 1}, 0},
      {"a zero constant", {1, 0, 0, -1, 0}, 2},
      {"scaled and shifted", {-2, 3, 5, -7, 11}, 2},
      {"two pairs of one resolvent", {1, -2, 6, -2, 5}, 0},
  };
  for (const Case& k : cases) {
    double re[4], im[4];
    const int n = solve_quartic(k.c[0], k.c[1], k.c[2], k.c[3], k.c[4], re, im);
    EXPECT_EQ(n, k.real) << k.what;
    for (int i = 0; i < 4; ++i) {
      EXPECT_LT(residual(k.c, cplx(re[i], im[i])), 1e-8) << k.what << " root " << i;
      if (i < n) {
        EXPECT_EQ(im[i], 0) << k.what << " root " << i;
      }
    }
    for (int i = n; i + 1 < 4; i += 2) {
      EXPECT_NEAR(re[i], re[i + 1], 1e-9) << k.what;
      EXPECT_NEAR(im[i], -im[i + 1], 1e-9) << k.what;
    }
  }
}

TEST(PolynomialRoots, TheHelpers) {
  EXPECT_EQ(signed_cube_root(0), 0);
  EXPECT_NEAR(signed_cube_root(-27), -3, 1e-14);
  EXPECT_NEAR(signed_cube_root(0.125), 0.5, 1e-15);
  double r = 0, i = 0;
  complex_sqrt(-4, 0, &r, &i);
  EXPECT_NEAR(r, 0, 1e-15);
  EXPECT_EQ(i, 2);
  complex_sqrt(3, 4, &r, &i);
  EXPECT_NEAR(r, 2, 1e-15);
  EXPECT_NEAR(i, 1, 1e-15);
  complex_multiply(1, 2, 3, 4, &r, &i);
  EXPECT_EQ(r, -5);
  EXPECT_EQ(i, 10);
}

}  // namespace
}  // namespace polynomial_roots_test
