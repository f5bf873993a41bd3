#include "rip/CubicWeightTable.h"

#include <array>
#include <new>

#include "rip/SubpixelSampling.h"

namespace {
const float* g_table = nullptr;
}

bool build_cubic_weight_table() {
  if (g_table) {
    SetCubicWeightTable(g_table);
    return true;
  }
  float* table = new (std::nothrow) float[size_t(kCubicWeightEntries) * 4];
  if (!table) return false;
  for (int k = 0; k < kCubicWeightEntries; ++k) {
    const double t = double(k) / kCubicWeightEntries;
    table[4 * k + 0] = float(-t * (t - 1) * (t - 2) / 6);
    table[4 * k + 1] = float((t + 1) * (t - 1) * (t - 2) / 2);
    table[4 * k + 2] = float(-(t + 1) * t * (t - 2) / 2);
    table[4 * k + 3] = float((t + 1) * t * (t - 1) / 6);
  }
  g_table = table;  // lives for the process
  SetCubicWeightTable(g_table);
  return true;
}

const float* cubic_weight_table() {
  return g_table;
}

const int16_t* cubic_weights_fixed() {
  static const std::array<int16_t, size_t(kCubicWeightsFixedEntries)* 4> table = [] {
    std::array<int16_t, size_t(kCubicWeightsFixedEntries) * 4> t{};
    for (int i = 0; i < kCubicWeightsFixedEntries; ++i) {
      const double x = double(i) / kCubicWeightsFixedEntries;
      const int32_t w0 = int32_t(-(8192.0 / 6) * x * (x - 1) * (x - 2));
      const int32_t w1 = int32_t(4096 * (1 + x) * (x - 1) * (x - 2));
      const int32_t w2 = int32_t((1 + x) * -4096 * x * (x - 2));
      t[4 * size_t(i) + 0] = int16_t(w0);
      t[4 * size_t(i) + 1] = int16_t(w1);
      t[4 * size_t(i) + 2] = int16_t(w2);
      t[4 * size_t(i) + 3] = int16_t(8192 - w1 - (w2 + w0));
    }
    return t;
  }();
  return table.data();
}
