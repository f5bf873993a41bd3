// The classic round dab against a peer painting library's dab, one core.
// Ours: straight strokes of the default round pen (Circular, cusp profile)
// of radius 16, 32 and 64 across a 4,000 x 3,000 layer through the layer
// stamp, the plain row procedure and the opacity colour merge, undo copies
// made (each stroke over a fresh undo copy), on a layer whose transparency
// the paint changes (1) and one whose transparency is kept (0). The peer:
// the same dabs (centres, radius, opacity 40000 / 65536, colour 0x3C78B4)
// through its own dab call on a fixed tiled surface of the same size, one
// begin/end of a batch per stroke (its tiles are rendered at the end). The
// peer has no cusp profile; its hardness 0.5 gives a soft round dab of the
// same footprint, which is what its cost depends on. The third argument 1
// runs our merge a pixel at a time (the reference form of the row kernel)
// for the kernel's own gain. Target: ours at least
// 1.5 times as fast at every radius (dabs/s side by side). Without the peer
// library its rows are skipped.
#include <benchmark/benchmark.h>

#include "dab_bench_scene.h"

#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/merge/ColourMerges.h"

#if defined(BW_HAVE_LIBMYPAINT)
#include <mypaint-fixed-tiled-surface.h>
#include <mypaint-surface.h>
#endif

namespace {

using namespace dab_bench;

constexpr int32_t kOpacity = 40000;
constexpr uint32_t kColour = 0x3C78B4;
constexpr int kRow = 1500;

// The dab centres of one stroke: the same walk as the scene's Stroke.
int Step(float radius) {
  return std::max(1, int(radius / 2));
}

struct Scene : dab_bench::Scene {
  Scene(float radius, uint8_t transparency, merge_proc_t merge) : dab_bench::Scene(radius) {
    alloc_dab_thread_state();
    store_dab_opacity(&dab, kOpacity);
    dab.mask_mode = 1;
    dab.dab_colour = kColour;
    dab.write_layer_transparency = transparency;
    engine_state().row_proc = row_proc_plain;
    engine_state().merge_proc = merge;
  }
  ~Scene() { free_dab_thread_state(); }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
};

void BM_OurDab(benchmark::State& state) {
  const float radius = float(state.range(0));
  const int kept = omp_get_max_threads();
  omp_set_num_threads(1);
  const bool per_pixel = state.range(2) != 0;
  Scene scene(radius, uint8_t(state.range(1)), per_pixel ? paint_opacity_per_pixel : paint_opacity);
  int64_t dabs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    scene.NewUndoCopy(false);
    state.ResumeTiming();
    dabs += scene.Stroke(radius);
    state.PauseTiming();
    scene.DropUndoCopy();
    state.ResumeTiming();
  }
  omp_set_num_threads(kept);
  std::string label =
      state.range(1) != 0 ? "ours, layer transparency painted" : "ours, layer transparency kept";
  if (per_pixel) label += ", merge a pixel at a time";
  state.SetLabel(label);
  state.counters["dabs/s"] = benchmark::Counter(double(dabs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OurDab)->ArgsProduct({{16, 32, 64}, {1, 0}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_PeerDab(benchmark::State& state) {
#if defined(BW_HAVE_LIBMYPAINT)
  const float radius = float(state.range(0));
  const int kept = omp_get_max_threads();
  omp_set_num_threads(1);
  MyPaintFixedTiledSurface* fixed = mypaint_fixed_tiled_surface_new(kWidth, kHeight);
  if (fixed == nullptr) {
    omp_set_num_threads(kept);
    state.SkipWithError("the peer surface could not be made");
    return;
  }
  MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(fixed);
  const float r = float((kColour >> 16) & 0xFF) / 255.0f;
  const float g = float((kColour >> 8) & 0xFF) / 255.0f;
  const float b = float(kColour & 0xFF) / 255.0f;
  const float opaque = float(kOpacity) / 65536.0f;
  const int step = Step(radius);
  int64_t dabs = 0;
  for (auto _ : state) {
    mypaint_surface_begin_atomic(surface);
    for (int x = 100; x < kWidth - 100; x += step, ++dabs)
      mypaint_surface_draw_dab(surface, float(x), float(kRow), radius, r, g, b, opaque, 0.5f, 1.0f,
                               1.0f, 0.0f, 0.0f, 0.0f);
    MyPaintRectangle roi;
    mypaint_surface_end_atomic(surface, &roi);
    benchmark::DoNotOptimize(roi);
  }
  mypaint_surface_unref(surface);
  omp_set_num_threads(kept);
  state.SetLabel("peer");
  state.counters["dabs/s"] = benchmark::Counter(double(dabs), benchmark::Counter::kIsRate);
#else
  state.SkipWithError("built without the peer library");
#endif
}
BENCHMARK(BM_PeerDab)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
