// Colour mixer speed: an oil stroke and a smear stroke of 400 pixels at the
// pad's brush width (24) from samples 4 pixels apart, the palette's display
// of a 500 x 420 view at scale 1 and at 0.5 (the averaged path), and a
// write and read back of the whole 1600 x 1600 pad file (10.24 MB of
// pixels, written in one piece; target: both together within 150 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/colour/MixerFiles.h"
#include "app/colour/MixerPad.h"

namespace {

void Stroke(MixerPad& pad, CColorMixToolBase& tool, float y) {
  for (int i = 0; i <= 5; ++i) tool.FeedPoint(pad, MixerPoint(95.0f + float(i), y), 0);
  tool.BeginStroke(pad, MixerPoint(100, y, 0.5f), 0);
  for (int i = 1; i <= 100; ++i)
    tool.ContinueStroke(pad, MixerPoint(100.0f + 4.0f * float(i), y + float(i % 7), 0.5f), 0);
  tool.EndStroke(pad, MixerPoint(500, y, 0.5f), 0);
}

void BM_OilStroke(benchmark::State& state) {
  MixerPad pad;
  pad.EnsureReady();
  float y = 40;
  for (auto _ : state) {
    Stroke(pad, pad.Oil(), y);
    y = y > 1500 ? 40 : y + 30;
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_OilStroke)->Unit(benchmark::kMillisecond);

void BM_SmearStroke(benchmark::State& state) {
  MixerPad pad;
  pad.EnsureReady();
  for (float y = 40; y < 1500; y += 30) Stroke(pad, pad.Oil(), y);
  float y = 40;
  for (auto _ : state) {
    Stroke(pad, pad.Smear(), y + 10);
    y = y > 1500 ? 40 : y + 30;
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_SmearStroke)->Unit(benchmark::kMillisecond);

void BM_Draw(benchmark::State& state) {
  MixerPad pad;
  pad.EnsureReady();
  Stroke(pad, pad.Oil(), 800);
  pad.SetView(float(state.range(0)) / 100.0f, {0.5f, 0.5f}, kMixerDefaultBackground, false);
  const QDRect view{0, 0, 420, 500};
  std::vector<uint32_t> pixels(420 * 500);
  for (auto _ : state) {
    pad.Draw({pixels.data(), 500, view}, view);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * 420 * 500);
}
BENCHMARK(BM_Draw)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_PadFileWriteRead(benchmark::State& state) {
  char dir[] = "/tmp/mixer_bench_XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = std::string(dir) + "/pad.mxs";
  MixerPad& pad = mixer_pad();
  pad.EnsureReady();
  Stroke(pad, pad.Oil(), 800);
  for (auto _ : state) {
    if (!WriteMixerPad(path) || !ReadMixerPad(path)) state.SkipWithError("pad file failed");
  }
  std::remove(path.c_str());
  std::remove(dir);
  state.SetBytesProcessed(state.iterations() * int64_t(kMixerPadSize) * kMixerPadSize * 4 * 2);
}
BENCHMARK(BM_PadFileWriteRead)->Unit(benchmark::kMillisecond);

}  // namespace
