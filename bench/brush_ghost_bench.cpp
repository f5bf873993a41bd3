// The brush ghost under the pointer.
//
// BM_XorGhostMoveTo: one MoveTo of the inverted-outline ghost per pointer
// move (draw at the new place, erase the old: two blits of side x side
// pixels) with a valid image, at zoom 1.0 over a 1600 x 1200 window surface.
// Bound: median <= 0.2 ms at radius 50 (105 x 105), <= 2 ms at radius 200
// (405 x 405); the counters give the median and the 99th percentile.
//
// BM_XorGhostBuildImage: the rebuild after a brush change (render plus
// trace) at radius 100. Bound: <= 5 ms. BM_XorGhostBuildImageHuge: radius
// 375 at 800 % over the same window; "image_mb" is what the capped image
// holds (uncapped it would be 6005 x 6005, 144 MB).
//
// BM_OverlayGhostPenMoves: SetPenState + MoveTo at 200 Hz with tilt noise
// under the thresholds. Bound: no redraw, <= 0.1 ms per event.
// BM_OverlayGhostRedraw: one full cairo drawing of a 92-pixel overlay.
// Bound: <= 2 ms; a Rake brush (redrawn at every event, 30 bristles) <= 3 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/DabTypes.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/stroke/RakeStrokes.h"
#include "app/brushcreator/ghost/EnhancedBrushGhost.h"
#include "app/brushcreator/ghost/GhostImage.h"
#include "app/brushcreator/ghost/XorBrushGhost.h"
#include "app/document/view/EditArea.h"
#include "platform/toolbox/surface.h"

namespace {

namespace bc = Quarn::Brushwerk::BrushCreator;

// A current variant for the length of one benchmark.
class CurrentVariant {
 public:
  explicit CurrentVariant(float radius) {
    saved_ = engine_state().globals.current_variant;
    variant_.dab_type = kDabCircular;
    variant_.radius = radius;
    variant_.thinness = 1.0f;
    variant_.profile = kProfileRounded;
    variant_.min_radius_fraction = 1.0f;
    pointer_ = &variant_;
    engine_state().globals.current_variant = &pointer_;
  }
  ~CurrentVariant() { engine_state().globals.current_variant = saved_; }
  CurrentVariant(const CurrentVariant&) = delete;
  CurrentVariant& operator=(const CurrentVariant&) = delete;
  brush_variant& variant() { return variant_; }

 private:
  brush_variant variant_;
  brush_variant* pointer_ = nullptr;
  brush_variant** saved_ = nullptr;
};

struct Window {
  bw::platform::Surface surface{1600, 1200};
  EditArea area;
  Window() {
    area.surface = &surface;
    area.drawing = QDRect{0, 0, 1200, 1600};
  }
};

void ReportPercentiles(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

void BM_XorGhostMoveTo(benchmark::State& state) {
  CurrentVariant current(float(state.range(0)));
  Window w;
  bc::CMacBrushGhost ghost(&w.area);
  ghost.MoveTo(400, 400, false);
  std::vector<double> micros;
  int32_t x = 400;
  for (auto _ : state) {
    x = x == 1200 ? 400 : x + 1;
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ghost.MoveTo(x, 600, false));
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
  }
  ghost.Erase();
  state.counters["side"] = ghost.image().side;
  ReportPercentiles(state, micros);
}
BENCHMARK(BM_XorGhostMoveTo)->Arg(50)->Arg(200);

void BM_XorGhostBuildImage(benchmark::State& state) {
  CurrentVariant current(100.0f);
  Window w;
  bc::CMacBrushGhost ghost(&w.area);
  for (auto _ : state) {
    ghost.Invalidate();
    benchmark::DoNotOptimize(ghost.BuildImage());
  }
  state.counters["side"] = ghost.image().side;
}
BENCHMARK(BM_XorGhostBuildImage)->Unit(benchmark::kMillisecond);

void BM_XorGhostBuildImageHuge(benchmark::State& state) {
  CurrentVariant current(375.0f);
  Window w;
  bc::GhostImage image;
  for (auto _ : state) {
    bc::render_ghost_dab(current.variant(), nullptr, 8 << 16, bc::ghost_side_limit(&w.area),
                         &image);
    bc::GhostImage outline;
    bc::trace_ghost_outline(image, &outline);
    benchmark::DoNotOptimize(outline.pixels.data());
  }
  state.counters["side"] = image.side;
  state.counters["image_mb"] = double(image.pixels.size()) * 4.0 / (1 << 20);
}
BENCHMARK(BM_XorGhostBuildImageHuge)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OverlayGhostPenMoves(benchmark::State& state) {
  CurrentVariant current(10.0f);
  Window w;
  bc::CMacEnhancedBrushGhost ghost(&w.area);
  ghost.SetPenState({30.0f / 90.0f, 0.25f, 0.5f, 0.0f});
  ghost.MoveTo(400, 400, false);
  const int32_t drawn = ghost.redraw_count();
  int32_t i = 0;
  for (auto _ : state) {
    // Tilt noise of +-1.5 degrees, bearing of +-3: under the thresholds.
    const float noise = float((i * 7) % 7 - 3) / 2.0f;
    ghost.SetPenState({(30.0f + noise) / 90.0f, 0.25f + noise * 2.0f / 360.0f, 0.5f, 0.0f});
    benchmark::DoNotOptimize(ghost.MoveTo(400 + i % 200, 400, false));
    ++i;
  }
  state.counters["redraws"] = ghost.redraw_count() - drawn;
}
BENCHMARK(BM_OverlayGhostPenMoves);

void BM_OverlayGhostRedraw(benchmark::State& state) {
  CurrentVariant current(10.0f);
  const bool rake = state.range(0) != 0;
  if (rake) {
    current.variant().stroke_type = 2;
    current.variant().njitter = 30;
    current.variant().bristle_scale = 1.0f;
    alloc_rake_table();
    place_rake_bristles(30);
  }
  Window w;
  bc::CMacEnhancedBrushGhost ghost(&w.area);
  ghost.SetPenState({0.4f, 0.125f, 0.25f, 0.0f});
  ghost.MoveTo(400, 400, false);
  for (auto _ : state) ghost.RedrawOverlay();
  state.counters["side"] = ghost.overlay_width();
}
BENCHMARK(BM_OverlayGhostRedraw)->Arg(0)->Arg(1)->ArgNames({"rake"});

}  // namespace
