// The scene the dab benchmarks paint: a 4,000 x 3,000 layer, a Circular pen
// table of one radius and the engine's host tables, with a first-touch undo
// copy of each tile into g_saved while it is set.
#pragma once

#include <algorithm>
#include <memory>

#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "app/document/model/Picture.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace dab_bench {

constexpr int kWidth = 4000, kHeight = 3000;

inline TilePicture* g_saved = nullptr;

inline int16_t SaveFirstTouch(TilePicture* plane, int16_t c, int16_t r, bool save, TilePicture*) {
  if (save && g_saved) CopyPictureTile(plane, g_saved, c, r);
  Tile* t = FetchTile(plane, c, r, true, false);  // marks the tile changed
  if (!t) return 1;
  UnlockTile(t);
  return 0;
}

struct Scene {
  layer* target = nullptr;
  std::unique_ptr<PenTable> pens;
  brush_variant variant;
  brush_variant* variant_ptr = &variant;
  dab_state dab{};
  uint8_t plane_flag = 1;
  engine_host_globals globals{};
  engine_host_callbacks callbacks{};

  explicit Scene(float radius) {
    reset_tile_store_for_tests();
    GetTileManager()->max_tiles = 2000;
    target = new layer();
    target->width = kWidth;
    target->height = kHeight;
    target->colour_plane.Create(target, kWidth, kHeight, int32_t(0xFFFFFFFFu), kPixelARGB, 1, 0, 0);
    PenShape shape;
    shape.radius = radius;
    build_pen_table(shape, {}, static_bristle_pattern(), {}, &pens);
    globals.current_variant = &variant_ptr;
    globals.stroke_plane_flag = &plane_flag;
    globals.dab_state_holder = &dab;
    callbacks.save_tile_for_undo = SaveFirstTouch;
    install_engine_host_tables(&globals, &callbacks);
  }
  ~Scene() {
    release_picture(target);
    engine_state().reset_for_tests();
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // A fresh undo copy for the next stroke; with `copies_there` it already
  // holds every tile of the layer, so the stroke makes no copies.
  void NewUndoCopy(bool copies_there) {
    g_saved = CreateTilePicture(kWidth, kHeight, 0, kPixelARGB, 0, 0);
    if (copies_there)
      SavePictureTiles(target->colour_plane.GetPicture(), false, g_saved, 0, 0,
                       int16_t(kHeight / kTileSize), int16_t(kWidth / kTileSize));
  }
  void DropUndoCopy() {
    FreeTilePicture(g_saved);
    g_saved = nullptr;
  }

  // One stroke across the middle: returns the number of dabs.
  int64_t Stroke(float radius) {
    const pen_image* pen = pens->pens[0]->phases[0];
    const int step = std::max(1, int(radius / 2));
    int64_t dabs = 0;
    for (int x = 100; x < kWidth - 100; x += step, ++dabs)
      stamp_dab_on_layer(pen, (uint32_t(x) << 16) | 1500u, nullptr, target, &dab);
    return dabs;
  }
};

}  // namespace dab_bench
