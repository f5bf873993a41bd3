// Building the image pyramid of a placed image: one pass per level reads two
// source rows and writes one output row with the packed 2 x 2 average, so
// the build runs at memory speed, about 4 bytes read and 1 written per
// source pixel of each level. Items are level-0 pixels.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/document/model/ImagePyramid.h"
#include "app/document/model/PictureCreation.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

void BM_BuildImagePyramid(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  reset_tile_store_for_tests();
  StartRasterLibrary();
  layer* source = new_layer(side, side, 0);
  std::vector<uint32_t> row(static_cast<size_t>(side));
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) row[size_t(x)] = uint32_t(x * 2654435761u) ^ uint32_t(y * 40503);
    WritePictureRow(source->colour_plane.GetPicture(), y, 0, side, row.data());
  }
  for (auto _ : state) {
    ImagePyramid* p = build_image_pyramid(source);
    benchmark::DoNotOptimize(p);
    release_image_pyramid(p);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
  release_layer(source);
}
BENCHMARK(BM_BuildImagePyramid)->Arg(960)->Arg(2400)->Unit(benchmark::kMillisecond);

void BM_PackedAverage(benchmark::State& state) {
  std::vector<uint32_t> a(4096), b(4096), out(2048);
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = uint32_t(i * 2654435761u);
    b[i] = uint32_t(i * 40503u);
  }
  for (auto _ : state) {
    for (size_t i = 0; i < out.size(); ++i)
      out[i] = average_four_pixels(a[2 * i], a[2 * i + 1], b[2 * i], b[2 * i + 1]);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(out.size()) * 4);
}
BENCHMARK(BM_PackedAverage);

}  // namespace
