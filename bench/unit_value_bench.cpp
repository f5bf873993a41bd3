// The cost of a dynamic length at layout: 10,000 reads of
// "minimum:200;value:50%aw;", each evaluating its text against the display
// (bound: 10 ms for the 10,000).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "app/framework/UnitValue.h"

namespace {

namespace ut = Quarn::Brushwerk::Utility;

void BM_ResolveDynamicLength(benchmark::State& state) {
  const auto length = ut::UnitValue<int32_t>::FromText(L"minimum:200;value:50%aw;");
  for (auto _ : state) {
    int64_t sum = 0;
    for (int i = 0; i < 10000; ++i) sum += length.Resolve();
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ResolveDynamicLength)->Unit(benchmark::kMillisecond);

}  // namespace
