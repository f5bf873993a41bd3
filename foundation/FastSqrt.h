// Square roots for inner loops: a bit-level first guess (the exponent halved),
// one rational refinement step and two Newton steps, no library call.
#pragma once

// sqrt(x); 0 when x < 1e-38 (a NaN goes through the computation).
double fast_sqrt(double x);

// 1/sqrt(x). The second argument is not read; every caller passes half = 0.5
// and three = 3.0. There is no guard for x = 0: callers exclude it.
double fast_rsqrt(double x, double unused, float half, float three);

// The same reciprocal square root under the name the raster core uses.
inline double fast_rsqrt_d(double x, float half, float three) {
  return fast_rsqrt(x, 0.0, half, three);
}
