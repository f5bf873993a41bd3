// What the document model needs of the classic effect commands, in tables that owner installs
// with one bw::seams::install(...) from its install_<area>_services(). A member
// left null means that service is not in this process; each caller says what
// it does then. Main thread only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands needs of the classic effect commands.
struct DocumentClassicEffectServices {
  // Canvas Size; target 0 applies it to the current layer. False when
  // nothing changed (cancelled or refused).
  bool (*change_canvas_size)(int16_t target) = nullptr;
  // Fills the whole canvas with its paper colour through the fill command
  // (not built yet). Null: the canvas keeps its pixels.
  void (*fill_with_paper)(canvas* document) = nullptr;
};
BW_SEAM_TABLE(DocumentClassicEffectServices, change_canvas_size, fill_with_paper)
inline const DocumentClassicEffectServices& document_classic_effect_services() {
  return bw::seams::current<DocumentClassicEffectServices>();
}
