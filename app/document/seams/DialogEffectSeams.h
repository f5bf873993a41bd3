// What the document model needs of the effects with dialogs (mosaic), in tables that owner installs
// with one bw::seams::install(...) from its install_<area>_services(). A member
// left null means that service is not in this process; each caller says what
// it does then. Main thread only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands needs of the effects with dialogs.
struct DocumentDialogEffectServices {
  void (*free_mosaic_lists)(canvas* document) = nullptr;
};
BW_SEAM_TABLE(DocumentDialogEffectServices, free_mosaic_lists)
inline const DocumentDialogEffectServices& document_dialog_effect_services() {
  return bw::seams::current<DocumentDialogEffectServices>();
}

// What undo needs of the effects with dialogs.
struct UndoDialogEffectServices {
  // Kind 24/25: takes the records out of the mosaic (remembering their
  // places) or puts them back; answers the union of their rectangles.
  QDRect (*unlink_records)(canvas* document, ListLinks* records) = nullptr;
  QDRect (*relink_records)(canvas* document, ListLinks* records) = nullptr;
  QDRect (*swap_colours)(canvas* document, ListLinks* changes) = nullptr;
  void (*redraw_rect)(canvas* document, const QDRect& rect) = nullptr;
  // Frees a list of records (owned = the records themselves too).
  void (*free_records)(ListLinks* records, bool owned) = nullptr;
};
BW_SEAM_TABLE(UndoDialogEffectServices, unlink_records, relink_records, swap_colours, redraw_rect,
              free_records)
inline const UndoDialogEffectServices& undo_dialog_effect_services() {
  return bw::seams::current<UndoDialogEffectServices>();
}
