// Make Tessellation's tiles: 5,000 centroid cells of evenly spaced points
// made into mosaic tiles (inset, outline, record). Bound: 2 s.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "app/document/model/Mosaic.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/VlrStore.h"
#include "app/effects/dialogs/MakeTessellation.h"
#include "rip/Tiles.h"

namespace {

namespace fx = bw::effectsdialogs;

void BM_TessellateToTiles(benchmark::State& state) {
  const auto cells = int32_t(state.range(0));
  GetTileManager()->max_tiles = 2000;
  if (mosaic_vlr_table() == nullptr) create_mosaic_vlr_table();
  canvas* c = NewPicture(1000, 1000, "/bench/tess.rif", 0xFFFFFFFFu, false);
  if (c == nullptr) {
    state.SkipWithError("no picture");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    fx::tessellation_begin(1000, 1000);
    for (int32_t i = 0; fx::tessellation_state().point_count < cells && i < 4 * cells; ++i)
      fx::run_tessellation_action(fx::TessellationAction::kRandom);
    state.ResumeTiming();
    const int32_t tiles = fx::tessellate_to_tiles(c, fx::tessellation_state().subdivision,
                                                  bw::effectsclassic::DelaunayMode::kCentroidCells);
    benchmark::DoNotOptimize(tiles);
    state.PauseTiming();
    fx::tessellation_end();
    free_mosaic_lists(c);
    state.ResumeTiming();
  }
  release_picture(c);
}
BENCHMARK(BM_TessellateToTiles)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
