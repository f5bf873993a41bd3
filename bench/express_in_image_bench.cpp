// Express in Image: the luminance map of a 4096-pixel row through the
// gradient's table, without and with a bias (the bound is 200 Mpx a second).
#include <benchmark/benchmark.h>

#include <vector>

#include "app/materials/GradientEditor.h"
#include "app/materials/GradientRamp.h"

namespace {

void BM_ExpressRow(benchmark::State& state) {
  std::vector<uint32_t> table(kGradientTableEntries);
  for (size_t i = 0; i < table.size(); ++i) table[i] = uint32_t(i * 2654435761u) & 0xFFFFFFu;
  std::vector<uint32_t> source(4096), row(4096);
  for (size_t i = 0; i < source.size(); ++i) source[i] = uint32_t(i * 40503u) ^ 0x80000000u;
  const auto bias = int32_t(state.range(0));
  for (auto _ : state) {
    row = source;
    express_row(row.data(), int32_t(row.size()), table.data(), bias);
    benchmark::DoNotOptimize(row.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(row.size()));
}
BENCHMARK(BM_ExpressRow)->ArgName("bias")->Arg(0)->Arg(0x8000);

}  // namespace

BENCHMARK_MAIN();
