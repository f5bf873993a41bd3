#include "rip/CubicWeightTable.h"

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
