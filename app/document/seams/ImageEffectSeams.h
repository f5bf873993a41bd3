// What the document model needs of the image effects and transforms, in tables that owner installs
// with one bw::seams::install(...) from its install_<area>_services(). A member
// left null means that service is not in this process; each caller says what
// it does then. Main thread only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands needs of the image effects and transforms.
struct DocumentImageEffectServices {
  // Scales a layer by the factor (0 < s < 1) about its bounds (the image
  // effects' layer resizing).
  void (*resize_layer)(layer* l, float scale) = nullptr;
  // The document model's other part: a layer of the current document over
  // the picture's planes; null on failure.
  layer* (*layer_from_picture)(picture* p) = nullptr;
};
BW_SEAM_TABLE(DocumentImageEffectServices, resize_layer, layer_from_picture)
inline const DocumentImageEffectServices& document_image_effect_services() {
  return bw::seams::current<DocumentImageEffectServices>();
}
