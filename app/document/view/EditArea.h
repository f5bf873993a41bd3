// An edit area: one view of a canvas in a document window, as the document's
// drawing sees it. The document views make the record when they make the
// area, fill it and keep it up to date while the window lives; the document
// only reads it. The canvas keeps the view's own fields (scale, rotation,
// scroll, the transform pair built from them, see ViewCoordinates.h), the
// record what the window adds to them.
//
// The conversions below compute from the record and its canvas alone.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/document/model/Picture.h"
#include "rip/GeometryTypes.h"

namespace bw::platform {
class Region;
class Surface;
}  // namespace bw::platform
class BrushGhostKeeper;

struct EditArea {
  // The canvas shown; its view transform pair maps picture points to the
  // area's window points and back.
  canvas* document = nullptr;
  // The window the view draws in (outlines are shown on its overlay), and
  // the surface the drawn bands are copied to; null: bands are not shown.
  void* window = nullptr;
  bw::platform::Surface* surface = nullptr;
  // The area's visible view rectangle, and its drawing rectangle in window
  // coordinates, which drawing and outlines are clipped to.
  QDRect visible{0, 0, 0, 0};
  QDRect drawing{0, 0, 0, 0};
  // The part of the window that is visible (view coordinates); null: the
  // window is covered nowhere. An area whose window is not on screen points
  // at an empty region.
  const bw::platform::Region* visible_region = nullptr;
  // 1 / zoom in 16.16 (65536 at 100 %, 131072 at 50 %).
  int32_t inverse_zoom = 0x10000;
  // What the picture point at the view origin may be while the view scrolls
  // within its scroll bars (16.16 picture coordinates); unlimited until the
  // views say.
  IntRect scroll_limits{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  // The tracing paper shows a clone source of another size than the canvas.
  bool tracing_any_size = false;
  // The clone-source marker (a crosshair drawn with exclusive-or) is shown
  // in this area.
  bool clone_marker_shown = false;
  // An effect dialog takes the area's clicks (its event delegate).
  bool has_event_delegate = false;
  // The area shows the brush outline (the brush ghost): it has a keeper of
  // its ghost (BrushGhost.h), which the ghost's owner sets with the window
  // and clears before the window goes; not owned.
  bool shows_brush_outline = false;
  BrushGhostKeeper* brush_ghost_keeper = nullptr;
  // What the view drawing painted since the tool's overlay image was last
  // laid over the surface (view coordinates); empty: nothing.
  QDRect overlay_fresh{0, 0, 0, 0};
};

// A 16.16 picture point as a window point of the area (whole pixels), through
// its canvas's transform pair. The area must show a canvas.
LongPoint edit_area_picture_fx_to_view(const EditArea& area, LongPoint picture_fx);
// A window point of the area (whole pixels) as a 16.16 picture point. The
// area must show a canvas.
LongPoint edit_area_view_to_picture_fx(const EditArea& area, LongPoint view_point);
