// The mosaic's costs. Bounds: laying a tile among 10,000 others 2 ms (a
// stroke stays interactive), re-rendering a 2000 x 2000 canvas of 10,000
// tiles 2 s, writing and reading the 'MOSA' block of 10,000 tiles 200 ms,
// 100,000 record alloc/free pairs 50 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/document/model/Mosaic.h"
#include "app/document/model/MosaicEdit.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/TileRen.h"
#include "app/document/model/VlrStore.h"
#include "app/services/Status.h"
#include "rip/Tiles.h"

namespace {

constexpr int32_t kPx = 65536;

TilePolygon* square(int32_t x, int32_t y, int32_t side) {
  TilePolygon* p = vlr_new_polygon(4);
  if (p == nullptr) return nullptr;
  TilePoint* v = tile_vertices(p);
  v[0] = {x, y};
  v[1] = {x + side, y};
  v[2] = {x + side, y + side};
  v[3] = {x, y + side};
  v[4] = v[0];
  polygon_compute_bounds(p);
  return p;
}

// A 2000 x 2000 document whose mosaic holds `count` 10-pixel tiles on a
// 14-pixel grid, each with its 2-pixel outline.
class TiledCanvas {
 public:
  explicit TiledCanvas(int32_t count) {
    GetTileManager()->max_tiles = 4000;
    create_mosaic_vlr_table();
    canvas_ = NewPicture(2000, 2000, "/bench/mosaic.rif", 0xFFFFFFFFu, false);
    if (canvas_ == nullptr) return;
    canvas_->paper_colour = 0xFFFFFFFFu;
    mosaic_settings().values[kStyleGrout] = 2 * kPx;
    const int16_t style = find_or_add_tile_style(canvas_, mosaic_settings().values);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t x = (10 + (i % 130) * 14) * kPx, y = (10 + (i / 130) * 14) * kPx;
      MosaicTile* t = vlr_new_record();
      if (t == nullptr) break;
      t->shape = square(x, y, 10 * kPx);
      t->outline = square(x - 2 * kPx, y - 2 * kPx, 14 * kPx);
      t->colour = uint32_t(i) * 2654435761u & 0xFFFFFF;
      t->style_id = style;
      add_made_tile(canvas_, t);
    }
  }
  ~TiledCanvas() {
    if (canvas_ != nullptr) release_picture(canvas_);
    free_tile_renderer();
  }
  TiledCanvas(const TiledCanvas&) = delete;
  TiledCanvas& operator=(const TiledCanvas&) = delete;
  canvas* doc() const { return canvas_; }

 private:
  canvas* canvas_ = nullptr;
};

void BM_LayTileAmong(benchmark::State& state) {
  TiledCanvas tiled(int32_t(state.range(0)));
  canvas* c = tiled.doc();
  if (c == nullptr || !alloc_tile_renderer(c)) {
    state.SkipWithError("no canvas");
    return;
  }
  int32_t i = 0;
  for (auto _ : state) {
    // Over the sixth row, across two tiles and their outlines.
    const int32_t x = (12 + (i++ % 100) * 14) * kPx, y = (10 + 5 * 14 + 4) * kPx;
    MosaicTile* t = vlr_new_record();
    t->shape = square(x, y, 9 * kPx);
    t->style_id = 1;
    QDRect painted;
    const bool laid = add_laid_tile(c, t, &painted);
    benchmark::DoNotOptimize(laid);
    state.PauseTiming();
    if (laid) {
      list_remove(&t->links);
      vlr_free_record(t);
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LayTileAmong)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_RerenderCanvas(benchmark::State& state) {
  TiledCanvas tiled(10000);
  canvas* c = tiled.doc();
  if (c == nullptr || !alloc_tile_renderer(c)) {
    state.SkipWithError("no canvas");
    return;
  }
  for (auto _ : state) rerender_all_tiles(c, false);
}
BENCHMARK(BM_RerenderCanvas)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_MosaicChunkRoundTrip(benchmark::State& state) {
  TiledCanvas tiled(10000);
  TiledCanvas empty(0);
  if (tiled.doc() == nullptr || empty.doc() == nullptr) {
    state.SkipWithError("no canvas");
    return;
  }
  std::vector<uint8_t> block;
  for (auto _ : state) {
    write_mosaic_chunk(tiled.doc(), &block);
    Status warning;
    benchmark::DoNotOptimize(read_mosaic_chunk(empty.doc(), block.data(), block.size(), &warning));
    state.PauseTiming();
    free_mosaic_lists(empty.doc());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MosaicChunkRoundTrip)->Unit(benchmark::kMillisecond);

void BM_VlrAllocFreePairs(benchmark::State& state) {
  VlrTable* table = vlr_create_table(kMosaicPageBytes, kMosaicPageDescriptors);
  if (table == nullptr) {
    state.SkipWithError("no table");
    return;
  }
  for (auto _ : state) {
    for (int i = 0; i < 100000; ++i) {
      void* a = VLRALLOC(table, 24 + (i & 63));
      VLRFREE(table, a);
    }
  }
  vlr_destroy_table(table);
}
BENCHMARK(BM_VlrAllocFreePairs)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
