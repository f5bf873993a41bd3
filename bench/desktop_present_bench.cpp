// What a display pays per frame for the desktop on a 1280 x 1024 screen with
// three document windows: composing it (bound: 2 ms) and finding the
// rectangles that changed since the frame shown, for one dab-sized change
// (bound: 1 ms). Together they stay well inside one frame of 16 ms.
#include <benchmark/benchmark.h>

#include "platform/desktop.h"
#include "platform/surface.h"
#include "platform/window.h"

namespace {

namespace pf = bw::platform;

void desktop_of_three_windows() {
  pf::reset_windows_for_tests();
  pf::SetHeadlessScreen({0, 0, 1280, 1024}, 0);
  pf::NewWindow({40, 60, 840, 660}, "one", true, 0, true, true, 0);
  pf::NewWindow({200, 160, 1100, 860}, "two", true, 0, true, true, 0);
  pf::NewWindow({400, 300, 1240, 1000}, "three", true, 0, true, true, 0);
}

void BM_ComposeDesktop(benchmark::State& state) {
  desktop_of_three_windows();
  pf::Surface frame(1280, 1024);
  for (auto _ : state) benchmark::DoNotOptimize(pf::compose_desktop_into(&frame));
  pf::reset_windows_for_tests();
}
BENCHMARK(BM_ComposeDesktop)->Unit(benchmark::kMicrosecond);

void BM_ChangedRectanglesOfADab(benchmark::State& state) {
  desktop_of_three_windows();
  const pf::Surface shown = pf::compose_desktop();
  pf::Surface next = shown;
  for (int32_t y = 500; y < 560; ++y)
    for (int32_t x = 700; x < 760; ++x) next.pixels()[y * 1280 + x] = 0x202020;
  for (auto _ : state) benchmark::DoNotOptimize(pf::changed_rectangles(shown, next));
  pf::reset_windows_for_tests();
}
BENCHMARK(BM_ChangedRectanglesOfADab)->Unit(benchmark::kMicrosecond);

}  // namespace
