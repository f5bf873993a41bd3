// The stroke's display and cancel pacing, and the replay of a captured
// stroke against an engine without a variant (so only the replay's own
// work is measured). Targets: at most 5 refreshes for 1000 plotted
// rectangles over 10 ticks, at most one cancel query per 15 ticks; a
// 1200-point replay within 0.2 ms; an auto-playback of 1000 strokes within
// 50 ms. The counts are reported as counters ("refreshes", "cancel_polls").
#include <benchmark/benchmark.h>

#include "BrushEngine/host/EngineState.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentDataSources.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/services/ServiceSeams.h"
#include "app/tools/CapturedStroke.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/StrokeLibrary.h"
#include "app/tools/StrokeModes.h"
#include "app/tools/ToolHostSeams.h"
#include "platform/os/clock.h"
#include "rip/Tiles.h"

namespace {

using namespace Quarn::Brushwerk::Tools;

int g_refreshes = 0;
int g_cancel_polls = 0;

void InstallCounters() {
  stroke_rect_painted.connect([](const QDRect*) { ++g_refreshes; });
  bw::seams::install(ServicesShellServices{[] {
    ++g_cancel_polls;
    return false;
  }});
}

// 1000 plotted rectangles over ticks 0..9, and a cancel check with each,
// over ticks 0..149.
void BM_RefreshAndCancelPacing(benchmark::State& state) {
  InstallCounters();
  int refreshes = 0, polls = 0;
  for (auto _ : state) {
    reset_paint_stroke_for_tests();
    g_refreshes = g_cancel_polls = 0;
    bw::platform::SetVirtualTickCount(0);
    PaintStrokeState& s = paint_stroke_state();
    s.live_display = true;
    s.last_refresh = 0;
    for (int i = 0; i < 1000; ++i) {
      bw::platform::SetVirtualTickCount(uint32_t(i / 100));
      const QDRect r{int16_t(i % 50), int16_t(i % 70), int16_t(i % 50 + 8), int16_t(i % 70 + 8)};
      stroke_dab_plotted(r, false);
    }
    for (int i = 0; i < 1000; ++i) {
      bw::platform::SetVirtualTickCount(uint32_t(i * 150 / 1000));
      benchmark::DoNotOptimize(stroke_cancelled());
    }
    refreshes = g_refreshes;
    polls = g_cancel_polls;
  }
  bw::platform::ClearVirtualTickCount();
  state.counters["refreshes"] = refreshes;
  state.counters["cancel_polls"] = polls;
}
BENCHMARK(BM_RefreshAndCancelPacing);

void FillList(int n) {
  alloc_point_list();
  clear_point_list();
  for (int i = 0; i < n; ++i) {
    StrokePoint p;
    p.x = (i % 200) << 16;
    p.y = ((i * 7) % 90) << 16;
    p.time = i;
    p.pressure = 65536;
    append_point_list(p);
  }
  centre_point_list();
}

void BM_ReplayPointList(benchmark::State& state) {
  InstallCounters();
  FillList(kPointListCapacity);
  for (auto _ : state) {
    paint_stroke_state().live_display = true;
    benchmark::DoNotOptimize(replay_point_list(100 << 16, 80 << 16, 0, 0, 0, true, 1, 0));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kPointListCapacity);
}
BENCHMARK(BM_ReplayPointList)->Unit(benchmark::kMicrosecond);

// A script's auto-playback of 1000 strokes of 20 points on a 400 x 300
// canvas, one undo entry for the run.
void BM_AutoPlayback(benchmark::State& state) {
  InstallCounters();
  reset_tile_store_for_tests();
  init_thread_scratch_tiles(&picture_thread_scratch());
  alloc_thread_scratch_tiles(&picture_thread_scratch());
  canvas* document = NewPicture(300, 400, "/bench/replay.rif", 0xFFFFFFFFu, false);
  if (document == nullptr) {
    state.SkipWithError("no canvas");
    return;
  }
  set_current_picture(document);
  FillList(20);
  int32_t painted = 0;
  for (auto _ : state) painted = RunAutoPlayback(true, 1000);
  state.counters["strokes"] = painted;
  set_current_picture(nullptr);
  release_picture(document);
  free_thread_scratch_tiles(&picture_thread_scratch());
}
BENCHMARK(BM_AutoPlayback)->Unit(benchmark::kMillisecond);

}  // namespace
