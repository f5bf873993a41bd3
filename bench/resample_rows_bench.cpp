// The row resampler on synthetic rows: 2x cubic and bilinear enlargement,
// a 4:1 box reduction and a 2x float enlargement. Rates are output pixels a
// second for the enlargers and source pixels a second for the reduction.
// Then Resize Image end to end: a document with three layers doubled, and
// undone between runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/undo/UndoStack.h"
#include "app/effects/image/ResampleRows.h"
#include "app/effects/image/ResizeImage.h"
#include "rip/CubicWeightTable.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

struct Source {
  std::vector<uint32_t> row;
  bool floats = false;
};

void read_row(void* data, uint32_t* row) {
  const auto* s = static_cast<const Source*>(data);
  std::copy(s->row.begin(), s->row.end(), row);
}

int16_t take_row(void* data, const uint32_t* row) {
  benchmark::DoNotOptimize(row);
  ++*static_cast<int64_t*>(data);
  return 0;
}

Source make_source(int32_t cols, bool floats) {
  Source s;
  s.floats = floats;
  s.row.resize(size_t(cols));
  uint32_t v = 0x12345678u;
  for (auto& w : s.row) {
    v = v * 1664525u + 1013904223u;
    w = floats ? std::bit_cast<uint32_t>(float(v >> 8) / 16777216.0f) : v;
  }
  return s;
}

void run(benchmark::State& state, bool smooth, int8_t method, int32_t factor_num,
         int32_t factor_den, bool count_source) {
  build_cubic_weight_table();
  const auto cols = int32_t(state.range(0)), rows = int32_t(state.range(1));
  const int32_t dst_cols = cols * factor_num / factor_den,
                dst_rows = rows * factor_num / factor_den;
  Source src = make_source(cols, method == 3);
  int64_t written = 0;
  for (auto _ : state) {
    written = 0;
    const int16_t r = resample_rows(smooth, rows, cols, dst_rows, dst_cols, &read_row, &src,
                                    &take_row, &written, false, method, 0.0, 1.0);
    if (r != 0) state.SkipWithError("resample_rows failed");
  }
  const int64_t pixels = count_source ? int64_t(rows) * cols : int64_t(dst_rows) * dst_cols;
  state.SetItemsProcessed(state.iterations() * pixels);
  state.counters["Mpx/s"] = benchmark::Counter(double(state.iterations()) * double(pixels) / 1e6,
                                               benchmark::Counter::kIsRate);
}

void BM_CubicEnlarge2x(benchmark::State& state) {
  run(state, true, 0, 2, 1, false);
}
void BM_BilinearEnlarge2x(benchmark::State& state) {
  run(state, false, 0, 2, 1, false);
}
void BM_BoxReduce4to1(benchmark::State& state) {
  run(state, false, 0, 1, 4, true);
}
void BM_FloatCubicEnlarge2x(benchmark::State& state) {
  run(state, true, 3, 2, 1, false);
}

// 4000 x 3000 is 12 Mpx (48 Mpx out of the enlargers); 8000 x 6000 is the
// reduction's 48 Mpx source. The small size is the test build's smoke run.
BENCHMARK(BM_CubicEnlarge2x)->Args({4000, 3000})->Args({256, 192})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BilinearEnlarge2x)
    ->Args({4000, 3000})
    ->Args({256, 192})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxReduce4to1)->Args({8000, 6000})->Args({256, 192})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloatCubicEnlarge2x)
    ->Args({4000, 3000})
    ->Args({256, 192})
    ->Unit(benchmark::kMillisecond);

void fill(TilePicture* plane, int32_t rows, int32_t cols, uint32_t seed) {
  std::vector<uint32_t> row(static_cast<size_t>(cols));
  for (int32_t y = 0; y < rows; ++y) {
    for (auto& w : row) w = seed = seed * 1664525u + 1013904223u;
    WritePictureRow(plane, y, 0, cols, row.data());
  }
}

void BM_ResizeImageDocument2x(benchmark::State& state) {
  build_cubic_weight_table();
  // The tile store's budget, as start-up sets it: without it the store
  // holds a handful of tiles and the run measures the scratch file. Once:
  // it forgets the scratch file's positions.
  static const bool started = StartRasterLibrary();
  if (!started) {
    state.SkipWithError("no tile store");
    return;
  }
  const auto cols = int16_t(state.range(0)), rows = int16_t(state.range(1));
  canvas* document = NewPicture(rows, cols, "bench", 0xFFFFFFFF, false);
  if (document == nullptr) {
    state.SkipWithError("no document");
    return;
  }
  set_current_picture(document);
  fill(document->colour_plane.GetPicture(), rows, cols, 1);
  for (uint32_t i = 0; i < 3; ++i) {
    layer* l = new_layer(rows, cols, 0xFF000000);
    l->bounds = QDRect{0, 0, rows, cols};
    fill(l->colour_plane.GetPicture(), rows, cols, 7 + i);
    append_child(document, l);
  }
  for (auto _ : state) {
    if (!fximage::resize_image_document(2.0, nullptr, false).ok()) {
      state.SkipWithError("resize failed");
      break;
    }
    state.PauseTiming();
    undo_command(true);
    state.ResumeTiming();
  }
  set_current_picture(nullptr);
  release_picture(document);
}
// 4000 x 3000 with three layers; the small size is the smoke run.
BENCHMARK(BM_ResizeImageDocument2x)
    ->Args({4000, 3000})
    ->Args({256, 192})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
