// A document of the benchmarks: a new h x w picture made current, undo off,
// its colour plane filled row by row from pixel(x, y), on a tile store
// reset to `max_tiles` tiles.
#pragma once

#include <cstdint>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace bwbench {

template <class Pixel>
canvas* make_filled_canvas(int32_t h, int32_t w, uint32_t max_tiles, uint32_t background,
                           Pixel&& pixel) {
  reset_tile_store_for_tests();
  GetTileManager()->max_tiles = max_tiles;
  canvas* doc = NewPicture(h, w, "bench", background, false);
  set_current_picture(doc);
  doc->undo_disabled = 1;
  std::vector<uint32_t> pixels(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) pixels[size_t(x)] = pixel(x, y);
    PutPictureRow(doc->colour_plane.GetPicture(), int16_t(y), 0, int16_t(w), pixels.data());
  }
  return doc;
}

}  // namespace bwbench
