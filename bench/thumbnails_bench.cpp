// Thumbnails: a layer's at size 64 (one full-width row read per thumbnail
// row, so about 48 x 4000 pixels for a 4000 x 3000 layer), the document's
// with twenty layers over it, and a cache hit, which builds nothing.
// Arguments: width, height.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/LayerThumbnailCache.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

canvas* make_document(int16_t w, int16_t h, int layers) {
  GetTileManager()->max_tiles = 4000;
  canvas* doc = NewPicture(h, w, "thumbnail bench", 0xFFFFFF, false);
  if (doc == nullptr) return nullptr;
  for (int i = 0; i < layers; ++i) {
    const QDRect r{0, 0, h, w};
    layer* l = new_layer_for_rect(doc, r, uint32_t(i) * 0x010203u);
    l->bounds = r;
    append_child(doc, l);
  }
  set_current_picture(doc);
  return doc;
}

void BM_LayerThumbnail(benchmark::State& state) {
  canvas* doc = make_document(int16_t(state.range(0)), int16_t(state.range(1)), 1);
  if (doc == nullptr) return state.SkipWithError("no canvas");
  cruiser* l = first_child(doc);
  for (auto _ : state) {
    CLayerThumbnail t(l);
    benchmark::DoNotOptimize(t.GetImage(64, doc));
  }
  set_current_picture(nullptr);
  release_picture(doc);
}
BENCHMARK(BM_LayerThumbnail)->Args({4000, 3000})->Args({400, 300})->Unit(benchmark::kMillisecond);

void BM_DocumentThumbnail(benchmark::State& state) {
  canvas* doc = make_document(int16_t(state.range(0)), int16_t(state.range(1)), 20);
  if (doc == nullptr) return state.SkipWithError("no canvas");
  for (auto _ : state) {
    CDocumentThumbnail t(doc);
    benchmark::DoNotOptimize(t.GetImage(64, doc));
  }
  set_current_picture(nullptr);
  release_picture(doc);
}
BENCHMARK(BM_DocumentThumbnail)
    ->Args({4000, 3000})
    ->Args({400, 300})
    ->Unit(benchmark::kMillisecond);

void BM_ThumbnailCacheHit(benchmark::State& state) {
  canvas* doc = make_document(400, 300, 1);
  if (doc == nullptr) return state.SkipWithError("no canvas");
  LayerThumbnailCache* cache = thumbnail_cache_of(doc);
  cruiser* l = first_child(doc);
  cache->GetThumbnail(l, 64);
  for (auto _ : state) benchmark::DoNotOptimize(cache->GetThumbnail(l, 64));
  cache->InvalidateAll();
  set_current_picture(nullptr);
  release_picture(doc);
}
BENCHMARK(BM_ThumbnailCacheHit);

}  // namespace
