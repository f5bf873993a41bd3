// Pixel handles of the older palettes: drawing 500 icons of 32 x 32 (one
// palette redraw, bound 5 ms), resizing 64 x 64 to 32 x 32 (0.2 ms), writing
// and reading the icon text of 48 x 48 (1 ms), and making and freeing a
// handle while the tile store has room (constant time).
#include <benchmark/benchmark.h>

#include <vector>

#include "app/effects/image/effectsimage_wiring.h"
#include "app/framework/PixelHandle.h"
#include "app/menus/IconText.h"
#include "app/services/LegacyPort.h"

namespace {

using bw::platform::DisposeHandle;
using bw::platform::Handle;

Handle icon(int16_t side) {
  Handle h = new_pixel_handle(side, side);
  auto* p = reinterpret_cast<uint32_t*>(*h + 8);
  for (int32_t i = 0; i < side * side; ++i) p[i] = 0x00010203u * uint32_t(i & 0x3F);
  return h;
}

void BM_DrawPaletteOf500Icons(benchmark::State& state) {
  LegacyPort port(800, 640);
  std::vector<Handle> icons;
  for (int i = 0; i < 500; ++i) icons.push_back(icon(32));
  for (auto _ : state) {
    for (int i = 0; i < 500; ++i) {
      const auto x = int16_t((i % 25) * 32), y = int16_t((i / 25) * 32);
      draw_pixel_handle(icons[size_t(i)], QDRect{y, x, int16_t(y + 32), int16_t(x + 32)}, port);
    }
    benchmark::DoNotOptimize(port.pixels.data());
  }
  for (Handle h : icons) DisposeHandle(h);
}
BENCHMARK(BM_DrawPaletteOf500Icons)->Unit(benchmark::kMillisecond);

void BM_Resize64To32(benchmark::State& state) {
  install_effectsimage_services();
  Handle h = icon(64);
  for (auto _ : state) {
    Handle small = resize_pixel_handle(h, 32, 32);
    benchmark::DoNotOptimize(small);
    if (small == nullptr) {
      state.SkipWithError("no resampler");
      break;
    }
    DisposeHandle(small);
  }
  DisposeHandle(h);
}
BENCHMARK(BM_Resize64To32)->Unit(benchmark::kMicrosecond);

void BM_IconTextRoundTrip48(benchmark::State& state) {
  Handle h = icon(48);
  for (auto _ : state) {
    Quarn::Brushwerk::Commands::CommandTextOutput out;
    Quarn::Brushwerk::Commands::write_icon_text(h, out);
    Quarn::Brushwerk::Commands::CommandTextInput in(out.Text());
    Handle back = Quarn::Brushwerk::Commands::read_icon_text(in);
    benchmark::DoNotOptimize(back);
    DisposeHandle(back);
  }
  DisposeHandle(h);
}
BENCHMARK(BM_IconTextRoundTrip48)->Unit(benchmark::kMicrosecond);

void BM_NewPixelHandleWithRoom(benchmark::State& state) {
  for (auto _ : state) {
    Handle h = new_pixel_handle(int16_t(state.range(0)), int16_t(state.range(0)));
    benchmark::DoNotOptimize(h);
    DisposeHandle(h);
  }
}
BENCHMARK(BM_NewPixelHandleWithRoom)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
