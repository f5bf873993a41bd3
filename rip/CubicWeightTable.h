// The resampling code's cubic weight table: 4096 entries of four floats, the
// cubic Lagrange weights of taps at -1, 0, 1, 2 for t = entry / 4096:
//
//   w0 = -t (t - 1)(t - 2) / 6        w1 = (t + 1)(t - 1)(t - 2) / 2
//   w2 = -(t + 1) t (t - 2) / 2       w3 = (t + 1) t (t - 1) / 6
//
// Made by the compiler and installed at start-up for the samplers of the
// raster library (rip/SubpixelSampling.h), which read it on any thread.
#pragma once

#include <cstdint>

// Installs the table for the samplers; always true (a start-up phase).
bool build_cubic_weight_table();

// The table; never null.
const float* cubic_weight_table();

// The fixed-point cubic weights of the same taps for x = entry / 256: 256
// entries of four int16 weights (w0, w1, w2, w3), the first three truncated
// toward zero and w3 = 8192 - w1 - (w2 + w0), so that every entry sums to
// 8192 exactly. Built on first use; read-only afterwards, any thread.
constexpr int kCubicWeightsFixedEntries = 256;
const int16_t* cubic_weights_fixed();
