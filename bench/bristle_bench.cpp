// Bristle renderer speed: one stroke point of 100 to 500 short bristle
// segments (spans of at most three pixels) painted in one parallel region
// with the point's tiles locked around it, at 1 thread and at every
// start-up thread. Reports segments per second; the lock and unlock of the
// point are part of each iteration.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <random>
#include <vector>

#include "BrushEngine/Source/BristleRenderers.h"
#include "BrushEngine/Source/LockedTiles.h"
#include "app/document/model/Picture.h"
#include "rip/Tiles.h"

namespace {

struct Point {
  std::vector<float> segs;
};

void PaintOne(void* user, bristle_paint_context* ctx, int32_t i, IntRect* dirty) {
  const float* s = &static_cast<Point*>(user)->segs[size_t(i) * 4];
  paint_bristle_segment(ctx, s[0], s[1], 0.7f, 0x00204080, s[2], s[3], 0.7f, 0x00204080, dirty,
                        false, false, true);
}

void BM_BristlePoint(benchmark::State& state) {
  static bool started = StartRasterLibrary();
  if (!started) {
    state.SkipWithError("no tile store");
    return;
  }
  static dab_state dab{};
  dab.mask_mode = 1;
  engine_host_globals globals{};
  engine_host_callbacks callbacks{};
  globals.dab_state_holder = &dab;
  install_engine_host_tables(&globals, &callbacks);

  layer* target = new layer();
  target->width = 1000;
  target->height = 1000;
  target->colour_plane.Create(target, 1000, 1000, 0x00FFFFFF, kPixelARGB, 1, 0, 0);

  const int32_t count = int32_t(state.range(0));
  const int threads = state.range(1) == 0 ? omp_get_max_threads() : 1;
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> pos(400.0f, 560.0f), step(-2.5f, 2.5f);
  Point point;
  for (int32_t i = 0; i < count; ++i) {
    const float x = pos(rng), y = pos(rng);
    point.segs.insert(point.segs.end(), {x, y, x + step(rng), y + step(rng)});
  }
  std::vector<bristle_paint_context> contexts(static_cast<size_t>(omp_get_max_threads()));
  std::vector<bristle_paint_context*> pointers;
  for (auto& c : contexts) {
    init_bristle_paint_context(&c);
    c.target = target;
    c.bounds = {0, 0, 1000, 1000};
    pointers.push_back(&c);
  }
  for (auto _ : state) {
    IntRect dirty{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    lock_bristle_tiles(pointers[0], point.segs.data(), count, 4 * sizeof(float), false);
    paint_bristles_in_parallel(pointers.data(), threads, count, PaintOne, &point, &dirty);
    unlock_bristle_tiles(pointers[0]);
    benchmark::DoNotOptimize(dirty);
  }
  state.counters["segments/s"] =
      benchmark::Counter(double(count) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["points/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  release_picture(target);
}

BENCHMARK(BM_BristlePoint)->ArgsProduct({{100, 300, 500}, {1, 0}})->UseRealTime();

}  // namespace
