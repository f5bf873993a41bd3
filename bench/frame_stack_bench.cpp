// Frame stacks: reading a frame of 32-bit words into a picture from the page
// cache (target: 500 MB/s at 1920 x 1080, enough to play at 40 frames a
// second), and the row conversions of the 16-bit, colour-cube and grey
// depths both ways (target: 300 Mpx/s).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/framestack/FrameStackFiles.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace frame_stack_bench {

std::string MoviePath() {
  const char* dir = std::getenv("TMPDIR");
  return (std::filesystem::path(dir != nullptr ? dir : "/tmp") / "frame_stack_bench.frm").string();
}

void BM_ReadFrame(benchmark::State& state) {
  const auto w = int32_t(state.range(0)), h = int32_t(state.range(1));
  static const bool started = StartRasterLibrary();
  benchmark::DoNotOptimize(started);
  canvas* c = NewPicture(h, w, "", 0xFF336699u, false);
  const std::string path = MoviePath();
  if (c == nullptr || !make_movie_of_document(c, path, 2, 2, kFrameDepthWord).ok()) {
    state.SkipWithError("no movie");
    return;
  }
  FrameStack* fs = c->frame_stack;
  for (auto _ : state) benchmark::DoNotOptimize(frame_stack_read_frame(fs, 1, c));
  state.SetBytesProcessed(int64_t(state.iterations()) * fs->header.frame_size);
  close_frame_stack_document(c);
  release_picture(c);
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadFrame)->Args({1920, 1080})->Args({64, 48})->Unit(benchmark::kMillisecond);

// One row of 1920 pixels each way, per depth.
void BM_Convert(benchmark::State& state) {
  const auto depth = int16_t(state.range(0));
  constexpr int32_t kWidth = 1920;
  std::vector<uint32_t> pixels(kWidth), back(kWidth);
  for (int32_t x = 0; x < kWidth; ++x)
    pixels[size_t(x)] = 0xFF000000u | uint32_t(x * 2654435761u >> 8);
  std::vector<uint8_t> stored(size_t(kWidth) * 2);
  for (auto _ : state) {
    if (depth == kFrameDepthRgb555) {
      pixels_to_rgb555(pixels.data(), stored.data(), kWidth, false);
      rgb555_to_pixels(stored.data(), back.data(), kWidth, false);
    } else if (depth == kFrameDepthCube) {
      pixels_to_palette8(pixels.data(), stored.data(), kWidth);
      palette8_to_pixels(stored.data(), back.data(), kWidth);
    } else {
      pixels_to_grey8(pixels.data(), stored.data(), kWidth);
      grey8_to_pixels(stored.data(), back.data(), kWidth);
    }
    benchmark::DoNotOptimize(back.data());
  }
  state.counters["Mpx/s"] = benchmark::Counter(double(state.iterations()) * kWidth * 2 / 1e6,
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Convert)->Arg(kFrameDepthRgb555)->Arg(kFrameDepthCube)->Arg(kFrameDepthGrey);

}  // namespace frame_stack_bench
