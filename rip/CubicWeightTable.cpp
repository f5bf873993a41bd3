#include "rip/CubicWeightTable.h"

#include <array>
#include <cstddef>

#include "rip/SubpixelSampling.h"

namespace {

// Computed by the compiler into read-only data: start-up only installs it,
// and a page of it is first read by a cubic sample. The arithmetic is the
// same IEEE double arithmetic (no contraction into fused multiply-adds is
// allowed in this build), so every entry is the float a run-time loop gives.
constexpr std::array<float, size_t(kCubicWeightEntries)* 4> kTable = [] {
  std::array<float, size_t(kCubicWeightEntries) * 4> table{};
  for (int k = 0; k < kCubicWeightEntries; ++k) {
    const double t = double(k) / kCubicWeightEntries;
    table[4 * size_t(k) + 0] = float(-t * (t - 1) * (t - 2) / 6);
    table[4 * size_t(k) + 1] = float((t + 1) * (t - 1) * (t - 2) / 2);
    table[4 * size_t(k) + 2] = float(-(t + 1) * t * (t - 2) / 2);
    table[4 * size_t(k) + 3] = float((t + 1) * t * (t - 1) / 6);
  }
  return table;
}();

}  // namespace

bool build_cubic_weight_table() {
  SetCubicWeightTable(kTable.data());
  return true;
}

const float* cubic_weight_table() {
  return kTable.data();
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
