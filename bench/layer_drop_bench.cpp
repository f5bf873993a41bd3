// Merging one full layer into the canvas, per canvas size (height, width):
// with the normal kernel (bound 80 ms at 3000 x 2000), through an enabled
// layer mask (120 ms) and with the depth combined (160 ms). The layer stays
// in the document, so every run merges the same pixels. And the drop of a
// liquid-ink layer spanning a 1200 x 1600 canvas and its margins, painted
// in two bands, at 1 and at 8 threads: the merge of the tiles that show, on
// the team when there are threads, with undo off.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdint>
#include <vector>

#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/LayerDrop.h"
#include "app/document/selection/LayerMasks.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

enum Variant { kNormal = 0, kMasked = 1, kDepth = 2 };

void BM_MergeLayerIntoCanvas(benchmark::State& st) {
  const int32_t h = int32_t(st.range(0)), w = int32_t(st.range(1));
  reset_tile_store_for_tests();
  GetTileManager()->max_tiles = 4000;
  canvas* doc = NewPicture(h, w, "bench", 0x00FFFFFF, false);
  set_current_picture(doc);
  doc->undo_disabled = 1;
  const QDRect all{0, 0, int16_t(h), int16_t(w)};
  layer* l = new_layer_for_rect(doc, all, 0x40336699);
  l->bounds = all;
  append_child(doc, l);
  if (st.range(2) == kMasked && create_layer_mask(l, all, all, 200)) l->mask_enabled = 1;
  if (st.range(2) == kDepth) {
    doc->depth_plane.Create(doc, w, h, 0x100, kPixelARGB, 0, 0.0, 0.0);
    l->depth_plane.Create(l, l->width, l->height, 0x80, kPixelARGB, 0, 0.0, 0.0);
    l->depth_method = 1;
  }
  for (auto _ : st) merge_layer_into_canvas(doc, l, 0, 0x10000);
  st.SetItemsProcessed(st.iterations() * h * w);
  set_current_picture(nullptr);
  release_picture(doc);
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int64_t v : {kNormal, kMasked, kDepth}) b->Args({300, 400, v})->Args({2000, 3000, v});
  b->ArgNames({"h", "w", "variant"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_MergeLayerIntoCanvas)->Apply(sizes);

void BM_DropLiquidInkLayer(benchmark::State& st) {
  constexpr int16_t kHeight = 1200, kWidth = 1600, kMargin = 40;
  const int kept = omp_get_max_threads();
  omp_set_num_threads(int(st.range(0)));
  reset_tile_store_for_tests();
  GetTileManager()->max_tiles = 4000;
  canvas* doc = NewPicture(kHeight, kWidth, "bench", 0x00FFFFFF, false);
  set_current_picture(doc);
  doc->undo_disabled = 1;
  const QDRect r{-kMargin, -kMargin, kHeight + kMargin, kWidth + kMargin};
  const int32_t lw = r.right - r.left, lh = r.bottom - r.top;
  std::vector<uint32_t> paint(size_t(lw), 0);
  for (auto _ : st) {
    st.PauseTiming();
    layer* l = new_layer_for_rect(doc, r, 0xFF000000u);
    l->bounds = r;
    l->kind = kFloaterLiquidInk;
    append_child(doc, l);
    for (int32_t y = 0; y < lh; ++y) {
      if ((y < 200 || y >= 520) && (y < 800 || y >= 900)) continue;
      for (int32_t x = 0; x < lw; ++x)
        paint[size_t(x)] =
            (uint32_t((x * 7 + y * 13) & 0xFF) << 24) | (uint32_t(x * 977 + y * 331) & 0xFFFFFFu);
      PutPictureRow(l->colour_plane.GetPicture(), int16_t(y), 0, int16_t(lw), paint.data());
    }
    st.ResumeTiming();
    drop_layer_into_canvas(doc, l, false);
  }
  st.SetItemsProcessed(st.iterations() * int64_t(kHeight) * kWidth);
  set_current_picture(nullptr);
  release_picture(doc);
  omp_set_num_threads(kept);
}

BENCHMARK(BM_DropLiquidInkLayer)->ArgName("threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
