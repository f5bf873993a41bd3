// Make Fractal Pattern's synthesis: the 128 x 128 preview and the textures
// of the larger edges (spectrum, transform, shading). Bounds: preview 30 ms,
// 1024 in 1 s, 2048 in 5 s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/effects/dialogs/FractalPattern.h"

namespace {

void BM_FractalSynthesis(benchmark::State& state) {
  const auto n = int32_t(state.range(0));
  std::vector<uint32_t> out(size_t(n) * size_t(n));
  for (auto _ : state) {
    const bool made = bw::effectsdialogs::synthesize_fractal(n, nullptr, true, -1.5f, 0.25f, 0.5f,
                                                             0.5f, 0.25f, out.data(), 3)
                          .ok();
    benchmark::DoNotOptimize(made);
  }
}
BENCHMARK(BM_FractalSynthesis)
    ->Arg(128)
    ->Arg(1024)
    ->Arg(2048)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
