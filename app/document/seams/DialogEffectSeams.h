// What the document model needs of the effects with dialogs (the
// clone-source state), in tables that owner installs
// with one bw::seams::install(...) from its install_<area>_services(). A member
// left null means that service is not in this process; each caller says what
// it does then. Main thread only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model needs of the effects with dialogs. (The
// mosaic's records are the document's own: app/document/model/MosaicEdit.h.)
struct DocumentDialogEffectServices {
  // Draws the area's clone-source marker (a crosshair drawn with
  // exclusive-or: each call toggles it; the clone-source state comes with
  // the tonal effects, not built yet). Null: the marker is left as it is.
  void (*toggle_clone_marker)(EditArea* area) = nullptr;
};
BW_SEAM_TABLE(DocumentDialogEffectServices, toggle_clone_marker)
inline const DocumentDialogEffectServices& document_dialog_effect_services() {
  return bw::seams::current<DocumentDialogEffectServices>();
}
