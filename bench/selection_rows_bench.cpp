// Rows written through the canvas selection: pixels a second for 4,000-pixel
// rows of a canvas (mask blend on and off) and of a layer over the canvas
// mask. The writers reuse their thread's row buffers, so the floor is one
// read of the old row (and the mask row for a layer) and one write.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/document/compositing/SelectionRows.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

constexpr int kWidth = 4000, kHeight = 240;

// range(0): 0 canvas with mask_rows clear, 1 canvas through the mask,
// 2 layer through the canvas mask.
void BM_PutRowInSelection(benchmark::State& st) {
  reset_tile_store_for_tests();
  GetTileManager()->max_tiles = 2000;
  canvas* doc = NewPicture(kHeight, kWidth, "bench", 0x80FFFFFF, false);
  set_current_picture(doc);
  doc->mask_rows = st.range(0) != 0 ? 1 : 0;
  layer* l = nullptr;
  picture* target = doc;
  if (st.range(0) == 2) {
    l = new_layer(kHeight, kWidth, 0x40000000);
    target = l;
  }
  ensure_row_buffers(kWidth);
  std::vector<uint32_t> row(kWidth);
  int y = 0;
  for (auto _ : st) {
    for (int x = 0; x < kWidth; ++x) row[size_t(x)] = uint32_t(x * 2654435761u) & 0xFFFFFF;
    put_layer_row_in_selection(target, int16_t(y), 0, kWidth, row.data(), nullptr);
    if (++y == kHeight) y = 0;
  }
  st.SetItemsProcessed(st.iterations() * kWidth);
  release_picture(l);
  set_current_picture(nullptr);
  release_picture(doc);
  free_row_buffers();
}
BENCHMARK(BM_PutRowInSelection)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
