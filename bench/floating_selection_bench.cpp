// Floating, dropping and clearing through the selection, per canvas size
// (height, width): a masked float of the whole canvas (bound 150 ms at
// 3000 x 2000), the drop of a full piece with its white-amount unpack and
// pack per pixel (200 ms), a clear through the selection of a watercolour
// layer with its three extra planes (150 ms) and a shift of the selection
// mask (40 ms). Undo is off so that only the pixel work is timed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/FloatingSelection.h"
#include "app/document/selection/SelectionPixels.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"
#include "support/bench_canvas.h"

namespace {

// A canvas whose mask selects a diagonal band partly, the rest fully.
canvas* make_document(int32_t h, int32_t w) {
  canvas* doc = bwbench::make_filled_canvas(h, w, 4000, 0x00FFFFFF, [](int32_t x, int32_t y) {
    return (uint32_t((x + y) & 0xFF) << 24) | uint32_t(x * 2654435761u & 0xFFFFFF);
  });
  doc->marquee_rect = QDRect{0, 0, int16_t(h), int16_t(w)};
  return doc;
}

void done(canvas* doc) {
  set_current_picture(nullptr);
  release_picture(doc);
}

void BM_FloatMaskedWholeCanvas(benchmark::State& st) {
  canvas* doc = make_document(int32_t(st.range(0)), int32_t(st.range(1)));
  for (auto _ : st) {
    float_selection_to_layer(doc, doc, false, true, false, false);
    st.PauseTiming();
    cruiser* made = doc->current_floater;
    doc->current_floater = nullptr;
    unlink_floater(made);
    release_cruiser(made);
    st.ResumeTiming();
  }
  st.SetItemsProcessed(st.iterations() * st.range(0) * st.range(1));
  done(doc);
}

void BM_DropFullPiece(benchmark::State& st) {
  const int32_t h = int32_t(st.range(0)), w = int32_t(st.range(1));
  canvas* doc = make_document(h, w);
  const QDRect all{0, 0, int16_t(h), int16_t(w)};
  layer* holder = new_layer_for_rect(doc, all, 0x20808080);
  holder->bounds = all;
  append_child(doc, holder);
  for (auto _ : st) {
    st.PauseTiming();
    layer* piece = new_layer_for_rect(doc, all, 0x40336699);
    piece->bounds = all;
    append_child(holder, piece);
    st.ResumeTiming();
    drop_layer(doc, piece, false);
  }
  st.SetItemsProcessed(st.iterations() * h * w);
  done(doc);
}

void BM_ClearWatercolourThroughSelection(benchmark::State& st) {
  const int32_t h = int32_t(st.range(0)), w = int32_t(st.range(1));
  canvas* doc = make_document(h, w);
  layer* wc = new_layer(h, w, 0x10FFFFFF);
  wc->kind = kFloaterWaterColour;
  for (TilePictureRef* plane : {&wc->depth_plane, &wc->wet_plane, &wc->wet_paint_plane})
    plane->Create(wc, wc->width, wc->height, 0x0FF3FC0F, kPixelARGB, 0, 0.0, 0.0);
  const QDRect all{0, 0, int16_t(h), int16_t(w)};
  for (auto _ : st) clear_area_through_selection(doc, wc, all, kTransparentFill, true, false);
  st.SetItemsProcessed(st.iterations() * h * w);
  release_cruiser(wc);
  done(doc);
}

void BM_OffsetSelectionMask(benchmark::State& st) {
  canvas* doc = make_document(int32_t(st.range(0)), int32_t(st.range(1)));
  int32_t step = 1;
  for (auto _ : st) {
    offset_selection_mask(doc, step, -step);
    step = -step;
  }
  st.SetItemsProcessed(st.iterations() * st.range(0) * st.range(1));
  done(doc);
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Args({300, 400})->Args({2000, 3000})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FloatMaskedWholeCanvas)->Apply(sizes);
BENCHMARK(BM_DropFullPiece)->Apply(sizes);
BENCHMARK(BM_ClearWatercolourThroughSelection)->Apply(sizes);
BENCHMARK(BM_OffsetSelectionMask)->Apply(sizes);

}  // namespace
