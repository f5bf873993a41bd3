// The CMYK separations over the shipped tables (resources/Brushwerk
// Separations, four inks, 16 primaries): RGB rows to ink words on
// photographic data, where neighbouring pixels differ so the one-entry memo
// never hits (bound: 60 Mpx/s), ink rows back to RGB (bound: 30 Mpx/s; the
// vector form runs near 150 on one core of a loaded machine), one
// plate, and building the tables from the resources (bound: 20 ms).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "app/printing/SeparationTables.h"
#include "app/services/ResourceFileHelpers.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"

namespace {

constexpr uint32_t kSetupType = 0x515A4550;  // 'QZEP'
constexpr uint32_t kTableType = 0x515A4D58;  // 'QZMX'

struct ShippedResources {
  std::vector<uint8_t> setup, table;
  bool ok = false;
};

const ShippedResources& shipped() {
  static const ShippedResources r = [] {
    ShippedResources out;
    const std::filesystem::path here =
        std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::string path = (here / "resources" / "Brushwerk Separations").string();
    const int16_t file = open_resource_file(TVXStringUTF8(path.c_str()), false);
    if (file <= 0) return out;
    out.ok = read_named_resource_bytes(file, kSetupType, "Standard", &out.setup) &&
             read_named_resource_bytes(file, kTableType, "Standard", &out.table);
    CloseResFile(file);
    return out;
  }();
  return r;
}

bool load() {
  return shipped().ok && adopt_separation_resources(shipped().setup, shipped().table);
}

// A smooth gradient with grain: every pixel differs from its neighbour.
std::vector<uint32_t> photographic_row(int32_t n) {
  std::vector<uint32_t> row(static_cast<size_t>(n));
  uint32_t noise = 12345;
  for (int32_t x = 0; x < n; ++x) {
    noise = noise * 1103515245u + 12345u;
    const uint32_t grain = (noise >> 16) & 7;
    const uint32_t r = uint32_t(x * 255 / n) ^ grain, g = uint32_t((x * 7) & 255) ^ grain,
                   b = 255 - uint32_t(x * 255 / n);
    row[size_t(x)] = r << 16 | g << 8 | b;
  }
  return row;
}

constexpr int32_t kRow = 4096;

void BM_RgbToCmykRow(benchmark::State& state) {
  if (!load()) {
    state.SkipWithError("no shipped separations");
    return;
  }
  const std::vector<uint32_t> row = photographic_row(kRow);
  std::vector<uint32_t> out(kRow);
  for (auto _ : state) {
    rgb_to_cmyk_row(row.data(), out.data(), kRow);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["Mpx/s"] =
      benchmark::Counter(double(state.iterations()) * kRow / 1e6, benchmark::Counter::kIsRate);
  reset_separation_tables_for_tests();
}
BENCHMARK(BM_RgbToCmykRow);

void BM_RgbToPlateRow(benchmark::State& state) {
  if (!load()) {
    state.SkipWithError("no shipped separations");
    return;
  }
  const std::vector<uint32_t> row = photographic_row(kRow);
  std::vector<uint8_t> out(kRow);
  for (auto _ : state) {
    rgb_to_plate_row(row.data(), out.data(), kRow, 1);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["Mpx/s"] =
      benchmark::Counter(double(state.iterations()) * kRow / 1e6, benchmark::Counter::kIsRate);
  reset_separation_tables_for_tests();
}
BENCHMARK(BM_RgbToPlateRow);

void BM_CmykToRgbRow(benchmark::State& state) {
  if (!load()) {
    state.SkipWithError("no shipped separations");
    return;
  }
  const std::vector<uint32_t> rgb = photographic_row(kRow);
  std::vector<uint32_t> ink(kRow), out(kRow);
  rgb_to_cmyk_row(rgb.data(), ink.data(), kRow);
  for (auto _ : state) {
    cmyk_to_rgb_row(ink.data(), out.data(), kRow);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["Mpx/s"] =
      benchmark::Counter(double(state.iterations()) * kRow / 1e6, benchmark::Counter::kIsRate);
  reset_separation_tables_for_tests();
}
BENCHMARK(BM_CmykToRgbRow);

void BM_BuildTables(benchmark::State& state) {
  if (!shipped().ok) {
    state.SkipWithError("no shipped separations");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(load());
  reset_separation_tables_for_tests();
}
BENCHMARK(BM_BuildTables)->Unit(benchmark::kMillisecond);

}  // namespace
