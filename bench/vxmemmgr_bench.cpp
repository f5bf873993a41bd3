// Small-block allocation through the pools against the system heap: the pools
// must serve a request and a release in constant time without a system call.
#include "foundation/VXMemMgr.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

static void BM_PoolNewDispose(benchmark::State& state) {
  auto size = uint32_t(state.range(0));
  for (auto _ : state) {
    void* p = VXMemMgr::NewPtr(size);
    benchmark::DoNotOptimize(p);
    VXMemMgr::DisposePtr(p);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));  // pairs a second
}
BENCHMARK(BM_PoolNewDispose)->Arg(4)->Arg(64)->Arg(1000)->Arg(4096)->Arg(10000);

static void BM_MallocFree(benchmark::State& state) {
  auto size = size_t(state.range(0));
  for (auto _ : state) {
    void* p = std::malloc(size);
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));  // the limit: the system heap
}
BENCHMARK(BM_MallocFree)->Arg(4)->Arg(64)->Arg(1000)->Arg(4096)->Arg(10000);

// Many live blocks of one class: a burst fills several chunks, then is
// released in allocation order.
static void BM_PoolBurst(benchmark::State& state) {
  auto count = size_t(state.range(0));
  std::vector<void*> blocks(count);
  for (auto _ : state) {
    for (auto& b : blocks) b = VXMemMgr::NewPtr(24);
    for (void* b : blocks) VXMemMgr::DisposePtr(b);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}
BENCHMARK(BM_PoolBurst)->Arg(1000)->Arg(10000);
