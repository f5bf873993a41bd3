// Bristle renderer speed: one stroke point of 100 to 500 short bristle
// segments (spans of at most three pixels) painted by the bristle team
// with the point's tiles locked around it, at 1 thread and at every
// start-up thread (a team where it pays, as in a stroke), and by a team of
// 2, 4 and 8 threads on every point (BM_BristlePointTeam: what a team costs
// here, its helpers asked as its pace decides; target: never slower than
// BM_BristlePoint/<segments>/1, on a machine busy with other work too: run
// it pinned to a few processors beside a busy loop on each). Reports
// segments per second; the lock and unlock of the point are part of each
// iteration.
//
// The bristle brush: the layout of about 10,000 bristles (feature size 0,
// radius 60), and a stroke of 200 points (5 px apart) of a brush of about
// 10,000 and of about 500 bristles at 1, 2 and 8 threads (points and
// bristle segments per second).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/dabs/LockedTiles.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "BrushEngine/models/bristle/BristleBrush.h"
#include "BrushEngine/models/bristle/BristleRenderers.h"
#include "app/document/model/Picture.h"
#include "rip/Random.h"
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

// Argument 0: segments; threads 0 for every start-up thread (the team
// chosen as in a stroke) or 1. With `forced`, every point goes to a team of
// `threads`, so that what a team costs here shows whatever the choice.
void PaintPoints(benchmark::State& state, int threads, bool forced) {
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
  use_bristle_teams_always_for_tests(forced, true);
  for (auto _ : state) {
    IntRect dirty{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    lock_bristle_tiles(pointers[0], point.segs.data(), count, 4 * sizeof(float), false);
    paint_bristles_in_parallel(pointers.data(), threads, count, PaintOne, &point, &dirty);
    unlock_bristle_tiles(pointers[0]);
    benchmark::DoNotOptimize(dirty);
  }
  use_bristle_teams_always_for_tests(false);
  state.counters["threads"] = double(std::min(threads, omp_get_max_threads()));
  state.counters["segments/s"] =
      benchmark::Counter(double(count) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["points/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  release_picture(target);
}

void BM_BristlePoint(benchmark::State& state) {
  PaintPoints(state, state.range(1) == 0 ? omp_get_max_threads() : 1, false);
}
BENCHMARK(BM_BristlePoint)->ArgsProduct({{100, 300, 500}, {1, 0}})->UseRealTime();

void BM_BristlePointTeam(benchmark::State& state) {
  PaintPoints(state, int(state.range(1)), true);
}
BENCHMARK(BM_BristlePointTeam)->ArgsProduct({{100, 500}, {2, 4, 8}})->UseRealTime();

// A brush with a pattern of 256 points spread over the unit cell, its
// variant (radius, feature size) and the engine's host tables.
struct BrushScene {
  brush_variant variant;
  brush_variant* variant_ptr = &variant;
  dab_state dab{};
  engine_host_globals globals{};
  engine_host_callbacks callbacks{};
  engine_context context{};
  std::unique_ptr<CBristleBrush> brush;

  BrushScene(float radius, float feature_size) {
    variant.radius = radius;
    variant.feature_size = feature_size;
    variant.min_radius_fraction = 0.5f;
    variant.opacity = 0.8f;
    variant.angle_animator = 1;
    variant.jitter = 0.3f;
    variant.resat = 0.5f;
    variant.bleed = 0.2f;
    globals.current_variant = &variant_ptr;
    globals.dab_state_holder = &dab;
    install_engine_host_tables(&globals, &callbacks);
    init_engine_context(&context);
    context.random->Reseed(17);
    context.colour = 0x00306090;
    brush = std::make_unique<CBristleBrush>(int8_t(0), &context);
    BristleSet& set = brush->mutable_set();
    constexpr int kPoints = 256;
    set.pattern.reset(new BristlePatternPoint[kPoints]);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < kPoints; ++i) set.pattern[size_t(i)] = {unit(rng), unit(rng)};
    set.pattern_count = kPoints;
    set.mean_pattern_radius = 0.06f;
    set.pattern_count_root = 16.0f;
  }
  ~BrushScene() {
    brush.reset();
    delete context.random;
  }
};

stroke_point BenchPoint(float x, float y) {
  stroke_point p;
  p.x = int32_t(x * 65536.0f);
  p.y = int32_t(y * 65536.0f);
  p.pressure = 0x10000;
  return p;
}

void BM_BristleLayout(benchmark::State& state) {
  BrushScene scene(60.0f, 0.0f);
  for (auto _ : state) scene.brush->SetupRandom();
  state.counters["bristles"] = double(scene.brush->set().bristle_count);
}
BENCHMARK(BM_BristleLayout)->Unit(benchmark::kMillisecond);

void BM_BristleBrushPoint(benchmark::State& state) {
  static bool started = StartRasterLibrary();
  if (!started) {
    state.SkipWithError("no tile store");
    return;
  }
  // Argument 0: 0 about 10,000 bristles, 1 about 500; argument 1: the
  // thread count, set before Attach sizes the per-thread renderers.
  BrushScene scene(state.range(0) == 0 ? 60.0f : 20.0f, state.range(0) == 0 ? 0.0f : 1.5f);
  layer* target = new layer();
  target->width = 1200;
  target->height = 600;
  target->colour_plane.Create(target, 1200, 600, 0x00FFFFFF, kPixelARGB, 1, 0, 0);
  const int kept = omp_get_max_threads();
  omp_set_num_threads(int(state.range(1)));
  CBristleBrush& brush = *scene.brush;
  brush.Reset();
  brush.Attach(target, target, nullptr);
  stroke_point previous = BenchPoint(100.0f, 300.0f);
  brush.PaintSegment(nullptr, &previous, 1, 0, 0);
  float x = 100.0f;
  for (auto _ : state) {
    x = x >= 1100.0f ? 100.0f : x + 5.0f;
    const stroke_point p = BenchPoint(x, 300.0f);
    brush.PaintSegment(&previous, &p, 0, 0, 0);
    previous = p;
  }
  IntRect end{};
  brush.EndStroke(&end);
  omp_set_num_threads(kept);
  state.counters["bristles"] = double(brush.set().bristle_count);
  state.counters["points/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["segments/s"] = benchmark::Counter(
      double(state.iterations()) * brush.set().bristle_count, benchmark::Counter::kIsRate);
  release_picture(target);
}
BENCHMARK(BM_BristleBrushPoint)
    ->ArgsProduct({{0, 1}, {1, 2, 8}})
    ->ArgNames({"small", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
