// Time of Place Elements' repulsion: 1000 points (a script's most) relaxed
// 100 times, quadratic in the points each time (target: under 2 s). The
// dabs are the brush engine's and are timed by its own benchmarks.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/effects/image/PlaceElements.h"
#include "platform/os/clock.h"

namespace {

void Relax(benchmark::State& state) {
  const auto points = int32_t(state.range(0));
  bw::platform::SetVirtualTickCount(1);
  const std::vector<float> seeded = fximage::random_sphere_points(points);
  for (auto _ : state) {
    std::vector<float> p = seeded;
    for (int i = 0; i < 100; ++i) fximage::relax_sphere_points(points, p.data(), 3);
    benchmark::DoNotOptimize(p.data());
  }
  bw::platform::ClearVirtualTickCount();
}
BENCHMARK(Relax)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
