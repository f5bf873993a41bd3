// Secondary painting speeds: the liquid-ink softening blur (elements per
// second over a scratch image) and wet-paint diffusion (pixel passes per
// second over a wet area on the main thread).
//
// The watercolour layer: wet pixels per second of the deposit pass (at 1
// thread and at every start-up thread), of each diffusion pass and of the
// display rebuild, over a square wet area of random water and pigment, and
// the time of one whole step.
#include <benchmark/benchmark.h>

#include <omp.h>

#include <bit>
#include <random>
#include <vector>

#include "BrushEngine/dabs/WetDiffusion.h"
#include "BrushEngine/dabs/WetPaint.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/models/LiquidInkDabs.h"
#include "app/document/model/Picture.h"
#include "app/wetmedia/WaterColorDiffusion.h"
#include "app/wetmedia/WaterColorDisplay.h"
#include "app/wetmedia/WaterColorLayer.h"
#include "app/wetmedia/WaterColorStep.h"
#include "rip/PackedDensity.h"
#include "rip/Renderer.h"
#include "rip/Tiles.h"

namespace {

void BM_InkBlur(benchmark::State& state) {
  const int32_t side = int32_t(state.range(0));
  std::vector<float> data(size_t(side) * size_t(side)), spare(data.size());
  for (size_t i = 0; i < data.size(); ++i) data[i] = float(i % 7) * 0.1f;
  blur_image image;
  image.width = int16_t(side);
  image.height = int16_t(side);
  image.data = data.data();
  image.spare = spare.data();
  for (auto _ : state) {
    blur_float_image(&image, 40.0f);
    benchmark::DoNotOptimize(data.data());
  }
  state.counters["elements/s"] = benchmark::Counter(
      double(side) * side * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InkBlur)->Arg(64)->Arg(256);

void BM_WetDiffusion(benchmark::State& state) {
  static bool started = StartRasterLibrary();
  if (!started) {
    state.SkipWithError("no tile store");
    return;
  }
  static dab_state dab{};
  dab.density_table = Renderer::getAbsorptionTable();
  dab.absorption_table = Renderer::getDensityTable();
  engine_host_globals globals{};
  engine_host_callbacks callbacks{};
  globals.dab_state_holder = &dab;
  install_engine_host_tables(&globals, &callbacks);
  layer* target = new layer();
  target->width = 600;
  target->height = 600;
  target->colour_plane.Create(target, 600, 600, 0x00FFFFFF, kPixelARGB, 1, 0, 0);
  target->wet_paint_plane.Create(target, 600, 600, 0, kPixelInt32, 1, 0, 0);
  WetPaintRecord record;
  target->wet_paint_state = &record;
  canvas* c = new canvas();
  const int16_t passes = int16_t(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<uint32_t> row(400);
    for (int16_t y = 100; y < 500; ++y) {
      for (int x = 0; x < 400; ++x) row[size_t(x)] = ((x ^ y) & 3) ? 0x00604020u : 0u;
      WritePictureRow(target->wet_paint_plane.GetPicture(), y, 100, 400, row.data());
    }
    state.ResumeTiming();
    QDRect r{100, 100, 500, 500};
    diffuse_wet_paint(&record, target, c, &r, passes, true);
  }
  const double area = double(400 + 4 * passes) * double(400 + 4 * passes);
  state.counters["px*passes/s"] =
      benchmark::Counter(area * passes * double(state.iterations()), benchmark::Counter::kIsRate);
  target->wet_paint_state = nullptr;
  release_picture(target);
  release_picture(c);
}
BENCHMARK(BM_WetDiffusion)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// Argument 0: the side of the wet square; argument 1: 0 deposit pass,
// 1 diffuse_step, 2 diffuse_step_accurate, 3 display rebuild, 4 a whole
// step; argument 2: 1 one thread, 0 every start-up thread.
void BM_WaterColor(benchmark::State& state) {
  static bool started = StartRasterLibrary();
  if (!started) {
    state.SkipWithError("no tile store");
    return;
  }
  static brush_variant variant;
  static brush_variant* variant_ptr = &variant;
  variant.evaporation_threshold = 0.05f;
  variant.dry_rate = 0.01f;
  variant.pickup = 0.02f;
  engine_host_globals globals{};
  engine_host_callbacks callbacks{};
  globals.current_variant = &variant_ptr;
  install_engine_host_tables(&globals, &callbacks);
  const int16_t side = int16_t(state.range(0));
  const int pass = int(state.range(1));
  const QDRect area{0, 0, side, side};
  water_color_layer* l = new_watercolor_layer_object(nullptr, &area);
  if (l == nullptr) {
    state.SkipWithError("no layer");
    return;
  }
  const int kept = omp_get_max_threads();
  if (state.range(2) == 1) omp_set_num_threads(1);
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> water(0.2f, 4.0f);
  std::uniform_int_distribution<int> density(0, 700);
  auto fill = [&] {
    std::vector<uint32_t> w(static_cast<size_t>(side)), p(static_cast<size_t>(side));
    for (int16_t y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        w[size_t(x)] = std::bit_cast<uint32_t>(water(rng));
        p[size_t(x)] = pack_10bit_triple(density(rng), density(rng), density(rng));
      }
      WritePictureRow(watercolor_water_plane(l), y, 0, side, w.data());
      WritePictureRow(watercolor_pigment_plane(l), y, 0, side, p.data());
    }
    l->wet_rect = area;
    l->dry = 0;
  };
  fill();
  for (auto _ : state) {
    state.PauseTiming();
    l->wet_rect = area;
    l->dry = 0;
    state.ResumeTiming();
    switch (pass) {
      case 0:
        deposit_step(l);
        break;
      case 1:
        diffuse_step(l);
        break;
      case 2:
        diffuse_step_accurate(l);
        break;
      case 3:
        update_watercolor_rect(l, &area, false);
        break;
      default:
        watercolor_step(l, nullptr);
        break;
    }
  }
  omp_set_num_threads(kept);
  state.counters["wet px/s"] = benchmark::Counter(double(side) * side * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
  release_picture(l);
}
BENCHMARK(BM_WaterColor)
    ->ArgsProduct({{256, 512}, {0}, {1, 0}})
    ->ArgsProduct({{256, 512}, {1, 2, 3, 4}, {0}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
