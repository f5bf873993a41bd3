// Merging one full layer into the canvas, per canvas size (height, width):
// with the normal kernel (bound 80 ms at 3000 x 2000), through an enabled
// layer mask (120 ms) and with the depth combined (160 ms). The layer stays
// in the document, so every run merges the same pixels.
#include <benchmark/benchmark.h>

#include <cstdint>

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

}  // namespace
