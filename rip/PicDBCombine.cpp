// Tile plane combiners for display: 2 to 5 planes into one buffer.
#include "rip/PicDB.h"

namespace {

template <int Planes>
void Combine(const Tile* t0, const Tile* t1, const Tile* t2, const Tile* t3, const Tile* t4,
             uint32_t* out, int16_t src_row_step, int16_t out_row_step, int16_t step,
             const TileRect& rc) {
  if (step < 1 || !out || rc.top < 0 || rc.left < 0 || rc.bottom > kTileSize ||
      rc.right > kTileSize)
    return;
  int rows = (rc.bottom - rc.top) / step, cols = (rc.right - rc.left) / step;
  if (rows <= 0 || cols <= 0) return;
  const Tile* tiles[5] = {t0, t1, t2, t3, t4};
  const uint32_t* src[5] = {};
  int start = rc.top * kTileSize + rc.left;
  for (int i = 0; i < Planes; ++i) src[i] = tiles[i]->pixels + start;
  uint32_t* o = out + rc.left / step + (rc.top / step) * out_row_step;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      int k = x * step;
      uint32_t v = (src[0][k] & 0xFEFEFEFEu) >> 1;
      if constexpr (Planes == 2) {
        v += (src[1][k] & 0xFEFEFEFEu) >> 1;
      } else {
        for (int i = 1; i < Planes; ++i) v += src[i][k];
      }
      o[x] = v;
    }
    o += out_row_step;
    for (int i = 0; i < Planes; ++i) src[i] += src_row_step;
  }
}

}  // namespace

void combine_tiles_2(const Tile* a, const Tile* b, const Tile* c, const Tile* d, const Tile* e,
                     uint32_t* o, int16_t s, int16_t os, int16_t st, const TileRect& r) {
  Combine<2>(a, b, c, d, e, o, s, os, st, r);
}
void combine_tiles_3(const Tile* a, const Tile* b, const Tile* c, const Tile* d, const Tile* e,
                     uint32_t* o, int16_t s, int16_t os, int16_t st, const TileRect& r) {
  Combine<3>(a, b, c, d, e, o, s, os, st, r);
}
void combine_tiles_4(const Tile* a, const Tile* b, const Tile* c, const Tile* d, const Tile* e,
                     uint32_t* o, int16_t s, int16_t os, int16_t st, const TileRect& r) {
  Combine<4>(a, b, c, d, e, o, s, os, st, r);
}
void combine_tiles_5(const Tile* a, const Tile* b, const Tile* c, const Tile* d, const Tile* e,
                     uint32_t* o, int16_t s, int16_t os, int16_t st, const TileRect& r) {
  Combine<5>(a, b, c, d, e, o, s, os, st, r);
}

TileCombineProc GetTileCombineProc(int planes) {
  switch (planes) {
    case 2:
      return &combine_tiles_2;
    case 3:
      return &combine_tiles_3;
    case 4:
      return &combine_tiles_4;
    case 5:
      return &combine_tiles_5;
    default:
      return nullptr;
  }
}
