// What the document model needs of the effects with dialogs (mosaic, the
// clone-source state), in tables that owner installs
// with one bw::seams::install(...) from its install_<area>_services(). A member
// left null means that service is not in this process; each caller says what
// it does then. Main thread only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model, its commands and undo need of the effects with
// dialogs (the mosaic).
struct DocumentDialogEffectServices {
  // Kind 24/25: takes the records out of the mosaic (remembering their
  // places) or puts them back; answers the union of their rectangles.
  QDRect (*unlink_records)(canvas* document, ListLinks* records) = nullptr;
  QDRect (*relink_records)(canvas* document, ListLinks* records) = nullptr;
  QDRect (*swap_colours)(canvas* document, ListLinks* changes) = nullptr;
  // Frees a list of records (owned = the records themselves too).
  void (*free_records)(ListLinks* records, bool owned) = nullptr;
  // Draws the area's clone-source marker (a crosshair drawn with
  // exclusive-or: each call toggles it; the clone-source state comes with
  // the tonal effects, not built yet). Null: the marker is left as it is.
  void (*toggle_clone_marker)(EditArea* area) = nullptr;
};
BW_SEAM_TABLE(DocumentDialogEffectServices, unlink_records, relink_records, swap_colours,
              free_records, toggle_clone_marker)
inline const DocumentDialogEffectServices& document_dialog_effect_services() {
  return bw::seams::current<DocumentDialogEffectServices>();
}
