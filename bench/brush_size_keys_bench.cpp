// Holding a brush-size key: 30 Increase_Brush_Size presses spread over one
// second of virtual ticks (two ticks apart), then the clock runs on until
// the size timer has fired. Bound: the size is applied within each press,
// and the brush build is allowed exactly once per burst, 0.25 s (15 ticks)
// after the last press. The counters say how many builds each burst let
// through and whether each press changed the size.
#include <benchmark/benchmark.h>

#include <string>

#include "app/brushes/BrushControls.h"
#include "app/brushes/CurrentBrush.h"
#include "app/menus/BrushSizeKeys.h"
#include "app/menus/CommandTable.h"
#include "app/menus/menus_wiring.h"
#include "platform/os/clock.h"
#include "platform/toolbox/events.h"

namespace {

namespace menus = Quarn::Brushwerk::Menus;
namespace pm = bw::platform;

void BM_BrushSizeKeyRepeat(benchmark::State& state) {
  reset_menus_for_tests();
  pm::reset_events_for_tests();
  menus::register_brush_size_commands();
  const menus::CommandHandler* press =
      menus::get_do_handler_for_key("MenuOther|Increase_Brush_Size");
  if (press == nullptr) {
    state.SkipWithError("no Increase_Brush_Size record");
    return;
  }
  const menus::CommandCall call{
      "MenuOther|Increase_Brush_Size", menus::kNoCommandId, nullptr, 0, 0, 1};
  uint32_t tick = 1000;
  int64_t builds = 0;
  int64_t unchanged = 0;
  int64_t bursts = 0;
  for (auto _ : state) {
    current_brush_variant().radius = 10.0f;
    for (int i = 0; i < 30; ++i) {
      pm::SetVirtualTickCount(tick);
      pm::fire_due_event_loop_timers();
      const float before = current_brush_variant().radius;
      (*press)(call);
      if (!(current_brush_variant().radius > before)) ++unchanged;
      tick += 2;
    }
    for (uint32_t t = 0; t <= 15; ++t) {
      pm::SetVirtualTickCount(tick + t);
      const bool held = !brush_control_state().building_allowed;
      pm::fire_due_event_loop_timers();
      if (held && brush_control_state().building_allowed) ++builds;
    }
    tick += 100;
    ++bursts;
  }
  state.counters["builds_per_burst"] = double(builds) / double(bursts);
  state.counters["presses_without_change"] = double(unchanged);
  pm::ClearVirtualTickCount();
  reset_menus_for_tests();
  pm::reset_events_for_tests();
}
BENCHMARK(BM_BrushSizeKeyRepeat)->Unit(benchmark::kMicrosecond);

}  // namespace
