// A square canvas shown whole at 100 % in one edit area, with the state that
// drawing the view keeps reset around each test, for tests that draw the
// view through draw_picture_view.
#pragma once

#include <algorithm>
#include <cstdint>

#include "app/document/compositing/CompositeKernelChoice.h"
#include "app/document/document_wiring.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/render/CanvasComposite.h"
#include "app/document/render/ViewDraw.h"
#include "app/document/render/ViewRows.h"
#include "app/document/seam_fixture.h"
#include "app/document/view/EditArea.h"
#include "platform/toolbox/surface.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

// Resets the tile store (with room for `max_tiles`), the document's seams
// and what compositing and the view rows keep; makes the scratch tiles.
inline void begin_view_fixture(int32_t max_tiles) {
  reset_tile_store_for_tests();
  GetTileManager()->max_tiles = max_tiles;
  reset_document_seams_for_tests();
  reset_composite_globals_for_tests();
  reset_view_row_settings_for_tests();
  reset_pending_view_updates_for_tests();
  reset_picture_globals_for_tests();
  view_visible_region() = VisibleRegion();
  init_thread_scratch_tiles(&picture_thread_scratch());
  alloc_thread_scratch_tiles(&picture_thread_scratch());
}

// A side x side canvas of `paper`, shown at 100 % in `area` on `surface`
// (side x side too): the edit area's record shows the canvas whole, visible
// and drawn everywhere, on that surface.
inline canvas* make_view_fixture_canvas(int16_t side, uint32_t paper, EditArea* area,
                                        bw::platform::Surface* surface) {
  auto* doc = new canvas();
  doc->width = side;
  doc->height = side;
  doc->bounds = QDRect{0, 0, side, side};
  doc->view_bounds = QDRect{0, 0, side, side};
  doc->colour_plane.Create(nullptr, side, side, paper, kPixelARGB, 0, 0.0, 1.0);
  doc->edit_area = area;
  doc->view_scale = 0x10000;
  const int32_t identity[4] = {0x10000, 0, 0, 0x10000};
  std::copy(identity, identity + 4, doc->view_matrix);
  set_canvas_view_transform(doc);
  *area = EditArea{};
  area->document = doc;
  area->surface = surface;
  area->visible = area->drawing = QDRect{0, 0, side, side};
  return doc;
}

// Releases the canvas and everything begin_view_fixture made or reset.
inline void end_view_fixture(canvas* doc) {
  release_picture(doc);
  reset_picture_globals_for_tests();
  free_view_band();
  free_view_scratch();
  free_thread_scratch_tiles(&picture_thread_scratch());
  reset_document_seams_for_tests();
  reset_pending_view_updates_for_tests();
  reset_tile_store_for_tests();
}
