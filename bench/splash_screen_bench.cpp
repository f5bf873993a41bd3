// The splash screen ready at start-up: its layout read, the PNG picture and
// four JPEG glory shots decoded, the window made and its first frame drawn.
// Target: under 200 ms.
#include <benchmark/benchmark.h>

#include "app/workspace/welcome/SplashScreen.h"

namespace {

void BM_SplashScreenReady(benchmark::State& state) {
  for (auto _ : state) {
    CSplashScreen splash;
    splash.Initialise();
    const bool shown = splash.Present(false);
    if (!shown) state.SkipWithError("the splash found no artwork");
    benchmark::DoNotOptimize(splash.redraws);
  }
}
BENCHMARK(BM_SplashScreenReady)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
