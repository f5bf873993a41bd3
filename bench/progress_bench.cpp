// The progress service's update, called once per row or item by long
// operations: 10^6 updates with slowly rising fractions and cancel checking
// on, over an empty event queue (bound: 0.2 s in all, 200 ns per call when
// the marker does not move). Also the numeric field reader of the dialogs.
#include <benchmark/benchmark.h>

#include "app/services/DialogFields.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "platform/os/clock.h"

namespace {

void BM_UpdateProgressMillion(benchmark::State& state) {
  reset_progress_for_tests();
  reset_interface_state_for_tests();
  for (auto _ : state) {
    bw::platform::SetVirtualTickCount(1000);
    begin_progress_ex("Working", false);
    constexpr int kCalls = 1000000;
    for (int i = 0; i < kCalls; ++i)
      benchmark::DoNotOptimize(update_progress(float(i) / float(kCalls), true));
    end_progress();
  }
  bw::platform::ClearVirtualTickCount();
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_UpdateProgressMillion)->Unit(benchmark::kMillisecond);

void BM_ParseNumberInRange(benchmark::State& state) {
  double value = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(parse_number_in_range("  123.25", &value, 0.0, 1000.0, false));
}
BENCHMARK(BM_ParseNumberInRange);

}  // namespace
