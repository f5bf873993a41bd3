// The marquee's outline traced from a 2,000 x 2,000 mask: (0) one selected
// rectangle, (1) about 500 round blobs each with a hole, as a magic wand
// leaves them. Reports the segments made and the 1000-segment blocks they
// take; a straight border run costs one segment, so (0) stays small.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/MarqueeOutline.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

constexpr int kSide = 2000;

void fill_mask(canvas* doc, bool blobs) {
  TilePicture* plane = doc->colour_plane.GetPicture();
  std::vector<uint32_t> row(kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      bool inside = false;
      if (!blobs) {
        inside = x >= 100 && x < 1900 && y >= 200 && y < 1800;
      } else {
        // A grid of 22 x 22 cells of 90 pixels: a disc of radius 30 with a
        // hole of radius 10 in each.
        const int dx = x % 90 - 45, dy = y % 90 - 45, d2 = dx * dx + dy * dy;
        inside = d2 < 900 && d2 >= 100;
      }
      row[size_t(x)] = inside ? 0x00FFFFFFu : 0xFFFFFFFFu;
    }
    PutPictureRow(plane, int16_t(y), 0, kSide, row.data());
  }
}

void BM_ComputeMarqueeOutline(benchmark::State& st) {
  reset_tile_store_for_tests();
  GetTileManager()->max_tiles = 4000;
  canvas* doc = NewPicture(kSide, kSide, "bench", int32_t(0xFFFFFFFFu), false);
  fill_mask(doc, st.range(0) != 0);
  int32_t segments = 0, blocks = 0;
  for (auto _ : st) {
    release_marquee_outline(doc);
    benchmark::DoNotOptimize(compute_marquee_outline(doc, QDRect{0, 0, kSide, kSide}, nullptr));
    segments = marquee_segment_count(doc);
    blocks = marquee_block_count(doc);
  }
  st.counters["segments"] = segments;
  st.counters["blocks"] = blocks;
  st.SetItemsProcessed(st.iterations() * int64_t(kSide) * kSide);
  release_picture(doc);
}
BENCHMARK(BM_ComputeMarqueeOutline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
