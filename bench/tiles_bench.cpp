// Tile store speeds: row access on resident tiles against memcpy and against
// the same copies made straight from the tiles, constant cells against
// memset, faulting tiles in from the scratch file (one thread against eight:
// loads are serialised), eviction with write-back, the candidate walk, the
// uniform test and the plane combiners.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/os/scratch_file.h"
#include "rip/PicDB.h"
#include "rip/PictureRowBands.h"
#include "rip/Tiles.h"

namespace {

constexpr int kBig = 8000;  // 34 x 34 tiles, about 266 MB resident

uint32_t Pattern(int x, int y) {
  uint32_t h = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u;
  return h ^ (h >> 15);
}

void Fill(TilePicture* p, int w, int h) {
  std::vector<uint32_t> row(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) row[size_t(x)] = Pattern(x, y);
    PutPictureRow(p, int16_t(y), 0, int16_t(w), row.data());
  }
}

// A resident 8,000 x 8,000 picture shared by the row benchmarks. The
// fault-in and eviction benchmarks reset the tile store, which deletes its
// tiles: it is made again after a reset, so that the benchmarks may run in
// any order (--benchmark_enable_random_interleaving).
TilePicture* Resident() {
  static TilePicture* p = nullptr;
  static uint32_t made_at = 0;
  if (p && made_at == tile_store_generation()) return p;
  if (p) {
    // Its cells still name the deleted tiles: drop the record without
    // releasing them.
    delete[] p->slots;
    delete p;
  }
  reset_tile_store_for_tests();
  made_at = tile_store_generation();
  GetTileManager()->max_tiles = 2000;
  p = CreateTilePicture(kBig, kBig, 0, kPixelARGB, 0, 0);
  Fill(p, kBig, kBig);
  return p;
}

// The baseline: rows of the same size copied out of a plain buffer as big as
// the picture (so whole-width rows stream from memory as the picture's do).
void BM_MemcpyRow(benchmark::State& st) {
  int n = int(st.range(0));
  static std::vector<uint32_t> src(size_t(kBig) * kBig, 1);
  std::vector<uint32_t> row(static_cast<size_t>(n));
  int y = 0;
  for (auto _ : st) {
    std::memcpy(row.data(), src.data() + size_t(y) * kBig, size_t(n) * 4);
    benchmark::DoNotOptimize(row.data());
    y = (y + 1) % kBig;
  }
  st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(BM_MemcpyRow)->Arg(kBig)->Arg(240);

void BM_GetPictureRow(benchmark::State& st) {
  TilePicture* p = Resident();
  int n = int(st.range(0));
  std::vector<uint32_t> row(static_cast<size_t>(n));
  int y = 0;
  for (auto _ : st) {
    GetPictureRow(p, int16_t(y), 0, int16_t(n), row.data());
    benchmark::DoNotOptimize(row.data());
    y = (y + 1) % kBig;
  }
  st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(BM_GetPictureRow)->Arg(kBig)->Arg(240);

// Rows in order a band at a time, against memcpy of the same rows into the
// same band buffer: each tile gives one run of kBandRows rows. An
// iteration is a band; "per_row" is the time a row.
constexpr int kBandRows = kPictureRowBand;

void CountRows(benchmark::State& st, int n) {
  st.SetItemsProcessed(st.iterations() * kBandRows * n);
  st.counters["per_row"] =
      benchmark::Counter(double(st.iterations()) * kBandRows,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MemcpyRows(benchmark::State& st) {
  int n = int(st.range(0));
  static std::vector<uint32_t> src(size_t(kBig) * kBig, 1);
  std::vector<uint32_t> band(size_t(n) * kBandRows);
  int y = 0;
  for (auto _ : st) {
    for (int i = 0; i < kBandRows; ++i)
      std::memcpy(band.data() + size_t(i) * size_t(n), src.data() + size_t(y + i) * kBig,
                  size_t(n) * 4);
    benchmark::DoNotOptimize(band.data());
    y = (y + kBandRows) % kBig;
  }
  CountRows(st, n);
}
BENCHMARK(BM_MemcpyRows)->Arg(kBig)->Arg(240);

void BM_GetPictureRows(benchmark::State& st) {
  TilePicture* p = Resident();
  int n = int(st.range(0));
  std::vector<uint32_t> band(size_t(n) * kBandRows);
  int y = 0;
  for (auto _ : st) {
    GetPictureRows(p, y, kBandRows, 0, int16_t(n), band.data(), n);
    benchmark::DoNotOptimize(band.data());
    y = (y + kBandRows) % kBig;
  }
  CountRows(st, n);
}
BENCHMARK(BM_GetPictureRows)->Arg(kBig)->Arg(240);

// The floor of the row reads above: the same parts of the same tiles copied
// straight from their pixels, with none of the store's checks. A whole-width
// row gathers a short run from each of 34 tiles, a stream apiece, where the
// baseline reads one.
void BM_TilePartsCopy(benchmark::State& st) {
  TilePicture* p = Resident();
  int n = int(st.range(0));
  std::vector<uint32_t> row(static_cast<size_t>(n));
  int y = 0;
  for (auto _ : st) {
    const TileSlot* line = &p->slots[(y / kTileSize) * p->tiles_across];
    const int offset = (y % kTileSize) * kTileSize;
    for (int x = 0; x < n; x += kTileSize)
      std::memcpy(row.data() + x, line[x / kTileSize].tile.load()->pixels + offset,
                  size_t(std::min(kTileSize, n - x)) * 4);
    benchmark::DoNotOptimize(row.data());
    y = (y + 1) % kBig;
  }
  st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(BM_TilePartsCopy)->Arg(kBig)->Arg(240);

void BM_PutPictureRow(benchmark::State& st) {
  TilePicture* p = Resident();
  int n = int(st.range(0));
  std::vector<uint32_t> row(static_cast<size_t>(n), 0x01020304);
  row[0] = 5;  // never uniform
  int y = 0;
  for (auto _ : st) {
    PutPictureRow(p, int16_t(y), 0, int16_t(n), row.data());
    y = (y + 1) % kBig;
  }
  st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(BM_PutPictureRow)->Arg(kBig)->Arg(240);

void BM_ConstantCellRead(benchmark::State& st) {
  TilePicture* p = CreateTilePicture(kBig, kBig, 7, kPixelARGB, 0, 0);
  std::vector<uint32_t> row(kBig);
  int y = 0;
  for (auto _ : st) {
    GetPictureRow(p, int16_t(y), 0, kBig, row.data());
    benchmark::DoNotOptimize(row.data());
    y = (y + 1) % kBig;
  }
  st.SetItemsProcessed(st.iterations() * kBig);
  FreeTilePicture(p);
}
BENCHMARK(BM_ConstantCellRead);

// Fault-in: 100 tiles on file, 8 in memory, reads of one tile row part each;
// range(0) threads, range(1) = 1 drops the page cache first (cold).
void BM_FaultIn(benchmark::State& st) {
  int threads = int(st.range(0));
  bool cold = st.range(1) != 0;
  reset_tile_store_for_tests();
  TileManager* m = GetTileManager();
  m->max_tiles = 100;
  TilePicture* p = CreateTilePicture(2400, 2400, 0, kPixelARGB, 0, 0);
  Fill(p, 2400, 2400);
  for (int i = 0; i < 100; ++i)
    if (Tile* t = p->slots[i].tile.load()) FlushTile(m, t, true);
  m->max_tiles = 8;
  free_mem(m, 92 * kTileRecordBytes);
  int64_t loads = 0;
  for (auto _ : st) {
    if (cold) {
      st.PauseTiming();
      int fd = open(GetTileFilePath(m).c_str(), O_RDONLY);
      if (fd >= 0) {
        fdatasync(fd);
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        close(fd);
      }
      st.ResumeTiming();
    }
#pragma omp parallel for num_threads(threads) schedule(static) reduction(+ : loads)
    for (int i = 0; i < 100; ++i) {
      // Tile i, one word: every read faults the tile in.
      int c = i % 10, r = (i * 7) % 10;
      GetPicturePixel(p, int16_t(r * 240 + 5), int16_t(c * 240 + 5));
      ++loads;
    }
  }
  st.SetItemsProcessed(loads);
  st.SetBytesProcessed(loads * kTileBytes);
  FreeTilePicture(p);
  reset_tile_store_for_tests();
}
BENCHMARK(BM_FaultIn)->Args({1, 0})->Args({8, 0})->Args({1, 1})->Args({8, 1})->UseRealTime();

// Eviction with write-back: writing whole tiles through an 8-tile budget.
void BM_EvictWriteBack(benchmark::State& st) {
  reset_tile_store_for_tests();
  GetTileManager()->max_tiles = 8;
  TilePicture* p = CreateTilePicture(2400, 240, 0, kPixelARGB, 0, 0);
  std::vector<uint32_t> row(240);
  for (int i = 0; i < 240; ++i) row[size_t(i)] = Pattern(i, 0);
  int64_t tiles = 0;
  int c = 0;
  for (auto _ : st) {
    for (int y = 0; y < 240; ++y) PutPictureRow(p, int16_t(y), int16_t(c * 240), 240, row.data());
    c = (c + 1) % 10;
    ++tiles;
  }
  st.SetItemsProcessed(tiles);
  st.SetBytesProcessed(tiles * kTileBytes);
  FreeTilePicture(p);
  reset_tile_store_for_tests();
}
BENCHMARK(BM_EvictWriteBack)->UseRealTime();

// One candidate walk over 6,333 tiles (the 75 % budget of a large machine).
void BM_GetFreeTileWalk(benchmark::State& st) {
  reset_tile_store_for_tests();
  TileManager* m = GetTileManager();
  m->max_tiles = 6333;
  std::vector<Tile*> all;
  for (int i = 0; i < 6333; ++i) all.push_back(get_free_tile(m, 0, 0));
  for (Tile* t : all) {
    TouchTile(t);
    t->flags.store(kTileDiscardable);
    UnlockTile(t);
  }
  for (auto _ : st) {
    Tile* t = get_free_tile(m, 0, 0);
    TouchTile(t);
    t->flags.store(kTileDiscardable);
    UnlockTile(t);
  }
  st.SetItemsProcessed(st.iterations() * 6333);
  reset_tile_store_for_tests();
}
BENCHMARK(BM_GetFreeTileWalk);

void BM_IsTileUniform(benchmark::State& st) {
  Tile* t = NewTile();
  std::fill(t->pixels, t->pixels + kTileWords, 0x12345678u);
  uint32_t v;
  for (auto _ : st) benchmark::DoNotOptimize(IsTileUniform(t, &v));
  st.SetBytesProcessed(st.iterations() * kTileBytes);
  DeleteTile(t);
}
BENCHMARK(BM_IsTileUniform);

void BM_Combine(benchmark::State& st) {
  int planes = int(st.range(0));
  Tile* t[5];
  for (auto& x : t) {
    x = NewTile();
    std::fill(x->pixels, x->pixels + kTileWords, 0x10101010u);
  }
  std::vector<uint32_t> out(kTileWords);
  TileCombineProc proc = GetTileCombineProc(planes);
  for (auto _ : st) {
    proc(t[0], t[1], t[2], t[3], t[4], out.data(), 240, 240, 1, TileRect{0, 0, 240, 240});
    benchmark::DoNotOptimize(out.data());
  }
  st.SetItemsProcessed(st.iterations() * kTileWords);
  for (Tile* x : t) DeleteTile(x);
}
BENCHMARK(BM_Combine)->DenseRange(2, 5);

}  // namespace
