// Library record files: writing a 4000 x 3000 layer as an item (850 tile
// blocks, about 49 MB; the bound is 200 MB a second), loading it back (300
// MB a second), and a selector's walk over 500 items reading only their
// 'FLOT' and 'PICT' records (under 100 ms), bare and as the pattern selector
// loads them (its 30 x 30 cells cut, the chosen item loaded).
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/materials/FloaterRecords.h"
#include "app/materials/PatternLibraries.h"
#include "app/materials/PatternSelectors.h"
#include "app/materials/materials_wiring.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace fs = std::filesystem;

namespace {

std::string TempLibrary(const char* name) {
  return (fs::temp_directory_path() / name).string();
}

layer* MakeLayer(int16_t height, int16_t width) {
  // The tile store's budget as start-up sets it: without it, a few tiles
  // stay in memory and the rest is timed going through the scratch file.
  ComputeTileBudget(GetTileManager());
  layer* l = new_layer(height, width, 0);
  if (l == nullptr) return nullptr;
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) row[size_t(x)] = uint32_t(x * 2654435761u ^ y);
    PutPictureRow(colour_plane_of(l), int16_t(y), 0, width, row.data());
  }
  l->bounds = {0, 0, height, width};
  return l;
}

constexpr int16_t kHeight = 3000, kWidth = 4000;
constexpr int64_t kLayerBytes = int64_t(kHeight) * kWidth * 4;

void BM_AddLayerItem(benchmark::State& state) {
  layer* source = MakeLayer(kHeight, kWidth);
  const std::string path = TempLibrary("bench_add.ptl");
  for (auto _ : state) {
    state.PauseTiming();
    create_library_file(path, kPatternLibraryKind);
    std::unique_ptr<LibraryRecordFile> f = open_library_file(path);
    state.ResumeTiming();
    if (f == nullptr || !add_floater_record(*f, source, "Big", true, 0, 0).ok()) {
      state.SkipWithError("not written");
      break;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kLayerBytes);
  release_cruiser(source);
  fs::remove(path);
}
BENCHMARK(BM_AddLayerItem)->Unit(benchmark::kMillisecond);

void BM_LoadLayerItem(benchmark::State& state) {
  const std::string path = TempLibrary("bench_load.ptl");
  create_library_file(path, kPatternLibraryKind);
  std::unique_ptr<LibraryRecordFile> f = open_library_file(path);
  layer* source = MakeLayer(kHeight, kWidth);
  Result<RecordLocation> at = add_floater_record(*f, source, "Big", true, 0, 0);
  release_cruiser(source);
  if (!at.ok()) {
    state.SkipWithError("not written");
    return;
  }
  for (auto _ : state) {
    cruiser* loaded = load_floater_record(*f, at.value(), true, 1).value_or(nullptr);
    if (loaded == nullptr) {
      state.SkipWithError("not loaded");
      break;
    }
    release_cruiser(loaded);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kLayerBytes);
  fs::remove(path);
}
BENCHMARK(BM_LoadLayerItem)->Unit(benchmark::kMillisecond);

void BM_ListItems(benchmark::State& state) {
  const std::string path = TempLibrary("bench_list.ptl");
  create_library_file(path, kPatternLibraryKind);
  std::unique_ptr<LibraryRecordFile> f = open_library_file(path);
  layer* source = MakeLayer(64, 64);
  for (int i = 0; i < 500; ++i)
    if (!add_floater_record(*f, source, "Item " + std::to_string(i), true, 0, 0).ok()) {
      state.SkipWithError("not written");
      release_cruiser(source);
      return;
    }
  release_cruiser(source);
  for (auto _ : state) {
    int32_t thumbnails = 0;
    rewind_library_file(*f);
    std::vector<uint8_t> body, thumbnail;
    while (next_floater_record(*f, nullptr, nullptr, &body)) {
      RecordLocation at;
      std::memcpy(&at.block, &body[40], 4);
      std::memcpy(&at.offset, &body[44], 4);
      uint32_t type = 0;
      if (read_library_record(*f, at, &type, &thumbnail)) ++thumbnails;
    }
    benchmark::DoNotOptimize(thumbnails);
  }
  fs::remove(path);
}
BENCHMARK(BM_ListItems)->Unit(benchmark::kMillisecond);

void BM_PatternSelectorLoadItems(benchmark::State& state) {
  const fs::path root = fs::temp_directory_path() / "bench_pattern_selector";
  fs::remove_all(root);
  fs::create_directories(root / "app" / "P");
  fs::create_directories(root / "user" / "P");
  const std::string path = (root / "app" / "P" / "Lib.ptl").string();
  create_library_file(path, kPatternLibraryKind);
  {
    std::unique_ptr<LibraryRecordFile> f = open_library_file(path);
    layer* source = MakeLayer(64, 64);
    for (int i = 0; i < 500; ++i)
      if (!add_floater_record(*f, source, "Item " + std::to_string(i), true, 0, 0).ok()) {
        state.SkipWithError("not written");
        release_cruiser(source);
        return;
      }
    release_cruiser(source);
  }
  if (!open_default_libraries_in(PortfolioKind::kPatterns, (root / "app").string() + "/",
                                 (root / "user").string() + "/", "P")) {
    state.SkipWithError("libraries not opened");
    return;
  }
  for (auto _ : state) {
    GetPatternSelector().LoadItems();
    benchmark::DoNotOptimize(GetPatternSelector().GetItemCount());
  }
  state.counters["items"] = double(GetPatternSelector().GetItemCount());
  reset_materials_for_tests();
  fs::remove_all(root);
}
BENCHMARK(BM_PatternSelectorLoadItems)->Unit(benchmark::kMillisecond);

}  // namespace
