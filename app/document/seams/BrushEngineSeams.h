// What the document model needs of the brush engine, in tables that owner installs
// with one bw::seams::install(...) from its install_<area>_services(). A member
// left null means that service is not in this process; each caller says what
// it does then. Main thread only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands needs of the brush engine.
struct DocumentBrushEngineServices {
  void (*destroy_wet_paint_state)(WetPaintRecord* record) = nullptr;
  // --- Brush engine: the wet-paint record's dry flag. Null: records never
  // dry.
  bool (*wet_paint_is_dry)(const WetPaintRecord* record) = nullptr;
  // Gives the picture a new wet-paint record computed from its wet-paint
  // plane (its bounds found, the plane made when missing), replacing any
  // record it had; false when it cannot be made. Null: copies and pastes
  // keep no wet paint.
  bool (*new_wet_paint_record)(picture* p) = nullptr;
  // Installs the plotting procedures of the current variant again, after a
  // layer switch they depend on changed. Null: they stay as they were.
  void (*select_dab_method)() = nullptr;
};
BW_SEAM_TABLE(DocumentBrushEngineServices, destroy_wet_paint_state, wet_paint_is_dry,
              new_wet_paint_record, select_dab_method)
inline const DocumentBrushEngineServices& document_brush_engine_services() {
  return bw::seams::current<DocumentBrushEngineServices>();
}
