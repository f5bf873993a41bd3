// What the document model needs of the brush variants and models, in tables that owner installs
// with one bw::seams::install(...) from its install_<area>_services(). A member
// left null means that service is not in this process; each caller says what
// it does then. Main thread only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands needs of the brush variants and models.
struct DocumentBrushServices {
  // The current brush variant: its method (0..26), second method value and
  // stroke mode code (0..9); whether the effective variant (the temporary
  // swap variant or the current one) shows its optional controls.
  int16_t (*brush_method)() = nullptr;
  int16_t (*brush_second_method)() = nullptr;
  int16_t (*brush_mode_code)() = nullptr;
  bool (*variant_has_optional_controls)() = nullptr;
  // The picture's layer list changed; `has_shape_layer` tells whether it
  // holds a shape layer (the align-to-path option may go off).
  void (*layer_list_changed)(bool has_shape_layer) = nullptr;
};
BW_SEAM_TABLE(DocumentBrushServices, brush_method, brush_second_method, brush_mode_code,
              variant_has_optional_controls, layer_list_changed)
inline const DocumentBrushServices& document_brush_services() {
  return bw::seams::current<DocumentBrushServices>();
}
