// What the document needs of the selection tools and commands (the marquee,
// layer selection, floating selections), which are not built yet; they will
// install this table with one bw::seams::install(...) from their
// install_<area>_services(). The selection's own model (friskets, masks,
// channels) is part of the document and is called directly; what the
// selection commands would only be told goes out as change signals
// (floater_invalidated, selection_display_changed). A member left null means
// that service is not in this process; each caller says what it does then.
// Main thread only.
#pragma once

#include "app/document/seams/SeamTypes.h"

struct DocumentSelectionServices {
  // --- The floaters.
  // The floater's bounds in the view's window coordinates; false when not
  // visible.
  bool (*picture_rect_to_view_bounds)(void* view, cruiser* floater, QDRect* result) = nullptr;
  // The context menu's click on a floater.
  void (*floater_click)(const void* event, bool flag, bool option1, bool option2) = nullptr;
  // Removes a floater from the canvas with undo (selections).
  void (*remove_layer)(canvas* document, cruiser* floater) = nullptr;

  // --- Undo.
  // A move record undone or redone: the object moved by (a, b).
  void (*move_object_by)(cruiser* object, int32_t a, int32_t b) = nullptr;
};
BW_SEAM_TABLE(DocumentSelectionServices, picture_rect_to_view_bounds, floater_click, remove_layer,
              move_object_by)
inline const DocumentSelectionServices& document_selection_services() {
  return bw::seams::current<DocumentSelectionServices>();
}
