// What the bristle team itself costs a point: points of 2, 4 and 8 bands
// whose jobs do nothing, back to back, from the post to the return once
// every job is done (BM_EmptyPoint: both halves, the members waiting for
// every band before applying; BM_EmptyPostedPoint: posted and finished,
// painting only). Every thread a point could not use is still counted in
// the team, as in a stroke. Reports points per second.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "BrushEngine/dabs/BristleTeam.h"

namespace {

void Nothing(void*, int32_t, int32_t) {}

void BM_EmptyPoint(benchmark::State& state) {
  const auto bands = int32_t(state.range(0));
  bristle_team::run_judged_jobs(bands, Nothing, nullptr);  // starts the helpers
  for (auto _ : state) bristle_team::run_judged_jobs(bands, Nothing, nullptr);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptyPoint)->Arg(2)->Arg(4)->Arg(8)->UseRealTime();

void BM_EmptyPostedPoint(benchmark::State& state) {
  const auto bands = int32_t(state.range(0));
  bristle_team::run_judged_jobs(bands, Nothing, nullptr);
  for (auto _ : state) {
    if (bristle_team::post_judged_jobs(bands, Nothing, nullptr, true))
      bristle_team::finish_posted_jobs();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptyPostedPoint)->Arg(2)->Arg(4)->Arg(8)->UseRealTime();

}  // namespace
