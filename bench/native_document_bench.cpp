// The native document writer and reader over whole documents in memory:
// a photographic and a blank white canvas, the same with three full-size
// layers, and the read of the photographic file with and without them.
// Counters: MB/s of pixel data and the output ratio.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/NativeDocument.h"
#include "app/fileio/fileio_wiring.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

struct CanvasDeleter {
  void operator()(canvas* c) const { release_picture(c); }
};
using CanvasPtr = std::unique_ptr<canvas, CanvasDeleter>;

void paint(TilePicture* p, int32_t y0, int32_t x0, int32_t rows, int32_t columns, bool photo,
           uint32_t seed) {
  std::vector<uint32_t> row(static_cast<size_t>(columns));
  uint32_t noise = seed * 2654435761u + 1;
  for (int32_t y = 0; y < rows; ++y) {
    for (int32_t x = 0; x < columns; ++x) {
      if (!photo) {
        row[size_t(x)] = 0x00FFFFFFu;
        continue;
      }
      noise = noise * 1664525u + 1013904223u;
      const uint32_t n = (noise >> 28) & 7;
      row[size_t(x)] = uint32_t(((x + y) / 9 + n) & 0xFF) << 16 |
                       uint32_t((y / 5 + x / 17 + n) & 0xFF) << 8 | uint32_t((x / 3 + n) & 0xFF);
    }
    WritePictureRow(p, y0 + y, x0, columns, row.data());
  }
}

// Without the raster library started the tiles live in the scratch file,
// and a large document measures the disk instead of the codec.
CanvasPtr make_document(int32_t w, int32_t h, bool photo, int layers) {
  if (!StartRasterLibrary()) return nullptr;
  CanvasPtr c(NewPicture(h, w, "bench", 0, false));
  if (!c) return nullptr;
  paint(colour_plane_of(c.get()), 0, 0, h, w, photo, 1);
  for (int i = 0; i < layers; ++i) {
    const QDRect r{0, 0, int16_t(h), int16_t(w)};
    layer* l = new_layer_for_rect(c.get(), r, 0);
    l->bounds = r;
    paint(colour_plane_of(l), -l->origin_v, -l->origin_h, h, w, photo, uint32_t(i + 2));
    append_child(c.get(), l);
  }
  return c;
}

void run_write(benchmark::State& state, bool photo, int layers) {
  reset_fileio_for_tests();
  const auto w = int32_t(state.range(0)), h = int32_t(state.range(1));
  CanvasPtr c = make_document(w, h, photo, layers);
  if (!c) {
    state.SkipWithError("no document");
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    if (bw::fileio::WriteRiffDocument(&out, c.get(), true, false) != 0)
      state.SkipWithError("write");
    bytes = size_t(out.tellp());
    benchmark::DoNotOptimize(bytes);
  }
  const double pixels = double(w) * h * 4.0 * (layers + 1);
  state.SetBytesProcessed(int64_t(state.iterations() * pixels));
  state.counters["ratio"] = double(bytes) / pixels;
}

void BM_WritePhotographic(benchmark::State& state) {
  run_write(state, true, 0);
}
void BM_WriteBlankWhite(benchmark::State& state) {
  run_write(state, false, 0);
}
void BM_WriteThreeLayers(benchmark::State& state) {
  run_write(state, true, 3);
}

void run_read(benchmark::State& state, int layers) {
  reset_fileio_for_tests();
  const auto w = int32_t(state.range(0)), h = int32_t(state.range(1));
  std::string file;
  {
    CanvasPtr c = make_document(w, h, true, layers);
    if (!c) {
      state.SkipWithError("no document");
      return;
    }
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    bw::fileio::WriteRiffDocument(&out, c.get(), true, false);
    file = out.str();
  }
  for (auto _ : state) {
    std::istringstream in(file, std::ios::binary);
    CanvasPtr back(bw::fileio::ReadRiffDocument(&in, "bench", {}));
    if (!back) state.SkipWithError("read");
  }
  state.SetBytesProcessed(int64_t(state.iterations() * double(w) * h * 4.0 * (layers + 1)));
}

void BM_ReadPhotographic(benchmark::State& state) {
  run_read(state, 0);
}
void BM_ReadThreeLayers(benchmark::State& state) {
  run_read(state, 3);
}

// 8000 x 8000: a whole picture far larger than the caches, its rows read
// a band at a time.
BENCHMARK(BM_WritePhotographic)
    ->Args({400, 300})
    ->Args({4000, 3000})
    ->Args({8000, 8000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBlankWhite)
    ->Args({400, 300})
    ->Args({4000, 3000})
    ->Args({8000, 8000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteThreeLayers)->Args({400, 300})->Args({4000, 3000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPhotographic)->Args({400, 300})->Args({4000, 3000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadThreeLayers)->Args({400, 300})->Args({4000, 3000})->Unit(benchmark::kMillisecond);

}  // namespace
