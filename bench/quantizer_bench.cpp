// The colour quantiser: the histogram of 12 megapixels at 5 bits, the median
// cut to 256 colours, the inverse table at 5 and 6 bits and the dither of
// 12 megapixels (4000 rows of 3000), with the allocations of one dithered
// row counted (none expected).
#include <benchmark/benchmark.h>

#include <vector>

#include "app/formats/quantize/ColorQuantizer.h"
#include "bench/support/allocation_counter.h"
#include "platform/os/memory.h"

namespace quantizer_bench {

constexpr int32_t kWidth = 4000, kHeight = 3000;

// One painted-looking row; the image repeats it shifted.
std::vector<uint32_t> Row(int32_t y) {
  std::vector<uint32_t> row(static_cast<size_t>(kWidth));
  for (int32_t x = 0; x < kWidth; ++x)
    row[size_t(x)] = uint32_t((x * 7 + y) & 255) << 16 | uint32_t((y * 3 + x / 5) & 255) << 8 |
                     uint32_t((x ^ y) & 255);
  return row;
}

ColorTable Palette() {
  ColorTable t;
  t.size = 255;
  alloc_color_histogram(5);
  for (int32_t y = 0; y < 64; ++y) {
    const std::vector<uint32_t> r = Row(y * 40);
    add_to_color_histogram(r.data(), kWidth, 5);
  }
  median_cut_palette(&t, 0, 256, 5);
  free_color_histogram();
  return t;
}

void BM_Histogram12MP(benchmark::State& state) {
  std::vector<std::vector<uint32_t>> rows;
  for (int32_t y = 0; y < 16; ++y) rows.push_back(Row(y * 13));
  for (auto _ : state) {
    alloc_color_histogram(5);
    for (int32_t y = 0; y < kHeight; ++y)
      add_to_color_histogram(rows[size_t(y % 16)].data(), kWidth, 5);
    benchmark::DoNotOptimize(color_histogram_total());
    free_color_histogram();
  }
}
BENCHMARK(BM_Histogram12MP)->Unit(benchmark::kMillisecond);

void BM_MedianCut256(benchmark::State& state) {
  alloc_color_histogram(5);
  for (int32_t y = 0; y < 256; ++y) {
    const std::vector<uint32_t> r = Row(y * 11);
    add_to_color_histogram(r.data(), kWidth, 5);
  }
  ColorTable t;
  for (auto _ : state) benchmark::DoNotOptimize(median_cut_palette(&t, 0, 256, 5));
  free_color_histogram();
}
BENCHMARK(BM_MedianCut256)->Unit(benchmark::kMillisecond);

void BM_InverseTable(benchmark::State& state) {
  const ColorTable t = Palette();
  bw::platform::Handle h = bw::platform::NewHandle(0);
  for (auto _ : state)
    benchmark::DoNotOptimize(build_inverse_table(&t, h, int16_t(state.range(0))));
  bw::platform::DisposeHandle(h);
}
BENCHMARK(BM_InverseTable)->ArgNames({"n"})->Arg(5)->Arg(6)->Unit(benchmark::kMillisecond);

void BM_Dither12MP(benchmark::State& state) {
  const ColorTable t = Palette();
  bw::platform::Handle h = bw::platform::NewHandle(0);
  build_inverse_table(&t, h, 5);
  std::vector<std::vector<uint32_t>> rows;
  for (int32_t y = 0; y < 16; ++y) rows.push_back(Row(y * 13));
  std::vector<uint8_t> out(static_cast<size_t>(kWidth));
  int64_t allocations = 0;
  for (auto _ : state) {
    begin_dither(kWidth, &t, h);
    const int64_t before = bw::bench::AllocationCount();
    for (int32_t y = 0; y < kHeight; ++y)
      dither_row(rows[size_t(y % 16)].data(), out.data(), kWidth);
    allocations = bw::bench::AllocationCount() - before;
    end_dither();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["allocations"] = double(allocations);
  bw::platform::DisposeHandle(h);
}
BENCHMARK(BM_Dither12MP)->Unit(benchmark::kMillisecond);

}  // namespace quantizer_bench
