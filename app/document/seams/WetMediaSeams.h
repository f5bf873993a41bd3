// What the document model needs of the wet-media layers and impasto beyond
// the wet layers' own behaviour (app/document/model/FloaterKinds.h): new wet
// layers, the digital watercolour's wet paint and the impasto lighting. The
// wet-media area installs the table with one bw::seams::install(...) from
// its install_<area>_services(). A member left null means that service is
// not in this process; each caller says what it does then. Main thread only,
// unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"
#include "app/services/Status.h"

struct DocumentWetMediaServices {
  // Dries (or commits) the picture's wet paint into it without asking.
  void (*dry_wet_paint)(picture* p) = nullptr;
  // Makes the picture's depth plane at its size when missing; false on
  // failure.
  bool (*ensure_depth_plane)(picture* p) = nullptr;
  void (*delete_emap)(ImpastoMap* map) = nullptr;
  // New unlinked watercolour / liquid-ink layers for the rectangle (their
  // own default area when null); null on failure.
  layer* (*new_watercolor_layer)(canvas* document, const QDRect* rect) = nullptr;
  layer* (*new_liquid_ink_layer)(canvas* document, const QDRect* rect) = nullptr;
  // A new impasto map with the lighting settings of `map` (packed, then
  // unpacked into it); the reason when it cannot be made or lit.
  Result<ImpastoMap*> (*copy_impasto_map)(const ImpastoMap* map) = nullptr;
  // Gives the canvas an impasto map and a depth plane; the reason when
  // either cannot be made.
  Status (*ensure_impasto_map)(canvas* document) = nullptr;
  // The lighting behind an impasto map, for exported rows. Null: exported
  // rows are not lit.
  Renderer::CEmap* (*impasto_lighting)(ImpastoMap* map) = nullptr;
  // --- Display compositing and the view drawing.
  // Wet paint of one row into its pixels in place (any thread); the canvas
  // or layer form; `first_plane` tells which wet plane. Null: the rendering
  // layer's mix at a fringe of 1.0.
  void (*apply_wet_paint_row)(WetPaintRecord* state, uint32_t* row, const uint32_t* wet,
                              int32_t count, bool layer_form, bool first_plane) = nullptr;
  // The wet rectangle of a wet-paint record in canvas pixels; false when none.
  bool (*wet_paint_rect)(const WetPaintRecord* state, QDRect* out) = nullptr;
  // The shading of the canvas's impasto map (mode 13 of the view rows).
  // Null or false: impasto is not shown.
  bool (*impasto_shading)(const canvas* c, ImpastoShading* out) = nullptr;
  // The rendering layer's lighting map behind the canvas's impasto map
  // (canvas::emap). Null: impasto is never shaded.
  Renderer::CEmap* (*lighting_map)(const canvas* c) = nullptr;
};
BW_SEAM_TABLE(DocumentWetMediaServices, dry_wet_paint, ensure_depth_plane, delete_emap,
              new_watercolor_layer, new_liquid_ink_layer, copy_impasto_map, ensure_impasto_map,
              impasto_lighting, apply_wet_paint_row, wet_paint_rect, impasto_shading, lighting_map)
inline const DocumentWetMediaServices& document_wet_media_services() {
  return bw::seams::current<DocumentWetMediaServices>();
}
