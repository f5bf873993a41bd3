// The auto-painting's image work on a photograph-sized picture (mp:12 is
// 4000 x 3000): the smart blur at strength 0.25 (51 passes) and 1.0 (195
// passes) at 1, 2 and 8 threads (at most 3 ns a pixel a pass a thread,
// strength 0.25 under 1.9 s on one thread; 1.7 times faster on two, 4 on
// eight); the smart strokes' luminance disc blur at radius 4 (under 1 s)
// and 50 (under 6 s: its cost grows with r, not r^2); the tracing of
// strokes with painting left out (2,000 strokes a second on a flat source,
// 10,000 on a photograph, size 10); colour-statistics matching of a 12 MP
// picture to a 2 MP one (under 1.2 s); the underpainting's edge soften at
// radius 181 (its share of the pipeline, at most 1 s); and the whole
// underpainting pipeline over a 12 MP canvas: colour scheme, hue,
// saturation and value, brightness and contrast, the smart blur at 0.25
// and the rectangular edge at amount 1.0 (under 6 s in all).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "app/autopaint/ColorMatching.h"
#include "app/autopaint/SmartBlur.h"
#include "app/autopaint/SmartStrokes.h"
#include "app/autopaint/Underpainting.h"
#include "app/autopaint/autopaint_wiring.h"
#include "app/document/document_wiring.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/services/Progress.h"
#include "rip/PicDB.h"
#include "rip/SoftenRect.h"
#include "rip/Tiles.h"

namespace {

using namespace bw::autopaint;

// A photograph-like picture: smooth gradients with edges and some noise.
// The tile store gets the budget start-up gives it (once: it forgets the
// scratch file's positions); without it the store holds a handful of tiles
// and every row measures the scratch file rather than the work.
canvas* Photo(int32_t w, int32_t h) {
  static const bool started = StartRasterLibrary();
  (void)started;
  canvas* c = NewPicture(h, w, "", 0xFF000000u, false);
  if (c == nullptr) return nullptr;
  std::vector<uint32_t> row(static_cast<size_t>(w));
  uint32_t seed = 1;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const uint32_t n = (seed >> 28) & 0xF;
      const uint32_t r = ((x * 255 / w) + n) & 0xFF;
      const uint32_t g = ((x / 97 + y / 89) % 2 == 0 ? 60 : 190) + n;
      const uint32_t b = ((y * 255 / h) ^ n) & 0xFF;
      row[size_t(x)] = 0xFF000000u | r << 16 | (g & 0xFF) << 8 | b;
    }
    WritePictureRow(colour_plane_of(c), y, 0, w, row.data());
  }
  return c;
}

void Size(const benchmark::State& state, int32_t* w, int32_t* h) {
  const int64_t side = state.range(0);
  if (side > 0) {
    *w = int32_t(side);
    *h = int32_t(side);
  } else {  // -n: n megapixels at 4:3
    *w = int32_t(std::lround(std::sqrt(double(-side) * 1e6 * 4.0 / 3.0)));
    *h = *w * 3 / 4;
  }
}

void BM_SmartBlur(benchmark::State& state) {
  int32_t w = 0;
  int32_t h = 0;
  Size(state, &w, &h);
  const float strength = float(state.range(1)) / 100.0f;
  omp_set_num_threads(int(state.range(2)));
  canvas* c = Photo(w, h);
  for (auto _ : state) SmartBlur(c, QDRect{0, 0, int16_t(h), int16_t(w)}, false, false, strength);
  const int32_t passes = 6 * smart_blur_rounds(strength) + 3;
  state.counters["ns_px_pass_thread"] = benchmark::Counter(
      double(w) * double(h) * double(passes) / double(state.range(2)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  release_picture(c);
  omp_set_num_threads(4);
}
BENCHMARK(BM_SmartBlur)
    ->ArgNames({"side", "strength", "threads"})
    ->Args({256, 25, 1})
    ->Args({-12, 25, 1})
    ->Args({-12, 25, 2})
    ->Args({-12, 25, 8})
    ->Args({-12, 100, 8})
    ->Unit(benchmark::kMillisecond);

// A plan over a picture of the luminance of Photo.
struct Plan {
  SmartStrokePlan plan;
  Plan(int32_t w, int32_t h, bool flat) {
    plan.width = w;
    plan.height = h;
    plan.points.assign(size_t(kPlanPointCapacity), stroke_point{});
    plan.luminance.Create(nullptr, int16_t(w), int16_t(h), int32_t(0xFF000000u), kPixelARGB, 1, 0.0,
                          0.0);
    canvas* c = flat ? nullptr : Photo(w, h);
    std::vector<uint32_t> row(static_cast<size_t>(w), 0x80000000u);
    for (int32_t y = 0; y < h; ++y) {
      if (c != nullptr) {
        ReadPictureRow(colour_plane_of(c), y, 0, w, row.data());
        for (uint32_t& p : row) p = smart_luminance(p) << 24;
      }
      WritePictureRow(plan.luminance.GetPicture(), y, 0, w, row.data());
    }
    if (c != nullptr) release_picture(c);
    for (int k = 0; k < 256; ++k) {
      plan.seeds.push_back(double((k * 37) % 256) / 256.0);
      plan.seeds.push_back(double((k * 101) % 256) / 256.0);
    }
    plan.seedCount = 256;
  }
  ~Plan() { FreeSmartStrokePlan(plan); }
};

void BM_LuminanceBlur(benchmark::State& state) {
  int32_t w = 0;
  int32_t h = 0;
  Size(state, &w, &h);
  Plan p(w, h, false);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        BlurLuminance(p.plan, QDRect{0, 0, int16_t(h), int16_t(w)}, double(state.range(1))));
}
BENCHMARK(BM_LuminanceBlur)
    ->ArgNames({"side", "r"})
    ->Args({256, 4})
    ->Args({-12, 4})
    ->Args({-12, 50})
    ->Unit(benchmark::kMillisecond);

bool NoPaint(SmartStrokePlan&, int32_t) {
  return true;
}

void BM_TraceStrokes(benchmark::State& state) {
  int32_t w = 0;
  int32_t h = 0;
  Size(state, &w, &h);
  Plan p(w, h, state.range(1) != 0);
  p.plan.paint = &NoPaint;
  int64_t strokes = 0;
  for (auto _ : state)
    strokes +=
        TraceSmartStrokes(p.plan, 1, false, 15, 0.0, 10.0, 5.0, 2.0, 8.0, 0.25, 0.25).strokes;
  state.counters["strokes_per_s"] =
      benchmark::Counter(double(strokes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TraceStrokes)
    ->ArgNames({"side", "flat"})
    ->Args({256, 1})
    ->Args({-12, 1})
    ->Args({-12, 0})
    ->Unit(benchmark::kMillisecond);

void BM_MatchPictureColors(benchmark::State& state) {
  int32_t w = 0;
  int32_t h = 0;
  Size(state, &w, &h);
  canvas* source = Photo(std::max(8, w * 2 / 5), std::max(6, h * 2 / 5));
  canvas* destination = Photo(w, h);
  for (auto _ : state)
    match_picture_colors(source, destination, QDRect{0, 0, int16_t(h), int16_t(w)}, false, nullptr,
                         0.5, 0.5, 0.5, 0.5, 1.0);
  release_picture(source);
  release_picture(destination);
}
BENCHMARK(BM_MatchPictureColors)
    ->ArgNames({"side"})
    ->Arg(256)
    ->Arg(-12)
    ->Unit(benchmark::kMillisecond);

// The edge effect's soften of the kept area's mask: independent of the
// radius, 181 at most.
void BM_EdgeSoften(benchmark::State& state) {
  int32_t w = 0;
  int32_t h = 0;
  Size(state, &w, &h);
  const auto r = int32_t(state.range(1));
  TilePictureRef mask;
  mask.Create(nullptr, int16_t(w), int16_t(h), int32_t(0xFF000000u), kPixelARGB, 1, 0.0, 0.0);
  const QDRect inner{int16_t(r), int16_t(r), int16_t(h - r), int16_t(w - r)};
  std::vector<uint32_t> row(static_cast<size_t>(w));
  for (auto _ : state) {
    state.PauseTiming();
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x)
        row[size_t(x)] = y >= r && y < h - r && x >= r && x < w - r ? 0u : 0xFF000000u;
      WritePictureRow(mask.GetPicture(), y, 0, w, row.data());
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(
        binomial_soften_rect(mask.GetPicture(), int16_t(w), int16_t(h), inner, r << 16));
  }
  mask.Free();
}
BENCHMARK(BM_EdgeSoften)
    ->ArgNames({"side", "r"})
    ->Args({256, 20})
    ->Args({-12, 40})
    ->Args({-12, 181})
    ->Unit(benchmark::kMillisecond);

// Every run starts again from the saved copy, as a change of setting does.
// The effects act on a document in a view; nobody watches the progress.
void BM_UnderpaintingPipeline(benchmark::State& state) {
  int32_t w = 0;
  int32_t h = 0;
  Size(state, &w, &h);
  canvas* c = Photo(w, h);
  install_document_services();
  install_effectsclassic_services();
  install_autopaint_services();
  static EditArea area;
  set_current_edit_area(&area);
  c->edit_area = &area;
  c->target_rect = QDRect{0, 0, int16_t(h), int16_t(w)};
  c->undo_disabled = 1;
  set_current_picture(c);
  set_progress_suppressed(true);
  UnderpaintingDefaultBehavior b;
  b.current = UnderpaintingSettings{60.0, 55.0, 0.1, 0.1, 0.05, 0.25};
  b.colorScheme = 1;
  b.edgeType = kEdgeRectangular;
  b.edgeAmount = 1.0;
  for (auto _ : state) run_underpainting(b);
  b.savedCopy.Free();
  set_progress_suppressed(false);
  set_current_picture(nullptr);
  set_current_edit_area(nullptr);
  c->edit_area = nullptr;
  release_picture(c);
}
BENCHMARK(BM_UnderpaintingPipeline)
    ->ArgNames({"side"})
    ->Arg(256)
    ->Arg(-12)
    ->Unit(benchmark::kMillisecond);

}  // namespace
