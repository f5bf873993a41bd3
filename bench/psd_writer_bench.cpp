// Saving a "psd" file: a 4000 x 3000 (12 MP) document with three pixel
// layers (two full size, one a quarter) and a group, PackBits and raw; the
// 1-megapixel case is the quick one the test build runs. The composite is
// made three times (once per colour plane) by design; BM_PsdWriteComposite
// measures that share alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/document_wiring.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/psd/PsdWriter.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"
#include "tests/support/saved_file.h"

namespace {

layer* AddLayer(canvas* c, cruiser_group* group, QDRect r, uint32_t seed) {
  layer* l = new_layer_for_rect(c, r, 0xFF000000u);
  if (l == nullptr) return nullptr;
  l->kind = kFloaterPixel;
  l->bounds = r;
  l->origin_h = int16_t(r.left - l->content_h);
  l->origin_v = int16_t(r.top - l->content_v);
  l->masking_options[1] = 1;
  l->nesting_depth = 1;
  std::vector<uint32_t> row(size_t(r.right - r.left));
  for (int32_t y = r.top; y < r.bottom; ++y) {
    for (size_t x = 0; x < row.size(); ++x)
      row[x] = uint32_t((x * 3 + size_t(y) + seed) % 256) << 24 | uint32_t((x + seed) & 255) << 16 |
               uint32_t(y & 255) << 8 | uint32_t(seed);
    WritePictureRow(colour_plane_of(l), y - l->origin_v, r.left - l->origin_h, int32_t(row.size()),
                    row.data());
  }
  append_child(group, l);
  return l;
}

canvas* MakeDocument(int32_t width, int32_t height, const std::string& path) {
  canvas* c = NewPicture(int16_t(height), int16_t(width), path.c_str(), 0xFFFFFFFFu, false);
  if (c == nullptr) return nullptr;
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x)
      row[size_t(x)] = 0xFF000000u | uint32_t(x & 255) << 16 | uint32_t((x + y) & 255) << 8 | 40u;
    WritePictureRow(colour_plane_of(c), y, 0, width, row.data());
  }
  const auto w = int16_t(width), h = int16_t(height);
  AddLayer(c, c, QDRect{0, 0, h, w}, 1);
  cruiser_group* g = new_layer_group();
  append_child(c, g);
  AddLayer(c, g, QDRect{0, 0, h, w}, 2);
  AddLayer(c, g, QDRect{int16_t(h / 4), int16_t(w / 4), int16_t(h * 3 / 4), int16_t(w * 3 / 4)}, 3);
  return c;
}

std::string BenchPath() {
  const char* dir = std::getenv("TMPDIR");
  const std::filesystem::path folder =
      std::filesystem::path(dir != nullptr ? dir : "/tmp") / "psd-writer-bench";
  std::filesystem::create_directories(folder);
  return (folder / "bench.psd").string();
}

void BM_PsdWrite(benchmark::State& state) {
  if (!StartRasterLibrary()) {
    state.SkipWithError("the tile store does not start");
    return;
  }
  install_document_services();
  const int32_t width = state.range(0) == 12 ? 4000 : 1000;
  const int32_t height = state.range(0) == 12 ? 3000 : 1000;
  const bool raw = state.range(1) != 0;
  const std::string path = BenchPath();
  canvas* c = MakeDocument(width, height, path);
  if (c == nullptr) {
    state.SkipWithError("no document");
    return;
  }
  for (auto _ : state) {
    if (bwtest::SaveDocument(c, write_photoshop_file, false, false, raw) != 0) {
      state.SkipWithError("the save failed");
      break;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
  release_picture(c);
  std::filesystem::remove(path);
}
BENCHMARK(BM_PsdWrite)
    ->ArgNames({"mp", "raw"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({12, 0})
    ->Args({12, 1})
    ->Unit(benchmark::kMillisecond);

// The composite's share: every row composited three times, as the save
// does.
void BM_PsdWriteComposite(benchmark::State& state) {
  if (!StartRasterLibrary()) {
    state.SkipWithError("the tile store does not start");
    return;
  }
  install_document_services();
  const int32_t width = state.range(0) == 12 ? 4000 : 1000;
  const int32_t height = state.range(0) == 12 ? 3000 : 1000;
  canvas* c = MakeDocument(width, height, BenchPath());
  if (c == nullptr) {
    state.SkipWithError("no document");
    return;
  }
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (auto _ : state) {
    for (int plane = 0; plane < 3; ++plane) {
      reset_composite_cache();
      for (int32_t y = 0; y < height; ++y)
        composite_layer_row(c, int16_t(y), 0, int16_t(width), row.data(), false, false, false);
    }
    benchmark::DoNotOptimize(row.data());
  }
  release_picture(c);
}
BENCHMARK(BM_PsdWriteComposite)->ArgNames({"mp"})->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);

}  // namespace
