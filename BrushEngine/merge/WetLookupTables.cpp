#include "BrushEngine/merge/WetLookupTables.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace {

struct WetTables {
  std::unique_ptr<int16_t[]> density;
  std::unique_ptr<uint8_t[]> absorption;
};

WetTables& WetTablesOf() {
  static WetTables tables;
  return tables;
}

}  // namespace

bool build_wet_lookup_tables() {
  WetTables& t = WetTablesOf();
  if (t.density && t.absorption) return true;
  std::unique_ptr<int16_t[]> density(new (std::nothrow) int16_t[256]);
  if (!density) return false;
  density[0] = 1023;
  for (int c = 1; c < 256; ++c)
    density[size_t(c)] = int16_t(std::trunc(-std::log10(double(c) / 255.0) * 1024.0 / 3.0 + 0.5));
  std::unique_ptr<uint8_t[]> absorption(new (std::nothrow) uint8_t[kAbsorptionTableSize]);
  if (!absorption) return false;  // the density table goes with it
  for (int s = 0; s < kAbsorptionTableSize; ++s) {
    const double v = 255.0 * std::pow(10.0, -3.0 * double(s) / 1024.0);
    absorption[size_t(s)] = uint8_t(std::trunc(std::min(255.0, std::max(0.0, v)) + 0.5));
  }
  t.density = std::move(density);
  t.absorption = std::move(absorption);
  return true;
}

const int16_t* wet_density_table() {
  return build_wet_lookup_tables() ? WetTablesOf().density.get() : nullptr;
}

const uint8_t* wet_absorption_table() {
  return build_wet_lookup_tables() ? WetTablesOf().absorption.get() : nullptr;
}

void reset_wet_lookup_tables_for_tests() {
  WetTablesOf() = WetTables{};
}
