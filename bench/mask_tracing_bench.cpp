// Tracing a selection mask into outlines: a grid of ring-shaped blobs (each
// an outline with a hole, about 500 on the full-size mask) with soft edges,
// traced over the whole picture. Arguments: width, height. The full size
// (4,000 x 3,000) is to trace within 2 s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/MaskTracing.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

// A mask of rings on a 25 x 20 grid: 0 inside, 255 outside, a ramp of two
// pixels at each edge so the crossings fall between pixels.
canvas* ring_mask(int16_t w, int16_t h) {
  GetTileManager()->max_tiles = 4000;
  auto* c = new canvas();
  c->width = w;
  c->height = h;
  c->colour_plane.Create(c, w, h, int32_t(0xFFFFFFFFu), kPixelARGB, 0, 0.0, 1.0);
  const double cell_w = w / 25.0, cell_h = h / 20.0;
  const double outer = 0.42 * std::min(cell_w, cell_h), inner = 0.2 * std::min(cell_w, cell_h);
  std::vector<uint32_t> row(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double cx = (std::floor(x / cell_w) + 0.5) * cell_w;
      const double cy = (std::floor(y / cell_h) + 0.5) * cell_h;
      const double r = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      const double d = std::min(outer - r, r - inner);  // inside the ring when positive
      const double v = std::clamp(128.0 - d * 64.0, 0.0, 255.0);
      row[size_t(x)] = uint32_t(v) << 24 | 0x00FFFFFFu;
    }
    PutPictureRow(c->colour_plane.GetPicture(), int16_t(y), 0, w, row.data());
  }
  return c;
}

void BM_TraceRings(benchmark::State& state) {
  const auto w = int16_t(state.range(0)), h = int16_t(state.range(1));
  canvas* c = ring_mask(w, h);
  int64_t outlines = 0;
  for (auto _ : state) {
    frisket* g = trace_mask_to_friskets(c, QDRect{0, 0, h, w}, nullptr);
    outlines = g != nullptr ? list_count(&g->children) : 0;
    if (g != nullptr) free_frisket(g);
  }
  state.counters["outlines"] = double(outlines);
  state.SetItemsProcessed(state.iterations() * int64_t(w) * h);
  release_picture(c);
}

}  // namespace

BENCHMARK(BM_TraceRings)->Args({400, 300})->Args({4000, 3000})->Unit(benchmark::kMillisecond);
