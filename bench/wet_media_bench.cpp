// Secondary painting speeds: the liquid-ink softening blur (elements per
// second over a scratch image) and wet-paint diffusion (pixel passes per
// second over a wet area on the main thread).
#include <benchmark/benchmark.h>

#include <vector>

#include "BrushEngine/Source/LiquidInkDabs.h"
#include "BrushEngine/Source/WetDiffusion.h"
#include "BrushEngine/Source/WetPaint.h"
#include "app/document/model/Picture.h"
#include "platform/renderer.h"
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

}  // namespace
