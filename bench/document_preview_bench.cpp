// The document preview: make_document_preview of a picture with three
// opaque and half-transparent layers over a painted canvas. Every sampled
// row is composited across the picture, so the work is about
// width x height / step pixels a layer. Arguments: width, height.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/DocumentPreview.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

void paint(TilePicture* plane, int32_t top, int32_t left, int32_t rows, int32_t columns,
           uint32_t salt, uint32_t top_byte) {
  std::vector<uint32_t> row(static_cast<size_t>(columns));
  for (int32_t y = 0; y < rows; ++y) {
    for (int32_t x = 0; x < columns; ++x)
      row[size_t(x)] =
          top_byte << 24 | ((uint32_t(x * 2654435761u) ^ uint32_t(y) ^ salt) & 0xFFFFFFu);
    WritePictureRow(plane, top + y, left, columns, row.data());
  }
}

void BM_DocumentPreview(benchmark::State& state) {
  const auto w = int16_t(state.range(0)), h = int16_t(state.range(1));
  GetTileManager()->max_tiles = 4000;
  canvas* doc = NewPicture(h, w, "preview bench", 0, false);
  if (doc == nullptr) {
    state.SkipWithError("no canvas");
    return;
  }
  paint(colour_plane_of(doc), 0, 0, h, w, 0x5A5A5A, 0xFF);
  const QDRect rects[3] = {{0, 0, int16_t(h / 2), int16_t(w / 2)},
                           {int16_t(h / 4), int16_t(w / 4), int16_t(h * 3 / 4), int16_t(w * 3 / 4)},
                           {int16_t(h / 2), int16_t(w / 2), h, w}};
  for (int i = 0; i < 3; ++i) {
    const QDRect& r = rects[i];
    layer* l = new_layer_for_rect(doc, r, kTransparentFill);
    l->bounds = r;
    paint(colour_plane_of(l), r.top - l->origin_v, r.left - l->origin_h, r.bottom - r.top,
          r.right - r.left, uint32_t(i) * 0x1234567u, i == 1 ? 0x80 : 0);
    append_child(doc, l);
  }
  for (auto _ : state) {
    std::unique_ptr<bw::fileio::DocumentPreview> p = bw::fileio::make_document_preview(doc);
    benchmark::DoNotOptimize(p.get());
  }
  release_picture(doc);
}
BENCHMARK(BM_DocumentPreview)->Args({4000, 3000})->Args({400, 300})->Unit(benchmark::kMillisecond);

}  // namespace
