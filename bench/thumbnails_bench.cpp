// Thumbnails: a layer's at size 64 (one full-width row read per thumbnail
// row, so about 48 x 4000 pixels for a 4000 x 3000 layer), the document's
// with twenty layers over it, and a cache hit, which builds nothing.
// Arguments: width, height.
//
// Marking a document of 100 top-level layers changed, one of them selected,
// with every layer's thumbnail and the document's cached: at most 10 us
// besides freeing what it drops, and never more for more pixels (the
// larger frame gives the same layers 16 times the area). With "dropping"
// the selected layer's thumbnail is built again between marks and an
// (unbuilt) document thumbnail put back, neither timed, so each mark frees
// both; without it nothing is left to drop after the first mark and the
// walk alone is measured.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/document/model/DocumentChanged.h"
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

// A document of 100 layers with every thumbnail cached at 64, the middle
// layer selected and current.
cruiser* warm_marked_document(canvas* doc) {
  LayerThumbnailCache* cache = thumbnail_cache_of(doc);
  cruiser* selected = nullptr;
  int index = 0;
  for (cruiser* l = first_child(doc); l != nullptr; l = next_floater(l, &doc->children), ++index) {
    cache->GetThumbnail(l, 64);
    if (index == 50) selected = l;
  }
  cache->GetDocumentThumbnail(doc, 64);
  selected->selected = 1;
  doc->current_floater = selected;
  return selected;
}

void BM_MarkDocumentChanged(benchmark::State& state) {
  const bool dropping = state.range(0) != 0;
  const int16_t w = int16_t(state.range(1)), h = int16_t(state.range(2));
  canvas* doc = make_document(w, h, 100);
  if (doc == nullptr) return state.SkipWithError("no canvas");
  LayerThumbnailCache* cache = thumbnail_cache_of(doc);
  cruiser* selected = warm_marked_document(doc);
  const size_t warm = cache->object_count();
  for (auto _ : state) {
    MarkDocumentChanged(doc, true);
    if (dropping) {
      state.PauseTiming();
      cache->GetThumbnail(selected, 64);
      // Size 0 caches the object without building an image.
      cache->GetDocumentThumbnail(doc, 0);
      state.ResumeTiming();
    }
  }
  if (dropping && cache->object_count() != warm) state.SkipWithError("the cache did not refill");
  state.counters["cached"] = benchmark::Counter(double(cache->object_count()));
  cache->InvalidateAll();
  set_current_picture(nullptr);
  release_picture(doc);
}
BENCHMARK(BM_MarkDocumentChanged)
    ->ArgNames({"dropping", "w", "h"})
    ->Args({0, 400, 300})
    ->Args({0, 1600, 1200})
    ->Unit(benchmark::kMicrosecond);
// The untimed rebuild costs far more than the mark: a fixed count keeps the
// run short.
BENCHMARK(BM_MarkDocumentChanged)
    ->ArgNames({"dropping", "w", "h"})
    ->Args({1, 400, 300})
    ->Iterations(20000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
