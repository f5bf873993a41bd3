// Classic dab stamping through the paint-target protocol on a 4,000 x 3,000
// layer: per dab the rectangle, the tile walk (1 to 4 tiles), the first-touch
// undo copy of each tile and a row procedure that lays the pen's coverage on
// in one colour. Straight strokes of Circular pens of radius 2, 10, 50 and
// 200 at a spacing of a quarter of the diameter; the first stroke (copies
// made) and a repeat over the same tiles (copies already there) are measured
// apart. Reports dabs/s and covered px/s. Single-threaded by design.
#include <benchmark/benchmark.h>

#include "dab_bench_scene.h"

#include <memory>
#include <vector>

#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "app/document/model/Picture.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

using namespace dab_bench;

int64_t g_covered = 0;

// Lays the pen's coverage on in one colour: c + (paint - c) x coverage / 255.
void PaintRows(const pen_image* pen, uint32_t offset, PlaneTileView* view, PaintTarget*,
               dab_state*) {
  const int dh = int16_t(offset >> 16), dv = int16_t(offset & 0xFFFF);
  uint32_t* px = GetTilePixels(view->tiles[0]);
  const uint8_t* cov = pen->Coverage();
  for (int y = std::max(0, -dv); y < pen->rows && dv + y < kTileSize; ++y) {
    uint32_t* row = px + (dv + y) * kTileSize;
    const uint8_t* c = cov + y * pen->columns;
    for (int x = std::max(0, -dh); x < pen->columns && dh + x < kTileSize; ++x) {
      const uint32_t a = c[x];
      if (a == 0) continue;
      const uint32_t p = row[dh + x];
      const uint32_t g = (p >> 8) & 0xFF;
      row[dh + x] = (p & 0xFFFF00FFu) | (((g * (255 - a) + 40 * a) / 255) << 8);
      ++g_covered;
    }
  }
}

struct Scene : dab_bench::Scene {
  explicit Scene(float radius) : dab_bench::Scene(radius) { engine_state().row_proc = PaintRows; }
};

void Run(benchmark::State& state, bool repeat) {
  const float radius = float(state.range(0));
  Scene scene(radius);
  int64_t dabs = 0;
  g_covered = 0;
  if (repeat) scene.Stroke(radius);
  for (auto _ : state) {
    state.PauseTiming();
    scene.NewUndoCopy(repeat);  // with repeat, this stroke's copies are there
    g_covered = 0;
    state.ResumeTiming();
    dabs += scene.Stroke(radius);
    state.PauseTiming();
    scene.DropUndoCopy();
    state.ResumeTiming();
  }
  state.counters["dabs/s"] = benchmark::Counter(double(dabs), benchmark::Counter::kIsRate);
  state.counters["px/s"] = benchmark::Counter(double(g_covered) * double(state.iterations()),
                                              benchmark::Counter::kIsRate);
}

void BM_FirstStroke(benchmark::State& state) {
  Run(state, false);
}
void BM_RepeatStroke(benchmark::State& state) {
  Run(state, true);
}
BENCHMARK(BM_FirstStroke)->Arg(2)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepeatStroke)->Arg(2)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
