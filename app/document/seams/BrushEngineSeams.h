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
};
BW_SEAM_TABLE(DocumentBrushEngineServices, destroy_wet_paint_state, wet_paint_is_dry)
inline const DocumentBrushEngineServices& document_brush_engine_services() {
  return bw::seams::current<DocumentBrushEngineServices>();
}
