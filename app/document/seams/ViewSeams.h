// What the document model needs of the document views that only the views
// can do: sample the display. The views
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
  // Aligns a tile rectangle to the display's sampling step at that view
  // scale. Null: unchanged.
  void (*align_rect_to_display_step)(QDRect* rect, int32_t view_scale) = nullptr;
};
BW_SEAM_TABLE(DocumentViewServices, align_rect_to_display_step)
inline const DocumentViewServices& document_view_services() {
  return bw::seams::current<DocumentViewServices>();
}
