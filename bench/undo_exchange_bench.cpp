// Undo tile exchange: swapping every saved tile of an undo copy with the live
// plane trades cells (pointers, positions, values), so its cost per tile is
// flat and far below a pixel copy of 230,400 bytes, shown beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "rip/PicDB.h"
#include "rip/Tiles.h"
#include "rip/UndoTiles.h"

namespace {

constexpr int kSide = 2400;  // 10 x 10 tiles

void Fill(TilePicture* p, uint32_t salt) {
  std::vector<uint32_t> row(kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) row[size_t(x)] = uint32_t(x * 31 + y * 17) ^ salt;
    PutPictureRow(p, int16_t(y), 0, int16_t(kSide), row.data());
  }
}

void BM_ExchangeSavedTiles(benchmark::State& state) {
  reset_tile_store_for_tests();
  GetTileManager()->max_tiles = 400;
  TilePicture* live = CreateTilePicture(kSide, kSide, 0, kPixelARGB, 0, 0);
  TilePicture* saved = NewTilePicture(kSide, kSide, live);
  Fill(live, 1);
  CopyTilesForUndo(live, false, saved, 0, 0, 9, 9);
  Fill(live, 2);
  for (auto _ : state) {
    TileRect update{32767, 32767, -32767, -32767};
    benchmark::DoNotOptimize(ExchangeSavedTiles(live, saved, false, &update));
  }
  state.SetItemsProcessed(state.iterations() * 100);  // tiles
  FreeTilePicture(saved);
  FreeTilePicture(live);
  reset_tile_store_for_tests();
}
BENCHMARK(BM_ExchangeSavedTiles);

// What the exchange would cost as a pixel swap of the same tiles.
void BM_PixelSwapOfSameTiles(benchmark::State& state) {
  std::vector<uint32_t> a(kTileWords * 100, 1), b(kTileWords * 100, 2);
  for (auto _ : state) {
    std::swap_ranges(a.begin(), a.end(), b.begin());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_PixelSwapOfSameTiles);

}  // namespace
