// Airbrush speed: one upright spray of the airbrush model (the per-pixel
// cone test, profile weight and blend over every pixel the cone covers) on
// a 1000 x 1000 layer, for three cone radii, each spray a stroke of its
// own. Reports cone pixels per second (with a team of threads the spray's
// rows are shared out among it).
#include <benchmark/benchmark.h>

#include <cmath>

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/models/airbrush/PureAirbrush.h"
#include "app/document/model/Picture.h"
#include "rip/Tiles.h"

namespace {

void BM_AirbrushCone(benchmark::State& state) {
  static bool started = StartRasterLibrary();
  if (!started) {
    state.SkipWithError("no tile store");
    return;
  }
  static brush_variant variant;
  static brush_variant* variant_ptr = &variant;
  static dab_state dab{};
  static EnginePixel colour = 0x00306090;
  variant.spread = 0.6f;
  variant.profile = 2;  // Cubic: a weight per pixel
  variant.opacity = 0.8f;
  dab.mask_mode = 1;
  engine_host_globals globals{};
  engine_host_callbacks callbacks{};
  globals.dab_state_holder = &dab;
  globals.current_variant = &variant_ptr;
  globals.current_colour = &colour;
  install_engine_host_tables(&globals, &callbacks);

  layer* target = new layer();
  target->width = 1000;
  target->height = 1000;
  target->colour_plane.Create(target, 1000, 1000, 0x00FFFFFF, kPixelARGB, 1, 0, 0);
  engine_context context{};
  CPureAirbrush brush(-1, &context);
  brush.Attach(target, target, nullptr);

  const float cone = float(state.range(0));  // the radius the cone covers
  const float height = cone / std::tan(variant.spread);
  const double pixels = 3.14159265358979 * double(cone) * double(cone);
  for (auto _ : state) {
    IntRect rect = empty_brush_rect();
    brush.SprayAt({500.0f, 500.0f, height}, {0.0f, 0.0f, -1.0f}, variant.spread, 0.8f, &rect,
                  false);
    // A spray kept to be painted with the stroke's next ones is painted at
    // the stroke's end.
    brush.EndStroke(nullptr);
    benchmark::DoNotOptimize(rect);
  }
  state.counters["cone pixels/s"] =
      benchmark::Counter(pixels * double(state.iterations()), benchmark::Counter::kIsRate);
  release_picture(target);
}

BENCHMARK(BM_AirbrushCone)->Arg(20)->Arg(80)->Arg(200)->UseRealTime();

}  // namespace
