#include "rip/PolynomialRoots.h"

#include <cmath>
#include <utility>

namespace bw::rip {
namespace {

constexpr double kSqrt3 = 1.7320508075688772;
// The three-real-roots branch keeps the short form of its stored results.
constexpr double kSqrt3Short = 1.7320508;

// The roots re[i] + im[i] i with imaginary part exactly 0 moved to the
// front in their order, the others after them in theirs; their count.
int real_roots_first(double re[4], double im[4]) {
  double r[4], i[4];
  int n = 0;
  for (int k = 0; k < 4; ++k)
    if (im[k] == 0) {
      r[n] = re[k];
      i[n++] = 0;
    }
  const int real = n;
  for (int k = 0; k < 4; ++k)
    if (im[k] != 0) {
      r[n] = re[k];
      i[n++] = im[k];
    }
  for (int k = 0; k < 4; ++k) {
    re[k] = r[k];
    im[k] = i[k];
  }
  return real;
}

}  // namespace

bool solve_linear(double a, double b, double* root) {
  if (a == 0) return false;
  *root = -b / a;
  return true;
}

int solve_quadratic(double a, double b, double c, double* re1, double* re2, double* im1,
                    double* im2) {
  if (a == 0) return -1;
  *im1 = *im2 = 0;
  if (c == 0) {
    *re1 = 0;
    *re2 = -b / a;
    return 2;
  }
  const double disc = b * b - 4 * a * c;
  if (disc < 0) {
    *re1 = *re2 = -b / (2 * a);
    *im1 = std::sqrt(-disc) / (2 * a);
    *im2 = -std::sqrt(-disc) / (2 * a);
    return 0;
  }
  *re1 = (std::sqrt(disc) - b) / (2 * a);
  *re2 = -(std::sqrt(disc) + b) / (2 * a);
  return 2;
}

int solve_cubic(double a, double b, double c, double d, double re[3], double im[2]) {
  if (a == 0) return -1;
  if (d == 0) {
    double r1 = 0, r2 = 0, i1 = 0, i2 = 0;
    const int q = solve_quadratic(a, b, c, &r1, &r2, &i1, &i2);
    if (q < 0) return -1;
    re[0] = 0;
    re[1] = r1;
    re[2] = r2;
    im[0] = i1;
    im[1] = i2;
    return q == 2 ? 3 : 1;
  }
  const double b1 = b / a, c1 = c / a, d1 = d / a;
  const double t = b1 / 3;
  const double p = c1 - b1 * b1 / 3;
  const double v = p / 3;
  const double q = d1 + 2 * t * t * t - b1 * c1 / 3;
  const double h = q / 2;
  const double delta = v * v * v + h * h;
  im[0] = im[1] = 0;
  if (delta == 0) {
    const double u = signed_cube_root(-h);
    re[0] = 2 * u - t;
    re[1] = re[2] = -(t + u);
    return 2;
  }
  if (delta > 0) {
    const double s = std::sqrt(delta);
    const double u = signed_cube_root(s - h);
    const double w = signed_cube_root(-(h + s));
    re[0] = u + w - t;
    re[1] = re[2] = -(t + (u + w) / 2);
    im[0] = (u - w) / 2 * kSqrt3;
    im[1] = -im[0];
    return 1;
  }
  const double e = -p / 3;
  const double f = std::sqrt(e);
  const double phi = std::acos(-q / (2 * e * f)) / 3;
  const double k = f * std::cos(phi);
  const double l = f * std::sin(phi) * kSqrt3Short;
  re[0] = 2 * k - t;
  re[1] = -(l + k + t);
  re[2] = l - k - t;
  return 3;
}

int solve_quartic(double a, double b, double c, double d, double e, double re[4], double im[4]) {
  if (a == 0) return -1;
  for (int k = 0; k < 4; ++k) re[k] = im[k] = 0;
  if (e == 0) {
    double r[3], i[2];
    if (solve_cubic(a, b, c, d, r, i) < 0) return -1;
    re[0] = 0;
    re[1] = r[0];
    re[2] = r[1];
    re[3] = r[2];
    im[2] = i[0];
    im[3] = i[1];
    return real_roots_first(re, im);
  }
  const double b1 = b / a, c1 = c / a, d1 = d / a, e1 = e / a;
  const double shift = b1 / 4;
  const double p = c1 - 3 * b1 * b1 / 8;
  const double q = d1 - b1 * c1 / 2 + b1 * b1 * b1 / 8;
  const double r = e1 - b1 * d1 / 4 + b1 * b1 * c1 / 16 - 3 * b1 * b1 * b1 * b1 / 256;
  if (q == 0) {
    // A quadratic in y^2: each of its roots gives a pair +-sqrt.
    double z1 = 0, z2 = 0, i1 = 0, i2 = 0;
    solve_quadratic(1, p, r, &z1, &z2, &i1, &i2);
    double s_re = 0, s_im = 0;
    complex_sqrt(z1, i1, &s_re, &s_im);
    re[0] = s_re - shift;
    im[0] = s_im;
    re[1] = -s_re - shift;
    im[1] = -s_im;
    complex_sqrt(z2, i2, &s_re, &s_im);
    re[2] = s_re - shift;
    im[2] = s_im;
    re[3] = -s_re - shift;
    im[3] = -s_im;
    // A complex pair of y^2 gives s, -s, conj s, -conj s: each root goes
    // beside its conjugate.
    if (i1 != 0) {
      std::swap(re[1], re[2]);
      std::swap(im[1], im[2]);
    }
    return real_roots_first(re, im);
  }
  // The resolvent's roots z give s = sqrt(z) with s1 s2 s3 = -Q; the roots
  // are the half-sums (s1 + s2 + s3) / 2, (s1 - s2 - s3) / 2,
  // (-s1 + s2 - s3) / 2 and (-s1 - s2 + s3) / 2.
  double z[3], zi[2];
  const int n = solve_cubic(1, 2 * p, p * p - 4 * r, -q * q, z, zi);
  double s_re[3], s_im[3];
  if (n == 1) {
    complex_sqrt(z[0], 0, &s_re[0], &s_im[0]);
    complex_sqrt(z[1], zi[0], &s_re[1], &s_im[1]);
    complex_sqrt(z[2], zi[1], &s_re[2], &s_im[2]);
  } else {
    // The largest first: with two negative roots it is the real square
    // root, and the half-sums then pair each root with its conjugate.
    if (z[1] > z[0]) std::swap(z[0], z[1]);
    if (z[2] > z[0]) std::swap(z[0], z[2]);
    for (int k = 0; k < 3; ++k) complex_sqrt(z[k], 0, &s_re[k], &s_im[k]);
  }
  double pr = 0, pi = 0;
  complex_multiply(s_re[0], s_im[0], s_re[1], s_im[1], &pr, &pi);
  complex_multiply(pr, pi, s_re[2], s_im[2], &pr, &pi);
  if (pr / q > 0) {
    // The other sign pattern: s1 taken negative keeps a complex pair's
    // square roots conjugate.
    s_re[0] = -s_re[0];
    s_im[0] = -s_im[0];
  }
  const double signs[4][3] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
  for (int k = 0; k < 4; ++k) {
    double sr = 0, si = 0;
    for (int j = 0; j < 3; ++j) {
      sr += signs[k][j] * s_re[j];
      si += signs[k][j] * s_im[j];
    }
    re[k] = sr / 2 - shift;
    im[k] = si / 2;
  }
  return real_roots_first(re, im);
}

double signed_cube_root(double x) {
  if (x == 0) return 0;
  const double m = std::exp(std::log(std::fabs(x)) / 3);
  return x < 0 ? -m : m;
}

void complex_sqrt(double re, double im, double* out_re, double* out_im) {
  const double r = std::sqrt(re * re + im * im);
  const double angle = std::atan2(im, re) / 2;
  const double m = std::sqrt(r);
  *out_re = m * std::cos(angle);
  *out_im = m * std::sin(angle);
}

void complex_multiply(double a, double b, double c, double d, double* out_re, double* out_im) {
  const double re = a * c - b * d;
  const double im = c * b + a * d;
  *out_re = re;
  *out_im = im;
}

}  // namespace bw::rip
