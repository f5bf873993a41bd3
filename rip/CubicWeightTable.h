// The resampling code's cubic weight table: 4096 entries of four floats, the
// cubic Lagrange weights of taps at -1, 0, 1, 2 for t = entry / 4096:
//
//   w0 = -t (t - 1)(t - 2) / 6        w1 = (t + 1)(t - 1)(t - 2) / 2
//   w2 = -(t + 1) t (t - 2) / 2       w3 = (t + 1) t (t - 1) / 6
//
// Built once at start-up and installed for the samplers of the raster
// library (rip/SubpixelSampling.h), which read it on any thread.
#pragma once

// Builds the table unless it exists and installs it; false (the table stays
// null and the cubic samplers answer 0) when it cannot be allocated.
bool build_cubic_weight_table();

// The table, or null before it is built.
const float* cubic_weight_table();
