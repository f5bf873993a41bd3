// Time of the binomial and directional blurs on a 1,000 x 1,000 view at
// radius (or length) 16: log2(16) = 4 full passes and a last pass, each
// reading and writing the view twice (vertical into the scratch, horizontal
// back), so the cost is about 2 x (log2 r + 1) sweeps of the view and grows
// with the logarithm of the radius only. The directional blur of the same
// length runs the same passes, each one sweep that blends eight source pixels
// per output pixel (for masks and 32-bit pixels straight from the rows'
// bytes); the Blur rows beside it are its reference (target: at most 4x).
#include "rip/Blurs.h"
#include "rip/PixelView.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

namespace {

constexpr int kSide = 1000;

template <class P>
void FillRandom(RasterBitmap* view) {
  std::mt19937 gen(5);
  for (int y = 0; y < view->height; ++y) {
    P* row = pixel_view_row<P>(*view, y);
    for (int x = 0; x < view->width; ++x) row[x] = static_cast<P>(gen());
  }
}

template <class P>
void Blur(benchmark::State& state) {
  RasterBitmap view;
  pixel_view_alloc<P>(&view, IntRect{0, 0, kSide, kSide});
  FillRandom<P>(&view);
  const auto radius = static_cast<int32_t>(state.range(0) * 65536);
  for (auto _ : state) {
    pixel_view_blur<P>(&view, radius);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
  pixel_view_free(&view);
}

template <class P>
void MotionBlur(benchmark::State& state) {
  RasterBitmap view;
  pixel_view_alloc<P>(&view, IntRect{0, 0, kSide, kSide});
  FillRandom<P>(&view);
  const auto length = static_cast<int32_t>(state.range(0) * 65536);
  for (auto _ : state) {
    pixel_view_motion_blur<P>(&view, length, 30000);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
  pixel_view_free(&view);
}

}  // namespace

BENCHMARK_TEMPLATE(Blur, ArgbPixel)->Arg(2)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Blur, MaskPixel)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Blur, Rgb555Pixel)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(MotionBlur, ArgbPixel)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(MotionBlur, MaskPixel)->Arg(16)->Unit(benchmark::kMillisecond);
