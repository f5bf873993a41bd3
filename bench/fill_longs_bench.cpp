// Word fills of pixel rows: the fills must run at store bandwidth. Reported as
// bytes written per second for rows of typical widths and for a block larger
// than the caches.
#include "rip/Fills.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_FillLongs(benchmark::State& state) {
  const auto count = int32_t(state.range(0));
  std::vector<uint32_t> row(size_t(count) + 1);
  for (auto _ : state) {
    // One word in, so the head runs before the aligned stores.
    fill_longs(row.data() + 1, count - 1, 0xFF000000u);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * (count - 1) * 4);
}
BENCHMARK(BM_FillLongs)->Arg(240)->Arg(4096)->Arg(16384)->Arg(8 << 20);

static void BM_FillLongs16(benchmark::State& state) {
  const auto count = uint32_t(state.range(0));
  std::vector<uint32_t> row(count);
  for (auto _ : state) {
    fill_longs16(row.data(), count, 0xFF000000u);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * count * 4);
}
BENCHMARK(BM_FillLongs16)->Arg(240)->Arg(16384);
