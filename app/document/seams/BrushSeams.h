// What the document model needs of the brush variants and models, in tables that owner installs
// with one bw::seams::install(...) from its install_<area>_services(). A member
// left null means that service is not in this process; each caller says what
// it does then. Main thread only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands needs of the brush variants and models.
struct DocumentBrushServices {
  // The current brush variant: its method (0..26), second method value and
  // stroke mode code (0..9).
  int16_t (*brush_method)() = nullptr;
  int16_t (*brush_second_method)() = nullptr;
  int16_t (*brush_mode_code)() = nullptr;
};
BW_SEAM_TABLE(DocumentBrushServices, brush_method, brush_second_method, brush_mode_code)
inline const DocumentBrushServices& document_brush_services() {
  return bw::seams::current<DocumentBrushServices>();
}
