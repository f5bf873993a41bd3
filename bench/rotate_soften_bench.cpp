// The three-shear rotation and the pyramid soften on 12-megapixel
// pictures: column access of the tile store on its own (pass 2 of the
// rotation goes through it), a whole document turned by 30 and by 90
// degrees, and soften at radius 2, 10 and 100 (about 2, 4 and 7 column-and-
// row passes; the time should grow about linearly with that count) and the
// float-free high pass at radius 3. Targets: column access at least 150 Mpx/s,
// a 30-degree document rotation under 1 s and a 90-degree one under 0.6 s,
// soften at radius 100 under 1.5 s and at radius 3 under 0.4 s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/undo/UndoStack.h"
#include "app/effects/image/PixelFilters.h"
#include "app/effects/image/RotateDocument.h"
#include "rip/PicDB.h"
#include "rip/TilePictureRef.h"
#include "rip/Tiles.h"

namespace {

void fill(TilePicture* p, int32_t rows, int32_t cols, uint32_t seed) {
  std::vector<uint32_t> row(static_cast<size_t>(cols));
  for (int32_t y = 0; y < rows; ++y) {
    for (auto& w : row) w = (seed = seed * 1664525u + 1013904223u) & 0x00FFFFFFu;
    WritePictureRow(p, y, 0, cols, row.data());
  }
}

bool started() {
  // The tile store's budget, as start-up sets it.
  static const bool ok = StartRasterLibrary();
  return ok;
}

void BM_ColumnAccess(benchmark::State& state) {
  if (!started()) {
    state.SkipWithError("no tile store");
    return;
  }
  const auto cols = int16_t(state.range(0)), rows = int16_t(state.range(1));
  TilePictureRef p;
  p.Create(nullptr, cols, rows, 0, kPixelARGB, 0, 0.0, 0.0);
  fill(p.GetPicture(), rows, cols, 3);
  std::vector<uint32_t> column(static_cast<size_t>(rows));
  for (auto _ : state) {
    for (int16_t x = 0; x < cols; ++x) {
      ReadPictureColumn(p.GetPicture(), 0, x, rows, column.data());
      WritePictureColumn(p.GetPicture(), 0, x, rows, column.data());
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * cols * rows);
}
BENCHMARK(BM_ColumnAccess)->Args({4000, 3000})->Args({256, 192})->Unit(benchmark::kMillisecond);

void BM_RotateDocument(benchmark::State& state) {
  if (!started()) {
    state.SkipWithError("no tile store");
    return;
  }
  const auto cols = int16_t(state.range(0)), rows = int16_t(state.range(1));
  const auto degrees = double(state.range(2));
  canvas* document = NewPicture(rows, cols, "bench", 0xFFFFFFFF, false);
  if (document == nullptr) {
    state.SkipWithError("no document");
    return;
  }
  set_current_picture(document);
  fill(document->colour_plane.GetPicture(), rows, cols, 1);
  for (auto _ : state) {
    if (!fximage::rotate_document(degrees, false).ok()) {
      state.SkipWithError("rotation failed");
      break;
    }
    state.PauseTiming();
    undo_command(true);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * cols * rows);
  set_current_picture(nullptr);
  release_picture(document);
}
BENCHMARK(BM_RotateDocument)
    ->Args({4000, 3000, 30})
    ->Args({4000, 3000, 90})
    ->Args({256, 192, 30})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void BM_Soften(benchmark::State& state) {
  if (!started()) {
    state.SkipWithError("no tile store");
    return;
  }
  const auto cols = int16_t(state.range(0)), rows = int16_t(state.range(1));
  const auto radius = float(state.range(2));
  TilePictureRef source, scratch, keep;
  source.Create(nullptr, cols, rows, 0, kPixelARGB, 0, 0.0, 0.0);
  scratch.Create(nullptr, cols, rows, 0, kPixelARGB, 0, 0.0, 0.0);
  keep.Create(nullptr, cols, rows, 0, kPixelARGB, 0, 0.0, 0.0);
  fill(source.GetPicture(), rows, cols, 5);
  const fximage::FilterBounds bounds{rows, cols, false};
  const QDRect rect{0, 0, rows, cols};
  fximage::PixelFilterState filter;
  for (auto _ : state) {
    const bool ok =
        state.range(3) == 0
            ? fximage::soften_color_pixels(&filter, bounds, source.GetPicture(),
                                           scratch.GetPicture(), rect, radius, nullptr, false)
            : fximage::highpass_color_pixels(&filter, bounds, source.GetPicture(),
                                             scratch.GetPicture(), keep.GetPicture(), rect, radius,
                                             nullptr, false);
    if (!ok) {
      state.SkipWithError("no line buffers");
      break;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * cols * rows);
}
// Soften at 2, 3, 10 and 100; high pass at 3. The small size is the smoke run.
BENCHMARK(BM_Soften)
    ->Args({4000, 3000, 2, 0})
    ->Args({4000, 3000, 3, 0})
    ->Args({4000, 3000, 10, 0})
    ->Args({4000, 3000, 100, 0})
    ->Args({4000, 3000, 3, 1})
    ->Args({256, 192, 10, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
