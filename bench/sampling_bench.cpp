// Sub-pixel samplers: millions of samples a second, bilinear and bicubic, in
// scanline order (neighbouring positions, tile memory stays in L1) and in
// random order (a cache and TLB miss per sample), on 1 and 8 threads, beside
// the same bilinear arithmetic over a flat buffer.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <vector>

#include "rip/CubicWeightTable.h"
#include "rip/PicDB.h"
#include "rip/SubpixelSampling.h"
#include "rip/Tiles.h"

namespace {

constexpr int kSize = 2400;  // 10 x 10 tiles, about 23 MB resident

const SampleLayer& Layer() {
  static SampleLayer l = [] {
    reset_tile_store_for_tests();
    GetTileManager()->max_tiles = 400;
    build_cubic_weight_table();
    TilePicture* p = CreateTilePicture(kSize, kSize, 0, kPixelARGB, 0, 0);
    std::vector<uint32_t> row(kSize);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) row[size_t(x)] = uint32_t(x * 0x9E3779B1u ^ y * 0x85EBCA77u);
      PutPictureRow(p, int16_t(y), 0, kSize, row.data());
    }
    SampleLayer s;
    s.width = kSize;
    s.height = kSize;
    s.colour = p;
    return s;
  }();
  return l;
}

// Positions: scanline steps of 0.37 pixel along rows, or a fixed random set.
std::vector<LongPoint> Positions(bool random, int n) {
  std::vector<LongPoint> pts(static_cast<size_t>(n));
  uint32_t h = 12345;
  for (int i = 0; i < n; ++i) {
    if (random) {
      h = h * 1664525u + 1013904223u;
      const int32_t x = int32_t(h % uint32_t(kSize * 65536));
      h = h * 1664525u + 1013904223u;
      pts[size_t(i)] = {x, int32_t(h % uint32_t(kSize * 65536))};
    } else {
      const int64_t s = int64_t(i) * 24248;  // 0.37 px
      pts[size_t(i)] = {int32_t(s % (int64_t(kSize) * 65536)),
                        int32_t((s / (int64_t(kSize) * 65536)) * 65536 + 0x4000)};
    }
  }
  return pts;
}

// range(0): 0 bilinear, 1 bicubic; range(1): 0 scanline, 1 random;
// range(2): threads.
void BM_Sample(benchmark::State& st) {
  const SampleLayer& l = Layer();
  const bool cubic = st.range(0) != 0;
  const int threads = int(st.range(2));
  constexpr int kN = 1 << 18;
  static const std::vector<LongPoint> scan = Positions(false, kN);
  static const std::vector<LongPoint> rnd = Positions(true, kN);
  const std::vector<LongPoint>& pts = st.range(1) ? rnd : scan;
  uint32_t sink = 0;
  for (auto _ : st) {
#pragma omp parallel for num_threads(threads) schedule(static) reduction(^ : sink)
    for (int i = 0; i < kN; ++i) {
      const LongPoint p = pts[size_t(i)];
      sink ^= cubic ? sample_color_bicubic(&l, p.x, p.y) : sample_tile_store(&l, p.x, p.y);
    }
  }
  benchmark::DoNotOptimize(sink);
  st.SetItemsProcessed(st.iterations() * kN);
}
BENCHMARK(BM_Sample)
    ->ArgsProduct({{0, 1}, {0, 1}, {1, 8}})
    ->ArgNames({"cubic", "random", "threads"})
    ->UseRealTime();

// The limit of the bilinear rows above: the same positions, clamping and
// arithmetic over a flat buffer of the same pixels (no tile store). The
// tile store's one-thread rate over this one's, and its 8-thread speed-up
// over this one's, are the ratios to watch.
void BM_SampleFlat(benchmark::State& st) {
  static const std::vector<uint32_t> flat = [] {
    std::vector<uint32_t> v(size_t(kSize) * kSize);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        v[size_t(y) * kSize + size_t(x)] = uint32_t(x * 0x9E3779B1u ^ y * 0x85EBCA77u);
    return v;
  }();
  const int threads = int(st.range(1));
  constexpr int kN = 1 << 18;
  static const std::vector<LongPoint> scan = Positions(false, kN);
  static const std::vector<LongPoint> rnd = Positions(true, kN);
  const std::vector<LongPoint>& pts = st.range(0) ? rnd : scan;
  constexpr int64_t kOne = 0x10000, kSpan = kOne + 1;
  uint32_t sink = 0;
  for (auto _ : st) {
#pragma omp parallel for num_threads(threads) schedule(static) reduction(^ : sink)
    for (int i = 0; i < kN; ++i) {
      const LongPoint p = pts[size_t(i)];
      int64_t sx = int64_t(p.x) - 0x8000, sy = int64_t(p.y) - 0x8000;
      sx = std::max<int64_t>(std::min<int64_t>(sx, kSize * kOne - kSpan), 0);
      sy = std::max<int64_t>(std::min<int64_t>(sy, kSize * kOne - kSpan), 0);
      const uint32_t* px = flat.data() + size_t(sy >> 16) * kSize + size_t(sx >> 16);
      const uint32_t top[2] = {px[0], px[1]}, bottom[2] = {px[kSize], px[kSize + 1]};
      sink ^= bilinear_2x2(top, bottom, uint16_t((uint32_t(sx) & 0xFFFF) >> 1),
                           uint16_t((uint32_t(sy) & 0xFFFF) >> 1));
    }
  }
  benchmark::DoNotOptimize(sink);
  st.SetItemsProcessed(st.iterations() * kN);
}
BENCHMARK(BM_SampleFlat)
    ->ArgsProduct({{0, 1}, {1, 8}})
    ->ArgNames({"random", "threads"})
    ->UseRealTime();

}  // namespace
