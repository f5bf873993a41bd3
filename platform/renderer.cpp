#include "platform/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Renderer {

namespace {

struct PigmentTables {
  std::array<int16_t, 256> absorption{};
  std::array<uint8_t, kDensityTableLength> density{};

  PigmentTables() {
    for (int c = 0; c < 256; ++c)
      absorption[c] = static_cast<int16_t>(std::lround(1024.0 * std::log10(256.0 / (c + 1))));
    for (int a = 0; a < kDensityTableLength; ++a) {
      const long v = std::lround(256.0 * std::pow(10.0, -a / 1024.0) - 1.0);
      density[a] = static_cast<uint8_t>(std::clamp(v, 0L, 255L));
    }
    for (int c = 0; c < 256; ++c) density[absorption[c]] = static_cast<uint8_t>(c);
  }
};

const PigmentTables& Tables() {
  static const PigmentTables tables;
  return tables;
}

}  // namespace

const int16_t* getAbsorptionTable() { return Tables().absorption.data(); }

const uint8_t* getDensityTable() { return Tables().density.data(); }

}  // namespace Renderer
