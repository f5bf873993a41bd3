// The classic dab path end to end and its merges. Dab plotting: straight
// strokes of Circular pens of radius 2, 10, 50 and 200 on a 4,000 x 3,000
// layer through the layer stamp, the plain row procedure and the opacity
// merge (on one byte of each Pixel), first stroke (undo copies made) and a
// repeat over the same tiles measured apart; dabs/s and merged px/s. The
// target is at least 200k dabs/s at radius 10 after warm-up. The spacing
// walk of the classic stroke alone, per dab, and the whole path through the
// dab placer with and without painting. Merges: every channel and depth
// merge on 240-pixel runs in modes 1, 2 and 3, px/s, and the opacity and
// grain opacity colour merges.
#include <benchmark/benchmark.h>

#include "dab_bench_scene.h"

#include <omp.h>

#include <memory>
#include <vector>

#include "BrushEngine/dabs/DabRowWalk.h"
#include "BrushEngine/dabs/DabServices.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/dabs/PlaceDab.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/host/PenTypes.h"
#include "BrushEngine/merge/ColourMerges.h"
#include "BrushEngine/merge/MergeProcs.h"
#include "BrushEngine/stroke/ClassicStroke.h"
#include "app/document/model/Picture.h"
#include "rip/PicDB.h"
#include "rip/Renderer.h"
#include "rip/Tiles.h"

namespace {

using namespace dab_bench;

int64_t g_merged = 0;
void CountingOpacity(merge_run* run, dab_state* s) {
#pragma omp atomic
  g_merged += run->count;
  channel_merge_opacity(run, s);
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

// Times one stroke per iteration on `scene`, each over a fresh undo copy
// (or the tiles already saved, with `repeat`): dabs/s and merged px/s.
void TimeStrokes(benchmark::State& state, Scene& scene, float radius, bool repeat) {
  int64_t dabs = 0, merged = 0;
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

void Run(benchmark::State& state, bool repeat) {
  const float radius = float(state.range(0));
  Scene scene(radius);
  if (repeat) scene.Stroke(radius);
  TimeStrokes(state, scene, radius, repeat);
}

// What a classic stroke reads of its host through the scene's globals: the
// dab radius, the current and carried colours, the stroke layer, the dab
// procedure and the scene's pens as the whole pen grid. The globals point
// into the object: keep it alive and in place while strokes run; install
// the host tables once the globals are complete.
struct StrokeHost {
  int32_t dab_size;
  EnginePixel current, carried;
  PaintTarget* stroke_layer;
  dab_proc_t dab_proc;
  void** pens;
  int16_t one = 1, pen_count;

  StrokeHost(Scene& scene, int32_t radius, EnginePixel colour, dab_proc_t proc)
      : dab_size(radius * 65536),
        current(colour),
        carried(colour),
        stroke_layer(scene.target),
        dab_proc(proc),
        pens(reinterpret_cast<void**>(scene.pens->pens)),
        pen_count(scene.pens->pen_count) {
    engine_host_globals& g = scene.globals;
    g.dab_radius = &dab_size;
    g.current_colour = &current;
    g.carried_colour = &carried;
    g.stroke_layer = &stroke_layer;
    g.dab_proc = &dab_proc;
    g.pen_table = &pens;
    g.pen_size_count = g.pen_angle_count = g.pen_squeeze_count = &one;
    g.pen_count = &pen_count;
  }
  StrokeHost(const StrokeHost&) = delete;
  StrokeHost& operator=(const StrokeHost&) = delete;
};

void BM_PathFirstStroke(benchmark::State& state) {
  Run(state, false);
}
void BM_PathRepeatStroke(benchmark::State& state) {
  Run(state, true);
}
BENCHMARK(BM_PathFirstStroke)->Arg(2)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PathRepeatStroke)->Arg(2)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

// --- The colour merge on the same path ------------------------------------------
// The default round brush's merge, paint_opacity, behind the layer stamp and
// the plain row procedure, radius 16, 32 and 64, undo copies made; on a
// layer whose transparency is kept (0) and one whose transparency the paint
// changes (1), the white-amount path: dabs/s and merged px/s.

void CountingPaintOpacity(merge_run* run, dab_state* s) {
#pragma omp atomic
  g_merged += run->count;
  paint_opacity(run, s);
}

void BM_PathPaintOpacity(benchmark::State& state) {
  const float radius = float(state.range(0));
  Scene scene(radius);
  scene.dab.dab_colour = 0x3C78B4;
  scene.dab.write_layer_transparency = uint8_t(state.range(1));
  engine_state().merge_proc = CountingPaintOpacity;
  TimeStrokes(state, scene, radius, false);
}
// The same merge at radius 40 (the round-dab scene of a long script) with a
// team of 1, 2, 4 and 8 threads, over tiles already saved for undo, the dabs
// in runs of 16 (about what a segment of the script places) painted by one
// team each as strokes paint them (runs 1: on one thread while teams do not
// pay off), every run by the team (2), or each dab at once on the calling
// thread (0, the one-thread path the runs are measured against): the ratio
// to one thread is the path's scaling (target: 4 times at 8 idle cores, the
// bytes the same at every count).
void BM_PathThreads(benchmark::State& state) {
  const int kept = omp_get_max_threads();
  omp_set_num_threads(int(state.range(0)));
  set_dab_run_mode(DabRunMode(state.range(1)));
  Scene scene(40.0f);
  scene.dab.dab_colour = 0x3C78B4;
  scene.dab.write_layer_transparency = 1;
  engine_state().merge_proc = paint_opacity;
  const pen_image* pen = scene.pens->pens[0]->phases[0];
  auto stroke = [&] {
    int64_t dabs = 0;
    for (int x = 100; x < kWidth - 100; x += 20, ++dabs) {
      if (dabs % 16 == 0) begin_dab_run();
      stamp_dab_on_layer(pen, (uint32_t(x) << 16) | 1500u, nullptr, scene.target, &scene.dab);
      if (dabs % 16 == 15) end_dab_run();
    }
    end_dab_run();
    return dabs;
  };
  int64_t dabs = 0;
  scene.NewUndoCopy(true);
  stroke();
  for (auto _ : state) dabs += stroke();
  scene.DropUndoCopy();
  set_dab_run_mode(kDabRunsOn);
  omp_set_num_threads(kept);
  state.counters["dabs/s"] = benchmark::Counter(double(dabs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PathThreads)
    ->ArgsProduct({{1, 2, 4, 8}, {kDabRunsOff, kDabRunsOn, kDabRunsTeam}})
    ->ArgNames({"threads", "runs"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A stroke of the long script's round dab through the whole classic path:
// a Circular pen of radius 40 at the smallest spacing (one pixel), the
// opacity merge on a layer whose transparency the paint changes, 120 samples
// across 2,000 pixels (a segment's dabs go to one team), over tiles already
// saved for undo; at 1, 2, 4 and 8 threads with dab runs as strokes paint
// them (1), every run by the team (2) and without runs (0): the 8-thread row
// with runs against the 1-thread row without is the scaling the script sees.
void BM_StrokeThreads(benchmark::State& state) {
  const int kept = omp_get_max_threads();
  omp_set_num_threads(int(state.range(0)));
  set_dab_run_mode(DabRunMode(state.range(1)));
  Scene scene(40.0f);
  brush_variant& v = scene.variant;
  v.radius = 40.0f;
  v.advance = 0.0f;
  v.thinness = 1.0f;
  v.pen_type = kPenOpacity;
  v.opacity = 0.4f;
  v.resat = 1.0f;
  const StrokeHost host(scene, 40, 0x00FF0080, stamp_dab_on_layer);
  install_engine_host_tables(&scene.globals, &scene.callbacks);
  install_dab_proc(stamp_dab_on_layer);
  scene.dab.mask_mode = 1;
  scene.dab.dab_colour = host.current;
  engine_state().row_proc = row_proc_plain;
  engine_state().merge_proc = paint_opacity;
  auto stroke = [] {
    stroke_point p;
    p.x = 1000 * 65536;
    p.y = 1500 * 65536;
    p.pressure = 0x10000;
    paint_context paint = engine_paint_context();
    begin_dab_stroke(paint, &p, nullptr, nullptr, 0);
    for (int i = 1; i < 120; ++i) {
      stroke_point q = p;
      q.x = (1000 + 2000 * i / 119) * 65536;
      q.y = (1500 + 40 * (i % 7)) * 65536;
      stroke_to_point(paint, &q, nullptr, nullptr, 0);
    }
  };
  scene.NewUndoCopy(true);
  stroke();
  for (auto _ : state) stroke();
  scene.DropUndoCopy();
  set_dab_run_mode(kDabRunsOn);
  omp_set_num_threads(kept);
}
BENCHMARK(BM_StrokeThreads)
    ->ArgsProduct({{1, 2, 4, 8}, {kDabRunsOff, kDabRunsOn, kDabRunsTeam}})
    ->ArgNames({"threads", "runs"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_PathPaintOpacity)->ArgsProduct({{16, 32, 64}, {0, 1}})->Unit(benchmark::kMillisecond);

// --- The spacing walk alone ---------------------------------------------------
// A 2,000-pixel straight stroke of a 40-pixel dab at advance 0.1 (about 500
// dabs) through begin_dab_stroke and stroke_to_point, one sample every 20
// pixels, with no pen grid, so that each dab placed stops at its pen: the
// walk's own cost per dab (bound: 20 us a dab).

void BM_StrokeWalkPerDab(benchmark::State& state) {
  brush_variant variant;
  variant.radius = 20.0f;
  variant.advance = 0.1f;
  variant.thinness = 1.0f;
  variant.pen_type = kPenGrainOpacity;
  brush_variant* variant_ptr = &variant;
  int32_t dab_size = 40 * 65536;
  dab_state dab{};
  engine_host_globals globals{};
  globals.current_variant = &variant_ptr;
  globals.dab_radius = &dab_size;
  globals.dab_state_holder = &dab;
  engine_host_callbacks callbacks{};
  install_engine_host_tables(&globals, &callbacks);
  std::vector<placed_dab> placed;
  placed.reserve(1024);
  int64_t walk_dabs = 0;
  record_placed_dabs(&placed);
  for (auto _ : state) {
    stroke_point p;
    p.x = 100 * 65536;
    p.y = 1500 * 65536;
    p.pressure = 0x10000;
    paint_context paint = engine_paint_context();
    begin_dab_stroke(paint, &p, nullptr, nullptr, 0);
    for (int i = 1; i <= 100; ++i) {
      stroke_point q = p;
      q.x = (100 + 20 * i) * 65536;
      stroke_to_point(paint, &q, nullptr, nullptr, 0);
    }
    walk_dabs += int64_t(placed.size());
    placed.clear();
  }
  state.counters["dabs/s"] = benchmark::Counter(double(walk_dabs), benchmark::Counter::kIsRate);
  record_placed_dabs(nullptr);
  engine_state().reset_for_tests();
}
BENCHMARK(BM_StrokeWalkPerDab)->Unit(benchmark::kMicrosecond);

// --- The whole classic path ----------------------------------------------------
// The same 2,000-pixel stroke of a radius-20 (40-pixel) pen at advance 0.1
// through the spacing walk and the real dab placer: the pen of the grid, the
// dab's colour, grain and opacity from the animators, the per-dab grain
// offset, the layer stamp, the grain row procedure with wrapped grain rows
// and a grain-opacity merge (pen-type 5), repeated over tiles already saved
// for undo; dabs/s and merged px/s (bound: 20,000 dabs/s, about 25 Mpx/s on
// one core). With argument 0 the stamp paints nothing: the placer's own cost
// per dab (bound: 20 us a dab).

void CountingGrainOpacity(merge_run* run, dab_state* s) {
#pragma omp atomic
  g_merged += run->count;
  channel_merge_grain_opacity(run, s);
}
void NoStamp(const pen_image*, uint32_t, const QDRect*, PaintTarget*, dab_state*) {}

void BM_WholePathPerDab(benchmark::State& state) {
  const bool paint = state.range(0) != 0;
  Scene scene(20.0f);
  brush_variant& v = scene.variant;
  v.radius = 20.0f;
  v.advance = 0.1f;
  v.thinness = 1.0f;
  v.pen_type = kPenGrainOpacity;
  v.opacity = 1.0f;
  v.grain = 0.7f;
  v.max_grain = 1.0f;
  v.resat = 1.0f;
  const StrokeHost host(scene, 20, 0x00204060, nullptr);
  colour_proc_t colour_proc = nullptr;
  std::vector<uint8_t> texture(256 * 256);
  for (size_t i = 0; i < texture.size(); ++i) texture[i] = uint8_t(i * 37 + (i >> 8) * 11);
  uint8_t* texture_ptr = texture.data();
  uint8_t** texture_handle = &texture_ptr;
  int16_t grain_side = 256, grain_x = 0, grain_y = 0, origin_x = 3, origin_y = 5;
  engine_host_globals& g = scene.globals;
  g.colour_proc = &colour_proc;
  g.grain_pixels = &texture_handle;
  g.grain_width = g.grain_height = g.grain_row_bytes = &grain_side;
  g.grain_offset_x = &grain_x;
  g.grain_offset_y = &grain_y;
  g.grain_origin_x = &origin_x;
  g.grain_origin_y = &origin_y;
  install_engine_host_tables(&g, &scene.callbacks);
  install_dab_proc(paint ? stamp_dab_on_layer : NoStamp);
  alloc_dab_thread_state();
  scene.dab.mask_mode = 1;
  scene.dab.dab_colour = host.current;
  engine_state().row_proc = row_proc_grain;
  engine_state().merge_proc = CountingGrainOpacity;
  std::vector<placed_dab> placed;
  placed.reserve(1024);
  int64_t path_dabs = 0;

  auto stroke = [&] {
    stroke_point p;
    p.x = 1000 * 65536;
    p.y = 1500 * 65536;
    p.pressure = 0x10000;
    paint_context paint = engine_paint_context();
    begin_dab_stroke(paint, &p, nullptr, nullptr, 0);
    for (int i = 1; i <= 100; ++i) {
      stroke_point q = p;
      q.x = (1000 + 20 * i) * 65536;
      stroke_to_point(paint, &q, nullptr, nullptr, 0);
    }
    path_dabs += int64_t(placed.size());
    placed.clear();
  };
  record_placed_dabs(&placed);
  scene.NewUndoCopy(true);
  stroke();  // warm-up: every tile of the track is saved and writable
  path_dabs = 0;
  g_merged = 0;
  for (auto _ : state) stroke();
  scene.DropUndoCopy();
  record_placed_dabs(nullptr);
  state.counters["dabs/s"] = benchmark::Counter(double(path_dabs), benchmark::Counter::kIsRate);
  state.counters["px/s"] = benchmark::Counter(double(g_merged), benchmark::Counter::kIsRate);
  state.counters["us/dab"] = benchmark::Counter(
      double(path_dabs), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
      benchmark::Counter::OneK::kIs1000);
  free_dab_thread_state();
}
BENCHMARK(BM_WholePathPerDab)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// --- Merges on 240-pixel runs ------------------------------------------------

struct MergeCase {
  const char* name;
  merge_proc_t proc;
  bool depth;
};
const MergeCase kMerges[] = {
    {"flat", channel_merge_flat, false},
    {"opacity", channel_merge_opacity, false},
    {"subtractive", channel_merge_subtractive, false},
    {"grain_opacity", channel_merge_grain_opacity, false},
    {"grain_pen_subtractive", channel_merge_grain_subtractive, false},
    {"threshold_overwrite", channel_merge_grain_threshold, false},
    {"grain_bandpass_opacity", channel_merge_grain_bandpass, false},
    {"grain_bandpass_subtractive", channel_merge_grain_bandpass_subtractive, false},
    {"bandpass_subtractive", channel_merge_bandpass_subtractive, false},
    {"eraser", channel_merge_eraser, false},
    {"grain_threshold_subtractive", channel_merge_grain_threshold_subtractive, false},
    {"linoleum", channel_merge_linoleum, false},
    {"depth_blend", depth_merge_pen_raise, true},
    {"depth_add", depth_merge_pen, true},
    {"depth_flatten", depth_merge_pen_limit, true},
    {"depth_grain", depth_merge_pen_grain, true},
    {"depth_luminance", depth_merge_original_luminance, true},
    {"depth_saturation", depth_merge_weaving, true},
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

// --- Colour merges on 240-pixel runs -------------------------------------------
// The opacity and grain opacity members alone on a canvas row, in modes 1 to
// 3, on the direct path (0) and the white-amount path of a layer (1): px/s
// (bound: 150 Mpx/s per core).

void BM_ColourMerge(benchmark::State& state) {
  const merge_proc_t proc = state.range(0) == 0 ? paint_opacity : paint_grain_opacity;
  dab_state s{};
  store_dab_opacity(&s, 50000);
  store_dab_grain(&s, 40000);
  s.dab_colour = 0x3C78B4;
  s.write_layer_transparency = uint8_t(state.range(2));
  std::vector<uint32_t> dest(240), mask(240);
  std::vector<uint8_t> cov(240), grain(240);
  for (int i = 0; i < 240; ++i) {
    dest[size_t(i)] = uint32_t(i * 0x01030507u);
    mask[size_t(i)] = uint32_t(i) << 24;
    cov[size_t(i)] = uint8_t(i * 7 + 1);
    grain[size_t(i)] = uint8_t(i * 13);
  }
  merge_run run;
  run.mode = uint16_t(state.range(1)) | kRunGrain;
  run.count = 240;
  run.destination = reinterpret_cast<uint8_t*>(dest.data());
  run.coverage = cov.data();
  run.grain = grain.data();
  run.mask_pixels = mask.data();
  for (auto _ : state) {
    proc(&run, &s);
    benchmark::ClobberMemory();
  }
  state.SetLabel(state.range(0) == 0 ? "opacity" : "grain_opacity");
  state.counters["px/s"] =
      benchmark::Counter(240.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ColourMerge)->ArgsProduct({{0, 1}, {1, 2, 3}, {0, 1}});

}  // namespace
