// The scanline seed fill over a region bitmap (one bit a point, as the
// region searches keep it): a uniform picture, where each row is one run,
// and a checkerboard of 2-point cells joined by open rows, where the fill
// holds the most spans. The most spans held at once is reported. Targets:
// a uniform 4096 x 4096 picture within 1.0 s; the 2048 x 2048 maze within
// 1.0 s.
#include "rip/SeedFill.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

struct Bitmap {
  int32_t w, h;
  std::vector<uint8_t> wall, done;
  Bitmap(int32_t width, int32_t height)
      : w(width),
        h(height),
        wall(size_t(width) * height / 8 + 1, 0),
        done(size_t(width) * height / 8 + 1, 0) {}
  static bool bit(const std::vector<uint8_t>& b, size_t i) {
    return (b[i >> 3] & (0x80 >> (i & 7))) != 0;
  }
};

void run_fill(benchmark::State& state, Bitmap& picture) {
  size_t peak = 0;
  for (auto _ : state) {
    std::fill(picture.done.begin(), picture.done.end(), 0);
    SeedFillCallbacks cb;
    cb.context = &picture;
    cb.test = [](void* c, int32_t x, int32_t y) -> int {
      auto* p = static_cast<Bitmap*>(c);
      if (x < 0 || y < 0 || x >= p->w || y >= p->h) return 0;
      const size_t i = size_t(y) * p->w + x;
      if (Bitmap::bit(p->wall, i) || Bitmap::bit(p->done, i)) return 0;
      p->done[i >> 3] |= uint8_t(0x80 >> (i & 7));
      return 1;
    };
    benchmark::DoNotOptimize(seed_fill(0, 0, cb));
    peak = seed_fill_peak_spans();
  }
  state.counters["peak_spans"] = double(peak);
}

void BM_SeedFillUniform(benchmark::State& state) {
  const auto n = int32_t(state.range(0));
  Bitmap picture(n, n);
  run_fill(state, picture);
}
BENCHMARK(BM_SeedFillUniform)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_SeedFillMaze(benchmark::State& state) {
  const auto n = int32_t(state.range(0));
  Bitmap picture(n, n);
  for (int32_t y = 0; y < n; ++y)
    for (int32_t x = 0; x < n; ++x)
      if (y % 4 != 0 && ((x / 2 + y / 4) % 2) == 1) {
        const size_t i = size_t(y) * n + x;
        picture.wall[i >> 3] |= uint8_t(0x80 >> (i & 7));
      }
  run_fill(state, picture);
}
BENCHMARK(BM_SeedFillMaze)->Arg(256)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace
