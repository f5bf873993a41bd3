#include "BrushEngine/merge/WetLookupTables.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>

namespace {

struct WetTables {
  std::unique_ptr<int16_t[]> density;
  std::unique_ptr<uint8_t[]> absorption;
  // Set (release) once both exist; the first reader may be a painting
  // thread, so building is serialised and a reader that sees it set sees
  // the tables' contents.
  std::atomic<bool> built{false};
  std::mutex building;
};

WetTables& WetTablesOf() {
  static WetTables tables;
  return tables;
}

}  // namespace

bool build_wet_lookup_tables() {
  WetTables& t = WetTablesOf();
  if (t.built.load(std::memory_order_acquire)) return true;
  std::lock_guard<std::mutex> lock(t.building);
  if (t.built.load(std::memory_order_relaxed)) return true;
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
  t.built.store(true, std::memory_order_release);
  return true;
}

const int16_t* wet_density_table() {
  return build_wet_lookup_tables() ? WetTablesOf().density.get() : nullptr;
}

const uint8_t* wet_absorption_table() {
  return build_wet_lookup_tables() ? WetTablesOf().absorption.get() : nullptr;
}

void reset_wet_lookup_tables_for_tests() {
  WetTables& t = WetTablesOf();
  std::lock_guard<std::mutex> lock(t.building);
  t.built.store(false, std::memory_order_relaxed);
  t.density.reset();
  t.absorption.reset();
}
