// Tonebridge's hot path: one formula over every row of a 512 x 512
// picture, as the dialog's preview runs it (the target is 15 ms), and as an
// apply writes it back; and the colour wheel's triangle after a hue change,
// what a ring drag pays each step.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/colour/ColourWheel.h"
#include "app/colour/CurrentColours.h"
#include "app/colour/TonebridgeEvaluator.h"
#include "app/colour/TonebridgePreview.h"
#include "rip/PicDB.h"

namespace {

TonebridgeToken T(int16_t code, int16_t value = 0) {
  TonebridgeToken t;
  t.code = code;
  t.value = value;
  return t;
}

// red = red * 0.5 + green * 0.25; blue = mix(blue, green, x);
// green = clamp(sinwave(distance))
TonebridgeProgram ProgramA() {
  const TonebridgeFormula f = {T(16),      T(7),  T(16), T(10), T(6, 2048), T(8),  T(17), T(10),
                               T(6, 1024), T(1),  T(18), T(7),  T(73),      T(3),  T(18), T(2),
                               T(17),      T(2),  T(64), T(4),  T(1),       T(17), T(7),  T(81),
                               T(3),       T(76), T(3),  T(88), T(4),       T(4)};
  return tonebridge_compile(f);
}

struct Picture {
  explicit Picture(int16_t side)
      : p(CreateTilePicture(side, side, int32_t(0x00336699), kPixelARGB, 0, 0)), side(side) {
    std::vector<uint32_t> row(static_cast<size_t>(side));
    for (int16_t y = 0; y < side; ++y) {
      for (int16_t x = 0; x < side; ++x) row[size_t(x)] = uint32_t(x * 131 + y * 7) & 0x00FFFFFFu;
      PutPictureRow(p, y, 0, side, row.data());
    }
  }
  ~Picture() { FreeTilePicture(p); }
  TonebridgeRect rect() const { return {p, 0, 0, uint16_t(side), uint16_t(side)}; }
  TilePicture* p;
  int16_t side;
};

void BM_TonebridgePreview(benchmark::State& state) {
  Picture picture(int16_t(state.range(0)));
  const TonebridgeProgram program = ProgramA();
  if (!program.ok) state.SkipWithError("the formula does not compile");
  CTonebridgePreviewCtrl preview;
  for (auto _ : state) benchmark::DoNotOptimize(preview.Render(picture.rect(), nullptr, program));
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_TonebridgePreview)->Arg(512)->Unit(benchmark::kMillisecond);

void BM_TonebridgeApply(benchmark::State& state) {
  Picture picture(int16_t(state.range(0)));
  const TonebridgeProgram program = ProgramA();
  for (auto _ : state)
    benchmark::DoNotOptimize(tonebridge_apply(picture.rect(), nullptr, program.instructions));
}
BENCHMARK(BM_TonebridgeApply)->Arg(512)->Unit(benchmark::kMillisecond);

void BM_WheelHueChange(benchmark::State& state) {
  reset_colors();
  CColorWheelBuddy wheel;
  wheel.SetSize(int32_t(state.range(0)));
  wheel.EnsureBitmaps();
  uint32_t hue = 0;
  for (auto _ : state) {
    apply_wheel_color(((hue++ & 255u) << 24) | 0x00FF8000u);
    wheel.draw_color_wheel(nullptr);
  }
}
BENCHMARK(BM_WheelHueChange)->Arg(256)->Unit(benchmark::kMillisecond);

// A colour change as the colour palette draws it: the wheel blended into
// the palette's pixels (the same pixels under it each time), a new hue
// (arg 1) or the triangle's marker alone moving (arg 0), at the palette's
// size.
void BM_WheelPaletteColourChange(benchmark::State& state) {
  reset_colors();
  CColorWheelBuddy wheel;
  const int16_t side = int16_t(state.range(0));
  const bool new_hue = state.range(1) != 0;
  const std::vector<uint32_t> under(size_t(side) * size_t(side), 0x00D9D9D9u);
  std::vector<uint32_t> pixels = under;
  uint32_t step = 0;
  for (auto _ : state) {
    ++step;
    const uint32_t hue = new_hue ? (step * 37u) & 255u : 32u;
    apply_wheel_color(hue << 24 | ((64u + (step * 13u) % 128u) << 16) | 0x8000u);
    pixels = under;
    wheel.DrawOffscreen(pixels.data(), side, QDRect{0, 0, side, side});
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetLabel(new_hue ? "new hue" : "marker only");
}
BENCHMARK(BM_WheelPaletteColourChange)
    ->Args({172, 1})
    ->Args({172, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
