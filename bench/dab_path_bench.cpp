// The classic dab path end to end and its merges. Dab plotting: straight
// strokes of Circular pens of radius 2, 10, 50 and 200 on a 4,000 x 3,000
// layer through the layer stamp, the plain row procedure and the opacity
// merge (on one byte of each Pixel), first stroke (undo copies made) and a
// repeat over the same tiles measured apart; dabs/s and merged px/s. The
// target is at least 200k dabs/s at radius 10 after warm-up. Merges: every
// channel and depth merge on 240-pixel runs in modes 1, 2 and 3, px/s.
#include <benchmark/benchmark.h>

#include "dab_bench_scene.h"

#include <memory>
#include <vector>

#include "BrushEngine/Source/BrushVariant.h"
#include "BrushEngine/Source/DabRowWalk.h"
#include "BrushEngine/Source/DabStamp.h"
#include "BrushEngine/Source/EngineState.h"
#include "BrushEngine/Source/MergeProcs.h"
#include "BrushEngine/Source/PaintTargets.h"
#include "BrushEngine/Source/PenMaker.h"
#include "BrushEngine/Source/RowProcs.h"
#include "app/document/model/Picture.h"
#include "platform/renderer.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

using namespace dab_bench;

int64_t g_merged = 0;
void CountingOpacity(merge_run* run, dab_state* s) {
  g_merged += run->count;
  merge_opacity(run, s);
}

struct Scene : dab_bench::Scene {
  explicit Scene(float radius) : dab_bench::Scene(radius) {
    alloc_dab_thread_state();
    store_dab_opacity(&dab, 40000);
    dab.mask_mode = 1;
    dab.dab_colour = 0x40;
    engine_state().row_proc = row_proc_plain;
    engine_state().merge_proc = CountingOpacity;
  }
  ~Scene() { free_dab_thread_state(); }
};

void Run(benchmark::State& state, bool repeat) {
  const float radius = float(state.range(0));
  Scene scene(radius);
  int64_t dabs = 0, merged = 0;
  if (repeat) scene.Stroke(radius);
  for (auto _ : state) {
    state.PauseTiming();
    scene.NewUndoCopy(repeat);
    g_merged = 0;
    state.ResumeTiming();
    dabs += scene.Stroke(radius);
    state.PauseTiming();
    merged += g_merged;
    scene.DropUndoCopy();
    state.ResumeTiming();
  }
  state.counters["dabs/s"] = benchmark::Counter(double(dabs), benchmark::Counter::kIsRate);
  state.counters["px/s"] = benchmark::Counter(double(merged), benchmark::Counter::kIsRate);
}

void BM_PathFirstStroke(benchmark::State& state) {
  Run(state, false);
}
void BM_PathRepeatStroke(benchmark::State& state) {
  Run(state, true);
}
BENCHMARK(BM_PathFirstStroke)->Arg(2)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PathRepeatStroke)->Arg(2)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

// --- Merges on 240-pixel runs ------------------------------------------------

struct MergeCase {
  const char* name;
  merge_proc_t proc;
  bool depth;
};
const MergeCase kMerges[] = {
    {"flat", merge_flat, false},
    {"opacity", merge_opacity, false},
    {"subtractive", merge_subtractive, false},
    {"grain_opacity", merge_grain_opacity, false},
    {"grain_pen_subtractive", merge_grain_pen_subtractive, false},
    {"threshold_overwrite", merge_threshold_overwrite, false},
    {"grain_bandpass_opacity", merge_grain_bandpass_opacity, false},
    {"grain_bandpass_subtractive", merge_grain_bandpass_subtractive, false},
    {"bandpass_subtractive", merge_bandpass_subtractive, false},
    {"eraser", merge_eraser, false},
    {"grain_threshold_subtractive", merge_grain_threshold_subtractive, false},
    {"linoleum", merge_linoleum, false},
    {"depth_blend", merge_depth_blend, true},
    {"depth_add", merge_depth_add, true},
    {"depth_flatten", merge_depth_flatten, true},
    {"depth_grain", merge_depth_grain, true},
    {"depth_luminance", merge_depth_luminance, true},
    {"depth_saturation", merge_depth_saturation, true},
};

void BM_Merge(benchmark::State& state) {
  const MergeCase& m = kMerges[state.range(0)];
  const uint16_t mode = uint16_t(state.range(1));
  dab_state s{};
  store_dab_opacity(&s, 50000);
  store_dab_grain(&s, 40000);
  s.dab_colour = 0x5A;
  s.plane_stride = 4;
  s.depth_8_8 = 0x300;
  s.density_table = Renderer::getAbsorptionTable();
  s.absorption_table = Renderer::getDensityTable();
  std::vector<uint32_t> dest(240), src(240), mask(240);
  std::vector<uint8_t> cov(240), grain(240);
  for (int i = 0; i < 240; ++i) {
    dest[size_t(i)] = uint32_t(i * 0x01030507u);
    src[size_t(i)] = uint32_t(i * 0x00050301u);
    mask[size_t(i)] = uint32_t(i) << 24;
    cov[size_t(i)] = uint8_t(i * 7 + 1);
    grain[size_t(i)] = uint8_t(i * 13);
  }
  merge_run run;
  run.mode = mode;
  run.count = 240;
  run.destination = reinterpret_cast<uint8_t*>(dest.data());
  run.destination_words = dest.data();
  run.coverage = cov.data();
  run.grain = grain.data();
  run.source_words = src.data();
  run.mask_pixels = mask.data();
  for (auto _ : state) {
    m.proc(&run, &s);
    benchmark::ClobberMemory();
  }
  state.SetLabel(m.name);
  state.counters["px/s"] =
      benchmark::Counter(240.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Merge)->ArgsProduct({benchmark::CreateDenseRange(0, 17, 1), {1, 2, 3}});

}  // namespace
