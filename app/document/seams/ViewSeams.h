// What the document model needs of the document views that only the views
// can do: run a question of their own, draw with exclusive-or into a window,
// and sample the display. The views
// install the table with one bw::seams::install(...) from their
// install_<area>_services(). A member left null means that service is not in
// this process; each caller says what it does then. Main thread only.
//
// What the drawing reads of an edit area is its record (view/EditArea.h);
// the interface state and the change signals to the views are
// view/ViewState.h.
#pragma once

#include "app/document/seams/SeamTypes.h"

struct DocumentViewServices {
  // The collapse confirmation (dialog 205): true to go on; the dialog sets
  // *dont_show when its check box is ticked. Null: the collapse goes on
  // without asking.
  bool (*confirm_collapse_dialog)(bool* dont_show) = nullptr;
  // Aligns a tile rectangle to the display's sampling step at that view
  // scale. Null: unchanged.
  void (*align_rect_to_display_step)(QDRect* rect, int32_t view_scale) = nullptr;
  // Draws the area's clone-source marker (a crosshair drawn with
  // exclusive-or: each call toggles it). Null: the marker is left as it is.
  void (*toggle_clone_marker)(EditArea* area) = nullptr;
};
BW_SEAM_TABLE(DocumentViewServices, confirm_collapse_dialog, align_rect_to_display_step,
              toggle_clone_marker)
inline const DocumentViewServices& document_view_services() {
  return bw::seams::current<DocumentViewServices>();
}
