// Large dabs: what one dab of a round Circular pen costs per pixel it
// covers, at radius 25, 100, 400 and 750 (the largest the size controls
// give), on a 4,000 x 3,000 layer through the engine's path: the layer
// stamp, the plain row procedure and the default round brush's merge
// (paint_opacity, the layer's transparency written). Each iteration lays one
// dab at the layer's centre, over tiles already saved for undo (copies:1) or
// over a fresh undo copy, so the dab makes the first-touch copy of every tile
// it touches (copies:0). "s/px" is the time per merged pixel: roughly the
// same at every radius means a dab costs in proportion to its area.
// BM_PenTable builds the pen of each radius (one size, as a fixed-size
// brush's table holds): the time per pixel of its phase images.
#include <benchmark/benchmark.h>

#include "dab_bench_scene.h"

#include <memory>

#include "BrushEngine/dabs/DabServices.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/merge/ColourMerges.h"

namespace {

using namespace dab_bench;

int64_t g_merged = 0;
void CountingPaintOpacity(merge_run* run, dab_state* s) {
#pragma omp atomic
  g_merged += run->count;
  paint_opacity(run, s);
}

struct Scene : dab_bench::Scene {
  explicit Scene(float radius) : dab_bench::Scene(radius) {
    alloc_dab_thread_state();
    store_dab_opacity(&dab, 40000);
    dab.mask_mode = 1;
    dab.dab_colour = 0x3C78B4;
    dab.write_layer_transparency = 1;
    engine_state().row_proc = row_proc_plain;
    engine_state().merge_proc = CountingPaintOpacity;
  }
  ~Scene() { free_dab_thread_state(); }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  void Dab() {
    stamp_dab_on_layer(pens->pens[0]->phases[0], (uint32_t(kWidth / 2) << 16) | (kHeight / 2),
                       nullptr, target, &dab);
  }
};

void BM_LargeDab(benchmark::State& state) {
  const float radius = float(state.range(0));
  const bool copies_there = state.range(1) != 0;
  Scene scene(radius);
  if (copies_there) {
    scene.NewUndoCopy(true);
    scene.Dab();
  }
  g_merged = 0;
  for (auto _ : state) {
    if (!copies_there) {
      state.PauseTiming();
      scene.NewUndoCopy(false);
      state.ResumeTiming();
    }
    scene.Dab();
    if (!copies_there) {
      state.PauseTiming();
      scene.DropUndoCopy();
      state.ResumeTiming();
    }
  }
  if (copies_there) scene.DropUndoCopy();
  state.counters["px/dab"] = double(g_merged) / double(state.iterations());
  state.counters["s/px"] = benchmark::Counter(
      double(g_merged), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LargeDab)
    ->ArgsProduct({{25, 100, 400, 750}, {1, 0}})
    ->ArgNames({"radius", "copies"})
    ->Unit(benchmark::kMicrosecond);

void BM_PenTable(benchmark::State& state) {
  PenShape shape;
  shape.radius = float(state.range(0));
  int64_t pixels = 0;
  for (auto _ : state) {
    std::unique_ptr<PenTable> table;
    build_pen_table(shape, {}, static_bristle_pattern(), {}, &table);
    const pen_record* pen = table->pens[0];
    for (int i = 0; i < pen->phase_count * pen->phase_count; ++i)
      pixels += int64_t(pen->phases[i]->rows) * pen->phases[i]->columns;
    benchmark::DoNotOptimize(table.get());
  }
  state.counters["s/px"] =
      benchmark::Counter(double(pixels), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PenTable)->Arg(25)->Arg(100)->Arg(400)->Arg(750)->Unit(benchmark::kMillisecond);

}  // namespace
