// The tessellation's Delaunay subdivision: random insertions into a
// 1000 x 1000 document's enclosing triangle. Bound: 10,000 insertions in
// 1 s.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "app/document/model/VlrStore.h"
#include "app/effects/classic/Delaunay.h"

namespace {

namespace fx = bw::effectsclassic;

void BM_DelaunayRandomInsertions(benchmark::State& state) {
  const auto count = int32_t(state.range(0));
  for (auto _ : state) {
    VlrTable* table = vlr_create_table(60000, 300);
    fx::DelaunaySubdivision* s =
        fx::subdivision_new(table, {1700, -200}, {-700, -200}, {500, 2500});
    uint32_t seed = 1;
    int32_t added = 0;
    for (int32_t i = 0; i < count; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const double x = (seed >> 8) * (1000.0 / 16777216.0);
      seed = seed * 1664525u + 1013904223u;
      const double y = (seed >> 8) * (1000.0 / 16777216.0);
      fx::DelaunayBox box;
      added += fx::subdivision_insert_site(s, {x, y}, &box) ? 1 : 0;
    }
    benchmark::DoNotOptimize(added);
    vlr_destroy_table(table);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DelaunayRandomInsertions)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
