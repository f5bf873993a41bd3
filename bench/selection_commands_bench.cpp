// The whole-selection commands over a full-canvas mask, per canvas size
// (height, width): Invert reads and writes every pixel (bound 30 ms at
// 3000 x 4000, 48 MB each way), Select None copies the mask of the marquee
// rectangle for Reselect and clears it (60 ms), and Reselect writes the copy
// back (60 ms). Undo and recording are off so that only the pixel work is
// timed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/SelectionCommands.h"
#include "app/services/Progress.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"
#include "support/bench_canvas.h"

namespace {

// A canvas whose mask varies along the diagonals, selected as a whole.
canvas* make_document(int32_t h, int32_t w) {
  canvas* doc = bwbench::make_filled_canvas(h, w, 12000, 0x00FFFFFF, [](int32_t x, int32_t y) {
    return (uint32_t((x + y) & 0x7F) << 24) | uint32_t(x * 2654435761u & 0xFFFFFF);
  });
  doc->marquee_rect = QDRect{0, 0, int16_t(h), int16_t(w)};
  doc->has_marquee = 1;
  doc->selection_active = 1;
  doc->selection_draw_mode = 2;
  set_progress_suppressed(true);
  return doc;
}

void done(canvas* doc) {
  set_progress_suppressed(false);
  free_saved_selection(doc);
  set_current_picture(nullptr);
  release_picture(doc);
}

void BM_InvertSelection(benchmark::State& st) {
  canvas* doc = make_document(int32_t(st.range(0)), int32_t(st.range(1)));
  for (auto _ : st) invert_selection_mask(false);
  st.SetItemsProcessed(st.iterations() * st.range(0) * st.range(1));
  done(doc);
}

void BM_SelectNoneSaving(benchmark::State& st) {
  canvas* doc = make_document(int32_t(st.range(0)), int32_t(st.range(1)));
  for (auto _ : st) {
    select_none(doc);
    st.PauseTiming();
    reselect_selection(doc);
    st.ResumeTiming();
  }
  st.SetItemsProcessed(st.iterations() * st.range(0) * st.range(1));
  done(doc);
}

void BM_Reselect(benchmark::State& st) {
  canvas* doc = make_document(int32_t(st.range(0)), int32_t(st.range(1)));
  for (auto _ : st) {
    st.PauseTiming();
    select_none(doc);
    st.ResumeTiming();
    reselect_selection(doc);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0) * st.range(1));
  done(doc);
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Args({300, 400})->Args({3000, 4000})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_InvertSelection)->Apply(sizes);
BENCHMARK(BM_SelectNoneSaving)->Apply(sizes);
BENCHMARK(BM_Reselect)->Apply(sizes);

}  // namespace
